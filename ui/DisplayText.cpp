#include "DisplayText.h"

#include <QStringDecoder>

#include <cstring>

namespace {

constexpr int TabWidth = 8;
const QChar ControlPicture(0x00B7);

// Length of the UTF-8 sequence at S[I], or 0 when none starts there.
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
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else
        return 0;
    if (i + length > s.size() || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// Length of the GB18030 character at S[I]: one byte, a pair, or four bytes.
std::size_t Gb18030SequenceLength(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x81 || lead > 0xFE || i + 1 >= s.size())
        return 1;
    const unsigned char second = byte(i + 1);
    if (second >= 0x30 && second <= 0x39)
        return i + 3 < s.size() ? 4 : 1;
    return (second >= 0x40 && second != 0x7F && second != 0xFF) ? 2 : 1;
}

bool IsAscii(std::string_view s)
{
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < s.size(); ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    }
    return true;
}

void AppendAsciiByte(QString& text, unsigned char byte)
{
    if (byte == '\t') {
        text.append(QString(TabWidth - text.size() % TabWidth, QLatin1Char(' ')));
    } else if (byte < 32 || byte == 127) {
        text.append(ControlPicture);
    } else {
        text.append(QLatin1Char(static_cast<char>(byte)));
    }
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Form files are mostly ASCII: skip it eight bytes at a time.
        std::uint64_t word;
        if (i + 8 <= bytes.size()) {
            std::memcpy(&word, bytes.data() + i, 8);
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

TextEncoding DetectEncoding(std::string_view bytes)
{
    return IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Gb18030;
}

DisplayLine DecodeLine(std::string_view bytes, TextEncoding encoding)
{
    DisplayLine line;
    line.charOfByte.reserve(bytes.size() + 1);
    line.text.reserve(static_cast<qsizetype>(bytes.size()));
    const bool ascii = IsAscii(bytes);
    QStringDecoder gb18030;
    if (!ascii && encoding == TextEncoding::Gb18030)
        gb18030 = QStringDecoder("GB18030");
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 1;
        const int charIndex = static_cast<int>(line.text.size());
        if (lead < 0x80) {
            AppendAsciiByte(line.text, lead);
        } else {
            length = encoding == TextEncoding::Utf8 ? Utf8SequenceLength(bytes, i) : Gb18030SequenceLength(bytes, i);
            length = std::max<std::size_t>(length, 1);
            const QByteArrayView sequence(bytes.data() + i, static_cast<qsizetype>(length));
            const QString shown = encoding == TextEncoding::Utf8 ? QString::fromUtf8(sequence) : QString(gb18030.decode(sequence));
            gb18030.resetState();
            // A byte the decoder swallows (a lead byte cut off at the end of
            // the line) is still shown.
            line.text.append(shown.isEmpty() ? QString(QChar::ReplacementCharacter) : shown);
        }
        line.charOfByte.insert(line.charOfByte.end(), length, charIndex);
        i += length;
    }
    line.charOfByte.push_back(static_cast<int>(line.text.size()));
    return line;
}

QString DecodeText(std::string_view bytes, TextEncoding encoding)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (encoding == TextEncoding::Utf8)
        return QString::fromUtf8(view);
    QStringDecoder gb18030("GB18030");
    return gb18030.decode(view);
}

QString DecodeText(std::string_view bytes)
{
    return DecodeText(bytes, DetectEncoding(bytes));
}
