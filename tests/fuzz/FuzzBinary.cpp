// libFuzzer entry for binary forms: any bytes after "TPF0" are a binary form
// (bytes that start with FF are a whole file, resource header and all); bytes
// that start as a text form's header are a text form. Whatever is accepted
// must make the round trip:
//   binary -> text -> binary gives back the bytes, or, where a value was
//   stored otherwise than the designer stores it (and the reading said so),
//   bytes that give the same text and come back unchanged themselves;
//   text -> binary -> text -> binary gives back the same binary form.
// Told the bytes it was read from, the text of a binary form gives them back
// whatever the reading said. The text made from a binary form also keeps the
// rules of every text form, and an object removed from it (children kept in
// place) saves as a binary form that reads back as the edited text, whether
// the untouched objects keep the bytes they were read from or not.
#include "BinaryForm.h"
#include "FormInvariants.h"
#include "LineList.h"
#include "OutlineBuilder.h"
#include "PlainText.h"
#include "Removal.h"

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Finding(const std::string& what)
{
    std::fprintf(stderr, "tessel fuzz: %s\n", what.c_str());
    std::abort();
}

std::string Text(const std::string& bytes, std::size_t* restated = nullptr)
{
    BinaryFormText result;
    const BinaryFormStatus status = BinaryToText(bytes, result);
    if (!status.ok()) {
        if (status.offset > bytes.size())
            Finding("a failure offset past the end");
        return std::string();
    }
    if (restated)
        *restated = result.firstRestated;
    std::string back;
    const TextFormStatus again = TextToBinary(result.text, result.wrapping, back);
    if (!again.ok())
        Finding("the text of a binary form does not turn back into one, line " + std::to_string(again.line));
    return result.text;
}

void CheckRemovals(const std::string& original, const BinaryFormText& form)
{
    const LineList lines(form.text);
    MemoryOutline outline;
    BuildOutline(form.text, outline);
    const std::size_t limit = std::min<std::size_t>(outline.size(), 16);
    for (std::size_t e = 1; e < limit; ++e) {
        LineList edited = lines;
        RemovalOptions options;
        options.keepPlace = true;
        const std::size_t header = outline.HeaderLine(static_cast<Outline::Entry>(e)) - 1;
        if (!RemoveObjects(edited, {header}, options).cleared.ok())
            Finding("an object of a binary form's text can not be removed");
        // A place moved beyond what a number holds is refused by the save,
        // which writes nothing then: no harm.
        for (const std::string_view from : {std::string_view(), std::string_view(original)}) {
            std::string bytes;
            if (!TextToBinary(edited.Joined(), form.wrapping, bytes, from).ok())
                break;
            BinaryFormText again;
            if (!BinaryToText(bytes, again).ok())
                Finding("a binary form saved after a removal does not read");
            if (LinesWithoutIndent(again.text) != LinesWithoutIndent(edited.Joined()))
                Finding("a binary form saved after a removal reads as another text");
        }
    }
}

void CheckBinary(const std::string& bytes)
{
    BinaryFormText result;
    if (!BinaryToText(bytes, result).ok()) {
        Text(bytes);  // checks the offset
        return;
    }
    std::string back;
    if (!TextToBinary(result.text, result.wrapping, back).ok())
        Finding("the text of a binary form does not turn back into one");
    std::string kept;
    if (!TextToBinary(result.text, result.wrapping, kept, bytes).ok() || kept != bytes)
        Finding("the text of a binary form, told its bytes, does not give them back");
    if (result.firstRestated == std::string::npos) {
        if (back != bytes)
            Finding("binary -> text -> binary changed bytes the reading took for the designer's own");
    } else {
        if (result.firstRestated >= bytes.size())
            Finding("a restated value past the end");
        std::size_t restated = 0;
        if (Text(back, &restated) != result.text)
            Finding("the bytes written back read as another text");
        if (restated != std::string::npos)
            Finding("the bytes written back are not the designer's own");
    }
    InvariantOptions options;
    options.clearEveryEntry = false;
    const std::string problem = CheckFormInvariants(result.text, options);
    if (!problem.empty())
        Finding("the text of a binary form: " + problem);
    CheckRemovals(bytes, result);
}

void CheckText(const std::string& text)
{
    std::string bytes;
    if (!TextToBinary(text, BinaryWrapping(), bytes).ok())
        return;
    std::size_t restated = 0;
    const std::string back = Text(bytes, &restated);
    if (back.empty())
        Finding("a binary form made from text does not read");
    if (restated != std::string::npos)
        Finding("a binary form made from text is not stored the designer's way");
    std::string again;
    if (!TextToBinary(back, BinaryWrapping(), again).ok() || again != bytes)
        Finding("text -> binary -> text -> binary changed the binary form");
}

bool StartsAsText(std::string_view data)
{
    return data.substr(0, 7) == "object " || data.substr(0, 10) == "inherited " || data.substr(0, 7) == "inline ";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (StartsAsText(input))
        CheckText(input);
    else if (!input.empty() && input[0] == '\xFF')
        CheckBinary(input);
    else
        CheckBinary("TPF0" + input);
    return 0;
}
