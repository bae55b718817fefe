// Turning the bytes of a form file into characters for the screen. Only the
// display decodes: the bytes themselves are never re-encoded or changed.
#pragma once

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

// How the bytes are read: a Windows code page by its number. Any code page
// of CodePages() may stand here, not only the two named.
enum class TextEncoding : int {
    Utf8 = 65001,
    Gb18030 = 54936,  // a superset of code page 936, simplified Chinese
};

// A code page the window offers: its number, the toolkit's name for it, and
// what the user reads in the chooser.
struct CodePageInfo {
    TextEncoding encoding;
    const char* codecName;
    const char* label;
};

// The code pages this build of the toolkit can decode, in the chooser's
// order: UTF-8, GB18030, then the Windows code pages of the form designer's
// character sets. A build whose toolkit lacks a codec (Qt without ICU) does
// not offer it.
const std::vector<CodePageInfo>& CodePages();
// The entry of Encoding, or none when this build can not decode it.
std::optional<CodePageInfo> CodePageOf(TextEncoding encoding);
// "UTF-8", "Windows-1251" ...
QString EncodingLabel(TextEncoding encoding);

bool IsAsciiText(std::string_view bytes);

// UTF-8 when the bytes are valid UTF-8, otherwise GB18030.
TextEncoding DetectEncoding(std::string_view bytes);
// The encoding a form is shown in: UTF-8 when its bytes are valid UTF-8 and
// not plain ASCII; else the code page its fonts state, when this build can
// decode it; else UTF-8 for plain ASCII; else the user's choice.
TextEncoding ChooseEncoding(std::string_view bytes, std::optional<int> statedCodePage, TextEncoding usersChoice);

// One line as it is drawn: its characters, and for every byte offset
// (0 to the line's length) the index of the character it belongs to.
// A tab is drawn as spaces up to the next multiple of eight columns, other
// control bytes as a middle dot, so no byte is ever invisible.
struct DisplayLine {
    QString text;
    std::vector<int> charOfByte;

    int CharIndex(std::size_t byteOffset) const { return charOfByte[byteOffset]; }
};

DisplayLine DecodeLine(std::string_view bytes, TextEncoding encoding);

// A whole text, for the clipboard or a label.
QString DecodeText(std::string_view bytes, TextEncoding encoding);
// Text as the bytes of Encoding, to be found in the form's bytes.
QByteArray EncodeText(const QString& text, TextEncoding encoding);
QString DecodeText(std::string_view bytes);
