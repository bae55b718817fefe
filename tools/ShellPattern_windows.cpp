// The Windows side of ShellPattern.h: Windows has no fnmatch. Letters are
// alike in any case as Windows compares file names (the whole of Unicode,
// not only A to Z); names and patterns are taken a character at a time.
#include "ShellPattern.h"

#include "WindowsCalls.h"

#include <cstddef>

namespace {

// Upper case as Windows folds names, then one element per character.
std::u32string Folded(const std::string& utf8)
{
    std::wstring wide = WideFromUtf8(utf8);
    if (!wide.empty())
        ::CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    std::u32string text;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char32_t unit = wide[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
            text += 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(wide[i + 1]) - 0xDC00);
            ++i;
        } else {
            text += unit;
        }
    }
    return text;
}

// Matches C against the bracket expression at Pattern[At] ("[" included);
// Next receives where the pattern goes on. False with Next == At when the
// bracket is not closed, and "[" is then an ordinary character.
bool InBracket(const std::u32string& pattern, std::size_t at, char32_t c, std::size_t& next)
{
    std::size_t i = at + 1;
    const bool negated = i < pattern.size() && (pattern[i] == U'!' || pattern[i] == U'^');
    if (negated)
        ++i;
    bool matched = false;
    bool first = true;
    for (; i < pattern.size() && (first || pattern[i] != U']'); first = false) {
        char32_t low = pattern[i++];
        if (low == U'\\' && i < pattern.size())
            low = pattern[i++];
        char32_t high = low;
        if (i + 1 < pattern.size() && pattern[i] == U'-' && pattern[i + 1] != U']') {
            ++i;
            high = pattern[i++];
            if (high == U'\\' && i < pattern.size())
                high = pattern[i++];
        }
        if (low <= c && c <= high)
            matched = true;
    }
    if (i >= pattern.size()) {
        next = at;
        return false;
    }
    next = i + 1;
    return matched != negated;
}

// Whether the pattern's element at P (not "*") matches C; Next receives
// where the pattern goes on.
bool ElementMatches(const std::u32string& pattern, std::size_t p, char32_t c, std::size_t& next)
{
    const char32_t token = pattern[p];
    if (token == U'?') {
        next = p + 1;
        return true;
    }
    if (token == U'[') {
        const bool matched = InBracket(pattern, p, c, next);
        if (next != p)
            return matched;
    }
    if (token == U'\\' && p + 1 < pattern.size()) {
        next = p + 2;
        return pattern[p + 1] == c;
    }
    next = p + 1;
    return token == c;
}

bool Matches(const std::u32string& pattern, const std::u32string& name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    // Where the last "*" was, and how much of the name it took: a mismatch
    // later lets it take one character more.
    std::size_t starAt = std::u32string::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        std::size_t next = p;
        if (p < pattern.size() && pattern[p] == U'*') {
            starAt = p++;
            starName = n;
        } else if (p < pattern.size() && ElementMatches(pattern, p, name[n], next)) {
            p = next;
            ++n;
        } else if (starAt == std::u32string::npos) {
            return false;
        } else {
            p = starAt + 1;
            n = ++starName;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool MatchesShellPattern(const std::string& pattern, const std::string& name)
{
    return Matches(Folded(pattern), Folded(name));
}
