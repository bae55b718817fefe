// Small byte-string functions with which form-file lines are taken apart.
// Every function works on bytes with explicit lengths: a byte 0 is data, and
// nothing here knows of multi-byte characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// S without its leading and trailing bytes 0 to 32 (blanks and control codes).
std::string_view Trim(std::string_view s);

// Removes the first line from S and returns it in Line. A line ends at CR LF,
// at a lone CR or at a lone LF; the break itself belongs to neither part.
void CutFirstLine(std::string_view& s, std::string_view& line);

// The first CR or LF in [P, End), or End.
const char* FindLineBreak(const char* p, const char* end);

// Bit I is set when P[I] is CR or LF, for the 64 bytes from P.
std::uint64_t LineBreakMask64(const char* p);

// Calls Take(line) for every line of Text that a break ends, in order, and
// returns what follows the last break: the start of a line that goes on
// beyond Text. EndsInCr tells whether Text's last byte is a CR, whose LF, if
// any, is the first byte of the text that follows. Finding the breaks of 64
// bytes at once makes this the quickest walk over many short lines.
template <class Take>
std::string_view ForEachEndedLine(std::string_view text, bool& endsInCr, Take&& take)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* lineStart = begin;
    endsInCr = false;
    for (const char* block = begin; block < end; block += 64) {
        std::uint64_t breaks;
        if (end - block >= 64) {
            breaks = LineBreakMask64(block);
        } else {
            breaks = 0;
            for (std::ptrdiff_t i = 0; i < end - block; ++i)
                breaks |= std::uint64_t(block[i] == '\r' || block[i] == '\n') << i;
        }
        for (; breaks != 0; breaks &= breaks - 1) {
            const char* const brk = block + __builtin_ctzll(breaks);
            if (brk < lineStart)
                continue;  // the LF of a CR LF
            take(std::string_view(lineStart, static_cast<std::size_t>(brk - lineStart)));
            lineStart = brk + 1;
            if (*brk == '\r' && lineStart < end && *lineStart == '\n')
                ++lineStart;
            else if (*brk == '\r' && lineStart == end)
                endsInCr = true;
        }
    }
    return std::string_view(lineStart, static_cast<std::size_t>(end - lineStart));
}

// Length of the line break starting at S[Pos]: 2 for CR LF, 1 for a lone CR or
// LF, 0 when S[Pos] is not a line break.
std::size_t LineBreakLength(std::string_view s, std::size_t pos);

// The number of LF bytes in S.
std::size_t CountLineFeeds(std::string_view s);

// The part of S before the first Ch; all of S when Ch does not occur. The
// search stops at a byte 0, as a search over a zero-terminated string would.
std::string_view WordBefore(std::string_view s, char ch);

// The N-th (1-based) maximal run of bytes other than Sep; empty when S has
// fewer than N such runs.
std::string_view GetField(std::string_view s, int n, char sep);

// S without a leading UTF-8 byte-order mark. The mark stays in the file's
// bytes, but it is no part of the first line's words.
std::string_view SkipByteOrderMark(std::string_view s);

// N spaces; empty for N of 0 or less.
std::string SpaceStr(long long n);

bool EndsWithChar(std::string_view s, char ch);

void DeleteLastChar(std::string& s);

// C as a lower-case letter when it is an ASCII capital; any other byte as
// it is. Names in forms differ in case only in A to Z: a byte beyond ASCII
// is part of a letter of some code page, which has no case here.
inline char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Equal, ignoring the case of ASCII letters.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// True when Word occurs in S, ignoring the case of ASCII letters.
bool ContainsIgnoringCase(std::string_view s, std::string_view word);

// The bytes names (of objects, classes, properties) are made of: ASCII
// letters, "_" and every byte beyond ASCII, as the form designer writes
// names of other scripts into text forms as they are; digits after the first.
inline bool IsIdentifierStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 0x80;
}
inline bool IsIdentifierByte(char c)
{
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

// S is one name: "Button1", "窗体".
bool IsIdentifier(std::string_view s);
// S is a name that may hold dots after its first byte: "Font.Name",
// "Form2.Table1".
bool IsDottedIdentifier(std::string_view s);
