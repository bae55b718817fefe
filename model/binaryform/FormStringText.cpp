/*
 * Turns string values into the quoted and numbered pieces of the text form, and converts between
 * code points and UTF-8 or UTF-16 bytes. The two piece functions cut their input into runs of at
 * most StringPieceLength and feed each run to a fresh PieceWriter, so a piece closes its own
 * quotes and can stand alone on a line. The decoders yield the code points that
 * CodePointStringPieces takes; the appenders go the other way, one code point at a time. No state
 * is kept between calls.
 */
#include "FormStringText.h"

#include "BinaryFormat.h"

#include <algorithm>

namespace {

// Leaving out the quote means it comes out as #39 and never has to be doubled.
bool IsQuotable(std::uint32_t c)
{
    return c >= 32 && c <= 126 && c != '\'';
}

// Writes characters one at a time, opening and closing quotes as needed.
class PieceWriter {
public:
    void Quoted(char c)
    {
        if (!open_)
            text_.push_back('\'');
        open_ = true;
        text_.push_back(c);
    }
    void Escaped(std::uint32_t c)
    {
        // A "#" inside open quotes would be read back as a plain character.
        Close();
        text_ += "#" + std::to_string(c);
    }
    std::string Finish()
    {
        Close();
        // An empty string still has to be a token on its line.
        if (text_.empty())
            text_ = "''";
        std::string done;
        done.swap(text_);
        return done;
    }

private:
    void Close()
    {
        if (open_)
            text_.push_back('\'');
        open_ = false;
    }
    std::string text_;
    bool open_ = false;
};

std::string BytesPiece(std::string_view bytes)
{
    PieceWriter piece;
    for (const char c : bytes) {
        // Where char is signed, byte 0xE9 would otherwise be negative, miss the test for 128 and
        // come out as a huge number.
        const auto u = static_cast<unsigned char>(c);
        if (IsQuotable(u) || u >= 128)
            piece.Quoted(c);
        else
            piece.Escaped(u);
    }
    return piece.Finish();
}

// True when every byte above 127 pairs with the next into a double-byte
// character: then the string is taken to be in code page 936, and is never
// cut inside a pair. Text of a single-byte code page (Russian, Western)
// seldom passes, as a letter above 127 before a blank or at a word's end is
// no lead byte; such a string is cut every 64 bytes, as its designer did.
bool IsDoubleByteText(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 128)
            continue;
        // A lead byte at the very end fails here, before the byte after it is read.
        if (i + 1 == bytes.size() || !IsDoubleByteCharacter(lead, static_cast<unsigned char>(bytes[i + 1])))
            return false;
        // The second byte of a pair may be below 128 or look like a lead byte, so it is not judged
        // by itself.
        ++i;
    }
    return true;
}

// The length of the next piece from Start: StringPieceLength bytes, or one
// fewer where the last would be the first half of a double-byte character.
std::size_t BytesPieceLength(std::string_view bytes, std::size_t start, bool doubleByte)
{
    if (!doubleByte)
        return std::min(StringPieceLength, bytes.size() - start);
    std::size_t end = start;
    while (end < bytes.size()) {
        // Taking any high byte as half of a pair holds only because IsDoubleByteText passed and
        // start lies on a character boundary. After 63 ASCII bytes a pair would reach 65, so the
        // piece stops at 63.
        const std::size_t size = static_cast<unsigned char>(bytes[end]) >= 128 ? 2 : 1;
        if (end - start + size > StringPieceLength)
            break;
        end += size;
    }
    return end - start;
}

} // namespace

std::vector<std::string> BytesStringPieces(std::string_view bytes)
{
    std::vector<std::string> pieces;
    // The empty string gets its one piece here; the loop below would give none.
    if (bytes.size() <= StringPieceLength) {
        pieces.push_back(BytesPiece(bytes));
        return pieces;
    }
    const bool doubleByte = IsDoubleByteText(bytes);
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t length = BytesPieceLength(bytes, start, doubleByte);
        pieces.push_back(BytesPiece(bytes.substr(start, length)));
        start += length;
    }
    return pieces;
}

std::vector<std::string> CodePointStringPieces(const CodePoints& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The body runs once even for empty text, which yields the single piece ''.
    do {
        const std::size_t end = std::min(text.size(), start + StringPieceLength);
        PieceWriter piece;
        for (std::size_t i = start; i < end; ++i) {
            if (IsQuotable(text[i]))
                piece.Quoted(static_cast<char>(text[i]));
            else
                piece.Escaped(text[i]);
        }
        pieces.push_back(piece.Finish());
        start = end;
    } while (start < text.size());
    return pieces;
}

std::optional<CodePoints> DecodeUtf8(std::string_view bytes)
{
    CodePoints text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 1;
        std::uint32_t c = lead;
        // The smallest value that needs this many bytes. E0 80 AF decodes to 0x2F, below 0x800,
        // and is refused as overlong.
        std::uint32_t least = 0;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, c = lead & 0x07, least = 0x10000;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0x80) {
            // 0x80 to 0xC1 and 0xF5 to 0xFF start no character.
            return std::nullopt;
        }
        // Checked before the loop below reads the following bytes.
        if (bytes.size() - i < length)
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        // The lead byte alone does not bound the value: F4 90 80 80 gives 0x110000.
        if (c < least || c > MaxCodePoint || IsSurrogate(c))
            return std::nullopt;
        text.push_back(c);
        i += length;
    }
    return text;
}

CodePoints DecodeUtf16(std::string_view bytes)
{
    CodePoints text;
    text.reserve(bytes.size() / 2);
    const auto unitAt = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * i]))
               | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8;
    };
    // An odd last byte is dropped by the division.
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const std::uint32_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                text.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        text.push_back(unit);
    }
    return text;
}

void AppendUtf8(std::uint32_t c, std::string& out)
{
    // A surrogate is not refused here: it would become three bytes that DecodeUtf8 rejects, so
    // callers must sort those out first.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendUtf16(std::uint32_t c, std::string& out)
{
    const auto unit = [&out](std::uint32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    if (c < 0x10000) {
        unit(c);
    } else {
        // Leaves 20 bits, ten for each half: 0x1F600 becomes 0xF600, then D83D and DE00.
        c -= 0x10000;
        unit(0xD800 + (c >> 10));
        unit(0xDC00 + (c & 0x3FF));
    }
}
