#include "NameEncoding.h"

#include "StrTools.h"

namespace {

// Windows-1252's characters 0x80 to 0x9F; the rest above 0x7F are Latin-1's.
// Bytes it leaves unassigned stand for themselves, as Windows reads them.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(char32_t code, std::string& out)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsAscii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

NameEncoding EncodingOfText(std::string_view text, std::optional<int> codePage)
{
    if (SkipByteOrderMark(text).size() != text.size() || IsValidUtf8(text))
        return NameEncoding{true, std::nullopt};
    return NameEncoding{false, codePage ? codePage : std::optional<int>(1252)};
}

std::optional<std::string> NameInUtf8(std::string_view name, const NameEncoding& encoding)
{
    if (encoding.utf8 || IsAscii(name))
        return std::string(name);
    if (encoding.codePage != 1252)
        return std::nullopt;
    std::string out;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        AppendUtf8(byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : byte, out);
    }
    return out;
}
