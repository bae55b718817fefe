/*
 * Takes byte strings apart into lines, words and fields, compares them without regard to ASCII
 * case, and checks names and UTF-8. Functions that return a string_view give a part of the
 * caller's own bytes, so those bytes must outlive the result. Line splitting rests on
 * LineBreakLength, which decides how many bytes a break takes, while FindLineBreak only finds
 * where one starts. IsValidUtf8 walks its text by the lengths Utf8SequenceLength returns. Nothing
 * is kept between calls.
 */
#include "StrTools.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// A CR LF counts as one break only from its CR: in "a\r\nb", position 1 gives 2 but position 2
// gives 1. A position at or past the end gives 0.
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

std::vector<std::string_view> LinesWithBreaks(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find_first_of("\r\n");
        // End includes the break: "a\r\nb" has its CR at 1, so end is 3 and "b" remains. It is at
        // least 1 here, so each pass shortens the text and the loop ends.
        end = end == std::string_view::npos ? text.size() : end + LineBreakLength(text, end);
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return lines;
}

// Lines of form files are short, so one pass looking for both bytes beats
// two memchr calls per line.
const char* FindLineBreak(const char* p, const char* end)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    // Only whole blocks of 16 are loaded, so nothing past End is read; the last 15 bytes or fewer
    // are left to the plain loop below.
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        if (hits != 0)
            return p + LowestSetBit(static_cast<unsigned>(hits));
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

void CutFirstLine(std::string_view& s, std::string_view& line)
{
    const char* begin = s.data();
    const char* brk = FindLineBreak(begin, begin + s.size());
    const std::size_t pos = static_cast<std::size_t>(brk - begin);
    line = s.substr(0, pos);
    // The break is measured before S moves, as pos counts from the old start. "ab\r\ncd" has pos 2
    // and loses 4 bytes, leaving "cd"; without a break the length is 0 and S ends up empty.
    s.remove_prefix(pos + LineBreakLength(s, pos));
}

std::size_t CountLineFeeds(std::string_view s)
{
    std::size_t count = 0;
    const char* p = s.data();
    const char* end = p + s.size();
    while (const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
        ++count;
        p = static_cast<const char*>(hit) + 1;
    }
    return count;
}

std::string_view WordBefore(std::string_view s, char ch)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A byte 0 met before Ch gives back the whole of S, the bytes after the 0 included, not
        // just the part before it.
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
        // A run of separators counts as one, and leading ones make no empty field: with ",", field
        // 2 of ",,a,,b" is "b". The count starts at 1, so an N of 0 or less gives an empty result.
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

std::string_view SkipByteOrderMark(std::string_view s)
{
    constexpr std::string_view Mark = "\xEF\xBB\xBF";
    return s.substr(0, Mark.size()) == Mark ? s.substr(Mark.size()) : s;
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

bool ContainsIgnoringCase(std::string_view s, std::string_view word)
{
    // Settled first because word[0] below needs at least one byte.
    if (word.empty())
        return true;
    // The word's first byte in each case is looked for with the library's
    // quick search, and the word compared there: a search through megabytes
    // costs little more than reading them.
    const char lower = LowerAscii(word[0]);
    const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - ('a' - 'A')) : lower;
    for (const char first : {lower, upper}) {
        // Once a hit leaves too little room for the word, every later one does too, so the search
        // for this case stops.
        for (std::size_t at = s.find(first); at != std::string_view::npos && at + word.size() <= s.size();
             at = s.find(first, at + 1)) {
            if (SameIgnoringCase(s.substr(at, word.size()), word))
                return true;
        }
        if (upper == lower)
            break;
    }
    return false;
}

namespace {

// With Dots set, a dot may stand anywhere but first, so "a..b" and "a." pass as well.
bool IsNameMadeOf(std::string_view s, bool dots)
{
    if (s.empty() || !IsIdentifierStart(s[0]))
        return false;
    for (char c : s) {
        if (!IsIdentifierByte(c) && !(dots && c == '.'))
            return false;
    }
    return true;
}

} // namespace

bool IsIdentifier(std::string_view s)
{
    return IsNameMadeOf(s, false);
}

bool IsDottedIdentifier(std::string_view s)
{
    return IsNameMadeOf(s, true);
}

std::size_t Utf8SequenceLength(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Smaller second bytes after E0 or F0 would spell a character that fits a shorter
        // sequence; larger ones after F4 would pass U+10FFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else
        return 0;
    // The length is tested first, so a sequence cut off by the end of S gives 0 before any missing
    // byte is read.
    if (i + length > s.size() || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Form files are mostly ASCII: skip it eight bytes at a time.
        std::uint64_t word;
        if (i + 8 <= bytes.size()) {
            std::memcpy(&word, bytes.data() + i, 8);
            // A set top bit in any of the eight bytes means one is not ASCII; the walk then goes
            // on one sequence at a time until eight ASCII bytes follow again. The test holds for
            // either byte order.
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const std::size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}
