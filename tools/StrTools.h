// Small byte-string functions with which form-file lines are taken apart.
// Every function works on bytes with explicit lengths: a byte 0 is data, and
// nothing here knows of multi-byte characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef _MSC_VER
#include <intrin.h>
#endif

// The index of the lowest bit set in X, which is not 0.
inline int LowestSetBit(std::uint64_t x)
{
#ifdef _MSC_VER
    unsigned long index = 0;
    _BitScanForward64(&index, x);
    return static_cast<int>(index);
#else
    return __builtin_ctzll(x);
#endif
}

// The number of bytes 0 to 32 (blanks and control codes) S starts with.
// Lines of forms are indented with spaces, taken here eight at a time.
inline std::size_t LeadingBlanks(std::string_view s)
{
    std::size_t i = 0;
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr std::uint64_t Spaces = 0x2020202020202020u;
    while (s.size() - i >= 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word != Spaces) {
            i += static_cast<std::size_t>(LowestSetBit(word ^ Spaces) / 8);  // the first byte no space
            if (static_cast<unsigned char>(s[i]) > 32)
                return i;  // most lines: no tab or control code among the blanks
            break;
        }
        i += 8;
    }
#endif
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32)
        ++i;
    return i;
}

// S without its leading and trailing bytes 0 to 32 (blanks and control codes).
inline std::string_view Trim(std::string_view s)
{
    s.remove_prefix(LeadingBlanks(s));
    std::size_t last = s.size();
    while (last > 0 && static_cast<unsigned char>(s[last - 1]) <= 32)
        --last;
    return s.substr(0, last);
}

// Removes the first line from S and returns it in Line. A line ends at CR LF,
// at a lone CR or at a lone LF; the break itself belongs to neither part.
void CutFirstLine(std::string_view& s, std::string_view& line);

// The first CR or LF in [P, End), or End.
const char* FindLineBreak(const char* p, const char* end);

// Bit I is set when P[I] is CR or LF, for the 64 bytes from P.
inline std::uint64_t LineBreakMask64(const char* p)
{
    std::uint64_t mask = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        mask |= std::uint64_t(static_cast<unsigned>(hits)) << (16 * i);
    }
#else
    for (int i = 0; i < 64; ++i)
        mask |= std::uint64_t(p[i] == '\r' || p[i] == '\n') << i;
#endif
    return mask;
}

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
            const char* const brk = block + LowestSetBit(breaks);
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

// The lines of Text, each with its break (CR LF, LF or a lone CR); the last
// line may have none.
std::vector<std::string_view> LinesWithBreaks(std::string_view text);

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

// The length of the well-formed UTF-8 sequence at S[I] (1 for ASCII), or 0
// when none starts there: overlong forms and surrogates are none.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i);

// True when Bytes are well-formed UTF-8 throughout (ASCII is).
bool IsValidUtf8(std::string_view bytes);
