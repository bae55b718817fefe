// Small byte-string functions with which form-file lines are taken apart.
// Every function works on bytes with explicit lengths: a byte 0 is data, and
// nothing here knows of multi-byte characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// S without its leading and trailing bytes 0 to 32 (blanks and control codes).
std::string_view Trim(std::string_view s);

// Removes the first line from S and returns it in Line. A line ends at CR LF,
// at a lone CR or at a lone LF; the break itself belongs to neither part.
void CutFirstLine(std::string_view& s, std::string_view& line);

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
