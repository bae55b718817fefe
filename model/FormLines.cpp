#include "FormLines.h"

#include "StrTools.h"

#include <algorithm>
#include <charconv>

namespace {

std::string_view FirstWordOfBlanks(std::string_view t)
{
    const auto blank = std::find_if(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
    return t.substr(0, static_cast<std::size_t>(blank - t.begin()));
}

// T is trimmed and no exact block line.
bool LooksLikeBlockLine(std::string_view t)
{
    for (std::string_view keyword : {"end", "end>", "item"}) {
        if (SameIgnoringCase(t, keyword))
            return true;
    }
    const std::string_view w = FirstWordOfBlanks(t);
    for (std::string_view keyword : {"object", "inherited", "inline"}) {
        if (SameIgnoringCase(w, keyword))
            return true;
    }
    return false;
}

LineKind ClassifyKeywordLine(std::string_view t)
{
    if (t == "end" || t == "end>")
        return LineKind::BlockEnd;
    if (t == "item")
        return LineKind::Item;
    const std::string_view w = WordBefore(t, ' ');
    if (w == "object" || w == "inherited" || w == "inline")
        return LineKind::Opener;
    return LooksLikeBlockLine(t) ? LineKind::LookAlike : LineKind::Other;
}

} // namespace

LineKind ClassifyLine(std::string_view line)
{
    const std::string_view t = Trim(line);
    if (t.empty())
        return LineKind::Empty;
    // Every keyword starts with one of these; most lines stop here.
    switch (t[0]) {
    case 'e': case 'i': case 'o': case 'E': case 'I': case 'O':
        return ClassifyKeywordLine(t);
    default:
        return LineKind::Other;
    }
}

namespace {

ObjectKind KindOf(std::string_view keyword)
{
    if (keyword == "inherited")
        return ObjectKind::Inherited;
    if (keyword == "inline")
        return ObjectKind::Inline;
    return ObjectKind::Object;
}

// The N of "[N]" at the start of Rest.
std::optional<std::int32_t> ChildOrderMarker(std::string_view rest)
{
    if (rest.empty() || rest.front() != '[')
        return std::nullopt;
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    const std::string_view digits = Trim(rest.substr(1, close - 1));
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace

HeaderFacts SplitHeader(std::string_view header)
{
    HeaderFacts facts;
    const std::size_t space = header.find(' ');
    facts.kind = KindOf(WordBefore(header, ' '));
    const std::string_view rest = space == std::string_view::npos ? std::string_view() : header.substr(space + 1);
    const std::size_t colon = rest.find(':');
    const std::string_view typeSource = colon == std::string_view::npos ? Trim(rest) : Trim(rest.substr(colon + 1));
    if (colon != std::string_view::npos)
        facts.name = Trim(rest.substr(0, colon));
    // The class ends at a blank or at a child-order marker, which Lazarus
    // writes without a blank before it ("TGroupBox[0]").
    const auto typeEnd = std::find_if(typeSource.begin() + (typeSource.empty() ? 0 : 1), typeSource.end(),
                                      [](char c) { return c == '[' || static_cast<unsigned char>(c) <= 32; });
    facts.type = typeSource.substr(0, static_cast<std::size_t>(typeEnd - typeSource.begin()));
    facts.childOrder = ChildOrderMarker(Trim(typeSource.substr(facts.type.size())));
    return facts;
}
