// The code page a form's own text says it is written in. A form file keeps
// its strings as the bytes of the code page of the machine that wrote it,
// and names no code page; its fonts do name a character set
// (Font.Charset = RUSSIAN_CHARSET), and that set has one Windows code page.
#pragma once

#include "LineList.h"

#include <optional>
#include <string_view>

// The Windows code page of a font's character set, given as it stands in a
// form (a name such as RUSSIAN_CHARSET, or its number, 204); none for the
// sets that name no code page (DEFAULT_CHARSET, ANSI_CHARSET, SYMBOL_CHARSET,
// OEM_CHARSET ...).
std::optional<int> CodePageOfCharset(std::string_view charset);

// The code page of the root object's Font.Charset; when the root sets none,
// the one most often set by the form's fonts (any property whose name ends
// in "Charset"); none when no font names a code page.
std::optional<int> StatedCodePage(const LineList& lines);
