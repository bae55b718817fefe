// Names compared across files written in different encodings: a form saved
// as UTF-8 beside a unit in the Windows code page of the machine that wrote
// it name one method with different bytes ("Transferência" is 0xEA in one
// and 0xC3 0xAA in the other). Each side is brought to UTF-8 first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// How the bytes of a file's names are to be read.
struct NameEncoding {
    bool utf8 = true;                  // else a Windows code page
    std::optional<int> codePage;       // of the text when not UTF-8; none: not known
};

// The encoding of a whole text: UTF-8 when it has the byte-order mark or is
// valid UTF-8, else the code page given (Windows-1252 when none is).
NameEncoding EncodingOfText(std::string_view text, std::optional<int> codePage);

// Name in UTF-8; none when it has bytes beyond ASCII in a code page this
// program can not decode (only Windows-1252 is decoded without a window).
std::optional<std::string> NameInUtf8(std::string_view name, const NameEncoding& encoding);

// Name, whose bytes are in From, in the bytes of To; none when To can not
// spell it or From can not be read (only Windows-1252 is decoded and
// encoded without a window).
std::optional<std::string> NameInEncoding(std::string_view name, const NameEncoding& from, const NameEncoding& to);

// True when Name has a byte beyond ASCII.
bool HasNonAscii(std::string_view name);
