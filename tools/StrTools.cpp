#include "StrTools.h"

#include <cstring>

namespace {

bool IsTrimmed(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

std::string_view Trim(std::string_view s)
{
    std::size_t first = 0;
    std::size_t last = s.size();
    while (first < last && IsTrimmed(s[first]))
        ++first;
    while (last > first && IsTrimmed(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

std::size_t LineBreakLength(std::string_view s, std::size_t pos)
{
    if (pos >= s.size())
        return 0;
    if (s[pos] == '\n')
        return 1;
    if (s[pos] != '\r')
        return 0;
    return pos + 1 < s.size() && s[pos + 1] == '\n' ? 2 : 1;
}

void CutFirstLine(std::string_view& s, std::string_view& line)
{
    // Two memchr passes beat a byte loop by far on long lines; the CR search
    // is bounded by the LF found first.
    const char* begin = s.data();
    const char* end = begin + s.size();
    const void* lf = std::memchr(begin, '\n', s.size());
    const char* limit = lf ? static_cast<const char*>(lf) : end;
    const void* cr = std::memchr(begin, '\r', static_cast<std::size_t>(limit - begin));
    const char* brk = cr ? static_cast<const char*>(cr) : limit;
    if (brk == end) {
        line = s;
        s = s.substr(s.size());
        return;
    }
    std::size_t pos = static_cast<std::size_t>(brk - begin);
    line = s.substr(0, pos);
    s.remove_prefix(pos + LineBreakLength(s, pos));
}

std::string_view WordBefore(std::string_view s, char ch)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\0')
            return s;
        if (s[i] == ch)
            return s.substr(0, i);
    }
    return s;
}

std::string_view GetField(std::string_view s, int n, char sep)
{
    int count = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == sep)
            ++i;
        if (i == s.size())
            break;
        std::size_t start = i;
        while (i < s.size() && s[i] != sep)
            ++i;
        if (++count == n)
            return s.substr(start, i - start);
    }
    return {};
}

std::string SpaceStr(long long n)
{
    return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : std::string();
}

bool EndsWithChar(std::string_view s, char ch)
{
    return !s.empty() && s.back() == ch;
}

void DeleteLastChar(std::string& s)
{
    if (!s.empty())
        s.pop_back();
}
