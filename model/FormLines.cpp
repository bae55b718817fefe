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
    if (!StartsLikeKeyword(t))
        return false;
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
    // Only the keywords that start with T's first byte are compared.
    switch (t[0]) {
    case 'e':
        if (t == "end"sv || t == "end>"sv)
            return LineKind::BlockEnd;
        break;
    case 'i':
        if (t == "item"sv)
            return LineKind::Item;
        if (FirstWordIs(t, "inherited"sv, Exactly, IsSpace) || FirstWordIs(t, "inline"sv, Exactly, IsSpace))
            return LineKind::Opener;
        break;
    case 'o':
        if (FirstWordIs(t, "object"sv, Exactly, IsSpace))
            return LineKind::Opener;
        break;
    default:
        break;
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

// The keyword a header starts with, told by the bytes in which the three differ.
ObjectKind KindOf(std::string_view header)
{
    if (header.size() < 3 || header[0] != 'i')
        return ObjectKind::Object;
    return header[2] == 'h' ? ObjectKind::Inherited : ObjectKind::Inline;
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
    facts.kind = KindOf(header);
    const std::size_t space = facts.kind == ObjectKind::Inherited ? 9 : 6;  // the keyword's length
    const std::string_view rest = header.substr(std::min(space + 1, header.size()));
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

// T's first word is Keyword, ignoring case: a word ends at a blank, a colon
// or a child-order marker. Rest then receives what follows, blanks skipped.
// Only the keyword's bytes and the one after are read, however long the word.
bool CutKeyword(std::string_view t, std::string_view keyword, std::string_view& rest)
{
    if (t.size() < keyword.size() || !SameIgnoringCase(t.substr(0, keyword.size()), keyword))
        return false;
    if (t.size() > keyword.size()) {
        const char after = t[keyword.size()];
        if (!IsBlank(after) && after != ':' && after != '[')
            return false;
    }
    rest = SkipBlanks(t.substr(keyword.size()));
    return true;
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
    if (!StartsLikeKeyword(t))
        return LayoutFault::None;
    struct KeywordFault {
        std::string_view keyword;
        LayoutFault fault;
    };
    for (const KeywordFault& k : {KeywordFault{"end", LayoutFault::BlockEnd}, KeywordFault{"end>", LayoutFault::BlockEnd},
                                  KeywordFault{"item", LayoutFault::Item}}) {
        std::string_view rest;
        // "End = 5" is a property named End; "end Left = 0" two lines in one.
        if (CutKeyword(t, k.keyword, rest))
            return rest.empty() || rest.front() == '=' ? LayoutFault::None : k.fault;
    }
    return LayoutFault::None;
}
