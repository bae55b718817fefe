#include "ShellPattern.h"

#include "StrTools.h"

#include <cstddef>

namespace {

std::string Folded(const std::string& text)
{
    std::string folded(text);
    for (char& c : folded)
        c = LowerAscii(c);
    return folded;
}

// Matches C against the bracket expression at Pattern[At] ("[" included);
// Next receives where the pattern goes on. False with Next == At when the
// bracket is not closed, and "[" is then an ordinary character.
bool InBracket(const std::string& pattern, std::size_t at, unsigned char c, std::size_t& next)
{
    std::size_t i = at + 1;
    const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negated)
        ++i;
    bool matched = false;
    bool first = true;
    for (; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
        auto low = static_cast<unsigned char>(pattern[i++]);
        if (low == '\\' && i < pattern.size())
            low = static_cast<unsigned char>(pattern[i++]);
        unsigned char high = low;
        if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
            ++i;
            high = static_cast<unsigned char>(pattern[i++]);
            if (high == '\\' && i < pattern.size())
                high = static_cast<unsigned char>(pattern[i++]);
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
bool ElementMatches(const std::string& pattern, std::size_t p, char c, std::size_t& next)
{
    const char token = pattern[p];
    if (token == '?') {
        next = p + 1;
        return true;
    }
    if (token == '[') {
        const bool matched = InBracket(pattern, p, static_cast<unsigned char>(c), next);
        if (next != p)
            return matched;
    }
    if (token == '\\' && p + 1 < pattern.size()) {
        next = p + 2;
        return pattern[p + 1] == c;
    }
    next = p + 1;
    return token == c;
}

bool Matches(const std::string& pattern, const std::string& name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    // Where the last "*" was, and how much of the name it took: a mismatch
    // later lets it take one byte more.
    std::size_t starAt = std::string::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        std::size_t next = p;
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            starName = n;
        } else if (p < pattern.size() && ElementMatches(pattern, p, name[n], next)) {
            p = next;
            ++n;
        } else if (starAt == std::string::npos) {
            return false;
        } else {
            p = starAt + 1;
            n = ++starName;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool MatchesShellPattern(const std::string& pattern, const std::string& name)
{
    return Matches(Folded(pattern), Folded(name));
}
