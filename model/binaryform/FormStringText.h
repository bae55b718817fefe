// How the text form writes a string value, and the characters of the
// binary form's string types.
//
// Printable ASCII stands between single quotes; every other character is
// written "#" + its number, a quote too ("#39"), as the form designer does.
// A string of bytes (the short and long string types, in whatever code page
// the form was made in) keeps its bytes above 127 as they are, inside the
// quotes: Tessel never decodes them. A UTF-8 or UTF-16 string is written by
// code points, so its characters above 127 become "#nnn". Reading the text
// back, "#nnn" above 127 is what tells such a string from one of bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using CodePoints = std::vector<std::uint32_t>;

// The pieces a long string is cut into, each as it stands on its line
// ("'abc'#13#10'def'"). Cut every 64 bytes, never inside a double-byte
// character of code page 936.
std::vector<std::string> BytesStringPieces(std::string_view bytes);
// The same for a string of code points, cut every 64 code points.
std::vector<std::string> CodePointStringPieces(const CodePoints& text);

// The code points of valid UTF-8 (no overlong forms, no surrogates); none
// for any other bytes.
std::optional<CodePoints> DecodeUtf8(std::string_view bytes);
// UTF-16 little-endian, a pair of surrogates joined into one code point; a
// surrogate without its partner stays as it is, to be written back alone.
CodePoints DecodeUtf16(std::string_view bytes);

void AppendUtf8(std::uint32_t codePoint, std::string& out);
// Appends little-endian UTF-16 units; a lone surrogate goes as itself.
void AppendUtf16(std::uint32_t codePoint, std::string& out);

constexpr std::uint32_t MaxCodePoint = 0x10FFFF;
inline bool IsSurrogate(std::uint32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}
