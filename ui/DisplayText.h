// Turning the bytes of a form file into characters for the screen. Only the
// display decodes: the bytes themselves are never re-encoded or changed.
#pragma once

#include <QString>

#include <string_view>
#include <vector>

enum class TextEncoding {
    Utf8,     // the whole text is valid UTF-8
    Gb18030,  // anything else: read as the simplified Chinese code page
};

bool IsValidUtf8(std::string_view bytes);

TextEncoding DetectEncoding(std::string_view bytes);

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
QString DecodeText(std::string_view bytes);
