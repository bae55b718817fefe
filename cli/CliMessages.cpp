/*
 * Builds the lines the commands print as strings that end in a line break, and leaves writing them
 * to the caller. The sentences mostly come from shared message functions; added here are the
 * program's name or a path shown by QuotedPath. AppendObjectListing instead extends a string its
 * caller holds.
 */
#include "CliMessages.h"

#include "FormMessages.h"
#include "QuotedPath.h"
#include "SaveMessages.h"

#include <charconv>
#include <cstring>

std::string LoadFailureLine(const std::string& fileName, const LoadStatus& status)
{
    const std::string shown = QuotedPath(fileName);
    // A place in the file comes first, where editors look for it.
    std::string line = status.failure == LoadFailure::Layout ? "" : "tessel-cli: ";
    // That sentence names no file of its own.
    if (status.failure == LoadFailure::MissingOrBlank)
        line += shown + ": ";
    return line + LoadFailureMessage(shown, status) + '\n';
}

std::string SaveFailedLine(const std::string& fileName, const FileError& error)
{
    // A SaveError carries its own details, so its line is built from those and fileName is not
    // used; any other FileError gets fileName in front of its what().
    if (const auto* save = dynamic_cast<const SaveError*>(&error))
        return "tessel-cli: " + SaveFailureLine(save->Failure()) + '\n';
    return "tessel-cli: " + QuotedPath(fileName) + ": " + error.what() + '\n';
}

std::string SaveNoteLines(const std::string& fileName, const SaveNotes& notes)
{
    std::string lines;
    for (const std::string& leftover : notes.leftovers)
        lines += QuotedPath(fileName) + ": warning: " + InterruptedSaveNote(leftover) + '\n';
    for (const std::string& file : notes.madeWritable)
        lines += QuotedPath(file) + ": note: " + MadeWritableNote() + '\n';
    return lines;
}

std::string UsageProblemLine(const std::string& command, const std::string& problem)
{
    return "tessel-cli: " + (command.empty() ? std::string() : command + ": ") + problem + ".\n";
}

std::string NoFormLine(const std::string& fileName)
{
    return "tessel-cli: " + NoFormMessage(fileName) + '\n';
}

void AppendObjectListing(std::string& out, std::string_view shownPath, std::size_t line, std::string_view name,
                         std::string_view type)
{
    // A listing may run to hundreds of thousands of lines: each is written
    // with one append of its parts.
    char number[24];
    // A 64-bit number has at most 20 digits, so 24 characters suffice and the error code of
    // to_chars needs no look.
    const std::size_t numberSize = static_cast<std::size_t>(std::to_chars(number, number + sizeof number, line).ptr - number);
    // Has to outlive shownName, which only views it.
    const std::string mention = name.empty() ? ObjectMention(name, type, line) : std::string();
    const std::string_view shownName = name.empty() ? std::string_view(mention) : name;
    const std::size_t at = out.size();
    // The constants are the separators put below, and the sum must match them exactly.
    // "Main.dfm:12: OK : TButton" takes 8+1+2+2+2+3+7+1 = 26 with its break. No view may point
    // into out, since resize can move its text.
    out.resize(at + shownPath.size() + 1 + numberSize + 2 + shownName.size() + 3 + type.size() + 1);
    char* p = out.data() + at;
    const auto put = [&p](std::string_view part) {
        if (!part.empty())
            std::memcpy(p, part.data(), part.size());
        p += part.size();
    };
    put(shownPath);
    put(":");
    put(std::string_view(number, numberSize));
    put(": ");
    put(shownName);
    put(" : ");
    put(type);
    put("\n");
}

std::string FinishedSaveLine(const FinishedSave& finished)
{
    return QuotedPath(finished.metBeside) + ": warning: " + FinishedSaveNote(finished) + '\n';
}
