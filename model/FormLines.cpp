#include "FormLines.h"

#include "StrTools.h"

#include <algorithm>
#include <charconv>

namespace {

using namespace std::string_view_literals;

// T's first word, ended by a byte that EndsWord accepts or by T's end, is
// Keyword as Same compares them. Only the keyword's bytes and the one after
// are read: a long line of data that starts with a keyword's letter costs
// no more than a short one.
template <class Same, class EndsWord>
bool FirstWordIs(std::string_view t, std::string_view keyword, Same same, EndsWord endsWord)
{
    return t.size() >= keyword.size() && same(t.substr(0, keyword.size()), keyword)
           && (t.size() == keyword.size() || endsWord(t[keyword.size()]));
}

bool Exactly(std::string_view a, std::string_view b)
{
    return a == b;
}

bool IsSpace(char c)
{
    return c == ' ';
}

bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// T is trimmed and no exact block line.
bool LooksLikeBlockLine(std::string_view t)
{
    for (std::string_view keyword : {"end"sv, "end>"sv, "item"sv}) {
        if (SameIgnoringCase(t, keyword))
            return true;
    }
    for (std::string_view keyword : {"object"sv, "inherited"sv, "inline"sv}) {
        if (FirstWordIs(t, keyword, SameIgnoringCase, IsBlank))
            return true;
    }
    return false;
}

LineKind ClassifyKeywordLine(std::string_view t)
{
    if (t == "end"sv || t == "end>"sv)
        return LineKind::BlockEnd;
    if (t == "item"sv)
        return LineKind::Item;
    for (std::string_view keyword : {"object"sv, "inherited"sv, "inline"sv}) {
        if (FirstWordIs(t, keyword, Exactly, IsSpace))
            return LineKind::Opener;
    }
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
    const std::string_view typeSource = colon == std::string_view::npos ? rest : Trim(rest.substr(colon + 1));
    if (colon != std::string_view::npos)
        facts.name = Trim(rest.substr(0, colon));
    const std::string_view typeField = GetField(typeSource, 1, ' ');
    facts.type = Trim(typeField);
    if (!typeField.empty()) {
        const std::size_t fieldEnd = static_cast<std::size_t>(typeField.data() + typeField.size() - typeSource.data());
        facts.childOrder = ChildOrderMarker(Trim(typeSource.substr(fieldEnd)));
    }
    return facts;
}
