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

namespace {

std::string_view SkipBlanks(std::string_view t)
{
    const auto first = std::find_if(t.begin(), t.end(), [](char c) { return !IsBlank(c); });
    return t.substr(static_cast<std::size_t>(first - t.begin()));
}

// Cuts the word at the start of T: bytes up to a blank, a colon or (after
// its first byte) a child-order marker.
std::string_view CutWord(std::string_view& t)
{
    std::size_t size = 0;
    while (size < t.size() && !IsBlank(t[size]) && t[size] != ':' && (size == 0 || t[size] != '['))
        ++size;
    const std::string_view word = t.substr(0, size);
    t = SkipBlanks(t.substr(size));
    return word;
}

bool EndsWithIgnoringCase(std::string_view t, std::string_view lowerEnding)
{
    return t.size() >= lowerEnding.size() && SameIgnoringCase(t.substr(t.size() - lowerEnding.size()), lowerEnding);
}

// T ends in the word "end" or "end>" after other text: " end", "'end", "]end".
bool EndsInHiddenBlockEnd(std::string_view t)
{
    if (t.size() < 4 || LowerAscii(t[t.size() - 2]) != (t.back() == '>' ? 'd' : 'n'))
        return false;  // most lines that end in "d" end in no "end"
    for (std::string_view word : {"end", "end>"}) {
        if (EndsWithIgnoringCase(t, word) && t.size() > word.size()) {
            const char before = t[t.size() - word.size() - 1];
            if (!IsIdentifierByte(before) && before != '.')
                return true;
        }
    }
    return false;
}

} // namespace

HeaderLayout LayoutOfHeader(std::string_view header, const HeaderFacts& facts)
{
    if (facts.type.empty() || facts.type.find(':') != std::string_view::npos)
        return HeaderLayout::Broken;
    const auto hasBlank = [](std::string_view word) { return std::any_of(word.begin(), word.end(), IsBlank); };
    const bool named = header.substr(0, static_cast<std::size_t>(facts.type.data() - header.data())).find(':')
                       != std::string_view::npos;
    if (named && (facts.name.empty() || hasBlank(facts.name)))
        return HeaderLayout::Broken;
    // After the class only a child-order marker may follow.
    const char* const typeEnd = facts.type.data() + facts.type.size();
    const std::string_view tail = Trim(std::string_view(typeEnd, static_cast<std::size_t>(header.data() + header.size() - typeEnd)));
    if (!tail.empty() && (tail.front() != '[' || tail.find(']') != tail.size() - 1))
        return HeaderLayout::Broken;
    return named ? HeaderLayout::Whole : HeaderLayout::NameOnly;
}

LayoutFault LayoutOfOtherLine(std::string_view line)
{
    const std::string_view t = Trim(line);
    if (t.empty())
        return LayoutFault::None;
    if (EndsInHiddenBlockEnd(t))
        return LayoutFault::BlockEnd;
    const char first = LowerAscii(t.front());
    if (first != 'e' && first != 'i')
        return LayoutFault::None;
    std::string_view rest = t;
    const std::string_view word = CutWord(rest);
    // "End = 5" is a property named End; "end Left = 0" two lines in one.
    if (rest.empty() || rest.front() == '=')
        return LayoutFault::None;
    if (SameIgnoringCase(word, "end") || SameIgnoringCase(word, "end>"))
        return LayoutFault::BlockEnd;
    if (SameIgnoringCase(word, "item"))
        return LayoutFault::Item;
    return LayoutFault::None;
}
