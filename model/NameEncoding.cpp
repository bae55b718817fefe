/*
 * Carries names between encodings by way of UTF-8: NameInEncoding lets NameInUtf8 decode the
 * source bytes, then spells each character as one Windows-1252 byte. Both directions read the same
 * table, so a decoded name gets its old bytes back. Names in plain ASCII return early, whatever
 * the code page.
 */
#include "NameEncoding.h"

#include "StrTools.h"

namespace {

// Windows-1252's characters 0x80 to 0x9F; the rest above 0x7F are Latin-1's.
// Bytes it leaves unassigned stand for themselves, as Windows reads them.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are the longest form written, which covers the table and single bytes: 0x20AC
// becomes 0xE2 0x82 0xAC.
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
    return !HasNonAscii(text);
}

// The Windows-1252 byte of a character, or none.
std::optional<char> Windows1252Byte(char32_t code)
{
    // Codes 0x80 to 0x9F are left to the table: 0x81 is found there, but 0x80 is not and yields
    // none.
    if (code < 0x80 || (code >= 0xA0 && code < 0x100))
        return static_cast<char>(code);
    for (std::size_t k = 0; k < 32; ++k) {
        if (Windows1252High[k] == code)
            return static_cast<char>(0x80 + k);
    }
    return std::nullopt;
}

} // namespace

bool HasNonAscii(std::string_view name)
{
    for (char c : name) {
        // Where char is signed, 0xEA would be negative and pass for ASCII without the cast.
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

std::optional<std::string> NameInEncoding(std::string_view name, const NameEncoding& from, const NameEncoding& to)
{
    // Equal encodings need no decoding, so even a name in an unknown code page passes here.
    if (!HasNonAscii(name) || (from.utf8 == to.utf8 && from.codePage == to.codePage))
        return std::string(name);
    std::optional<std::string> utf8 = NameInUtf8(name, from);
    if (!utf8 || to.utf8)
        return utf8;
    if (to.codePage != 1252)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < utf8->size();) {
        const std::size_t n = Utf8SequenceLength(*utf8, i);
        if (n == 0)
            return std::nullopt;
        const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>((*utf8)[i + k])); };
        // A four-byte sequence becomes 0x110000, past the last Unicode character, so the lookup
        // below finds no byte for it.
        char32_t code = n == 1 ? byte(0) : n == 2 ? (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F)
                      : n == 3 ? (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F) : 0x110000;
        const std::optional<char> b = Windows1252Byte(code);
        if (!b)
            return std::nullopt;
        out += *b;
        i += n;
    }
    return out;
}

NameEncoding EncodingOfText(std::string_view text, std::optional<int> codePage)
{
    // The mark decides alone, even when later bytes are not valid UTF-8. Plain ASCII text counts
    // as UTF-8 too.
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
