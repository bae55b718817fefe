/*
 * Turns the raw bytes of a form into text for the screen and picks the encoding to read them in.
 * CodePages() probes the toolkit once, and the other lookups go through that list, so an encoding
 * counts as known when a decoder for it exists. DecodeLine cuts a line into characters with
 * SequenceLength and records which character each byte landed in, while DecodeText and EncodeText
 * convert whole strings without such a map.
 */
#include "DisplayText.h"

#include "StrTools.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

namespace {

constexpr int TabWidth = 8;
const QChar ControlPicture(0x00B7);

// Length of the UTF-8 sequence at S[I], or 0 when none starts there.
// Length of the GB18030 character at S[I]: one byte, a pair, or four bytes.
std::size_t Gb18030SequenceLength(std::string_view s, std::size_t i)
{
    // The second byte tells the forms apart: a digit 0x30 to 0x39 means four bytes, 0x40 and up
    // means a pair. Bytes three and four are not checked. With fewer than four bytes left, as in
    // 81 30 at the end of a line, the lead counts as one byte and the "0" is then read as plain
    // ASCII.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x81 || lead > 0xFE || i + 1 >= s.size())
        return 1;
    const unsigned char second = byte(i + 1);
    if (second >= 0x30 && second <= 0x39)
        return i + 3 < s.size() ? 4 : 1;
    return (second >= 0x40 && second != 0x7F && second != 0xFF) ? 2 : 1;
}

// Length of the character at S[I] in a double-byte code page: a lead byte
// and the byte after it, or one byte.
std::size_t DoubleByteSequenceLength(std::string_view s, std::size_t i, TextEncoding encoding)
{
    const auto lead = static_cast<unsigned char>(s[i]);
    // In code page 932 the bytes 0xA0 to 0xDF stand alone, so a lead there would swallow its
    // neighbour; the other double-byte pages use one unbroken lead range.
    const bool isLead = static_cast<int>(encoding) == 932 ? (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)
                                                          : lead >= 0x81 && lead <= 0xFE;
    return isLead && i + 1 < s.size() ? 2 : 1;
}

bool IsDoubleByte(TextEncoding encoding)
{
    const int codePage = static_cast<int>(encoding);
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

std::size_t SequenceLength(std::string_view s, std::size_t i, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return Utf8SequenceLength(s, i);
    if (encoding == TextEncoding::Gb18030)
        return Gb18030SequenceLength(s, i);
    if (IsDoubleByte(encoding))
        return DoubleByteSequenceLength(s, i, encoding);
    return 1;
}

const char* CodecName(TextEncoding encoding)
{
    // The name points to a string literal, so it outlives the local copy of the entry. An encoding
    // this build can not decode falls back to GB18030.
    const std::optional<CodePageInfo> info = CodePageOf(encoding);
    return info ? info->codecName : "GB18030";
}

bool IsAscii(std::string_view s)
{
    std::size_t i = 0;
    // Tests eight bytes at a time: the mask picks the top bit of each byte, whatever the byte
    // order. memcpy is used because the data may not be aligned for a 64-bit read.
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

// Expects a byte below 0x80, and Text must hold the line from its start, since its length serves
// as the column. With 3 characters so far a tab adds 5 spaces; with 8 it adds 8.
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

bool IsAsciiText(std::string_view bytes)
{
    return IsAscii(bytes);
}

const std::vector<CodePageInfo>& CodePages()
{
    // Built on the first call and kept for the life of the program, so references to it stay
    // valid.
    static const std::vector<CodePageInfo> available = [] {
        const CodePageInfo all[] = {
            {TextEncoding::Utf8, "UTF-8", "UTF-8"},
            {TextEncoding::Gb18030, "GB18030", "GB18030"},
            {TextEncoding(1250), "windows-1250", "Windows-1250 (Central European)"},
            {TextEncoding(1251), "windows-1251", "Windows-1251 (Cyrillic)"},
            {TextEncoding(1252), "windows-1252", "Windows-1252 (Western)"},
            {TextEncoding(1253), "windows-1253", "Windows-1253 (Greek)"},
            {TextEncoding(1254), "windows-1254", "Windows-1254 (Turkish)"},
            {TextEncoding(1255), "windows-1255", "Windows-1255 (Hebrew)"},
            {TextEncoding(1256), "windows-1256", "Windows-1256 (Arabic)"},
            {TextEncoding(1257), "windows-1257", "Windows-1257 (Baltic)"},
            {TextEncoding(1258), "windows-1258", "Windows-1258 (Vietnamese)"},
            {TextEncoding(874), "windows-874", "Windows-874 (Thai)"},
            {TextEncoding(932), "windows-31j", "Windows-932 (Japanese)"},
            {TextEncoding(936), "GBK", "Windows-936 (Simplified Chinese)"},
            {TextEncoding(949), "windows-949", "Windows-949 (Korean)"},
            {TextEncoding(950), "windows-950", "Windows-950 (Traditional Chinese)"},
        };
        std::vector<CodePageInfo> usable;
        for (const CodePageInfo& info : all) {
            if (QStringDecoder(info.codecName).isValid())
                usable.push_back(info);
        }
        return usable;
    }();
    return available;
}

std::optional<CodePageInfo> CodePageOf(TextEncoding encoding)
{
    for (const CodePageInfo& info : CodePages()) {
        if (info.encoding == encoding)
            return info;
    }
    return std::nullopt;
}

QString EncodingLabel(TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8 || encoding == TextEncoding::Gb18030)
        return QString::fromLatin1(CodecName(encoding));
    return QStringLiteral("Windows-%1").arg(static_cast<int>(encoding));
}

TextEncoding DetectEncoding(std::string_view bytes)
{
    return IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Gb18030;
}

TextEncoding ChooseEncoding(std::string_view bytes, std::optional<int> statedCodePage, TextEncoding usersChoice)
{
    // ASCII is also valid UTF-8, so it is set apart first; otherwise a stated code page would be
    // ignored for a form that is still plain ASCII. ASCII with 1251 stated gives 1251, but the
    // bytes C3 A9 give UTF-8 even then.
    const bool ascii = IsAscii(bytes);
    if (!ascii && IsValidUtf8(bytes))
        return TextEncoding::Utf8;
    if (statedCodePage && CodePageOf(TextEncoding(*statedCodePage)))
        return TextEncoding(*statedCodePage);
    if (ascii)
        return TextEncoding::Utf8;
    return CodePageOf(usersChoice) ? usersChoice : TextEncoding::Gb18030;
}

// For "a", a tab and a two-byte UTF-8 character, the text is "a", seven spaces and the character,
// and charOfByte is 0, 1, 8, 8, 9.
DisplayLine DecodeLine(std::string_view bytes, TextEncoding encoding)
{
    DisplayLine line;
    line.charOfByte.reserve(bytes.size() + 1);
    line.text.reserve(static_cast<qsizetype>(bytes.size()));
    const bool ascii = IsAscii(bytes);
    // Stays without a codec for ASCII or UTF-8, where the loop does not use it.
    QStringDecoder codePage;
    if (!ascii && encoding != TextEncoding::Utf8)
        codePage = QStringDecoder(CodecName(encoding));
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 1;
        const int charIndex = static_cast<int>(line.text.size());
        if (lead < 0x80) {
            AppendAsciiByte(line.text, lead);
        } else {
            // At least one byte is taken, or the loop would stand still on a length of 0.
            length = std::max<std::size_t>(SequenceLength(bytes, i, encoding), 1);
            const QByteArrayView sequence(bytes.data() + i, static_cast<qsizetype>(length));
            // The conversion to QString does the decoding, so it must come before the reset, which
            // keeps a cut-off character from leaking into the next one.
            const QString shown = encoding == TextEncoding::Utf8 ? QString::fromUtf8(sequence) : QString(codePage.decode(sequence));
            codePage.resetState();
            // A byte the decoder swallows (a lead byte cut off at the end of
            // the line) is still shown.
            line.text.append(shown.isEmpty() ? QString(QChar::ReplacementCharacter) : shown);
        }
        line.charOfByte.insert(line.charOfByte.end(), length, charIndex);
        i += length;
    }
    // The extra entry lets CharIndex take the offset just past the last byte, so an empty line
    // still has one entry.
    line.charOfByte.push_back(static_cast<int>(line.text.size()));
    return line;
}

// Unlike DecodeLine, tabs and control bytes pass through as they are.
QString DecodeText(std::string_view bytes, TextEncoding encoding)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (encoding == TextEncoding::Utf8)
        return QString::fromUtf8(view);
    QStringDecoder decoder(CodecName(encoding));
    return decoder.decode(view);
}

QByteArray EncodeText(const QString& text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    QStringEncoder encoder(CodecName(encoding));
    return encoder.encode(text);
}

QString DecodeText(std::string_view bytes)
{
    return DecodeText(bytes, DetectEncoding(bytes));
}
