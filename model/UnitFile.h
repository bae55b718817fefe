// Finding a form's unit: the file beside the form with the form's name and
// the extension .pas, .pp (Delphi, Lazarus) or .h (C++Builder), tried in that
// order, letters of any case alike. For a C++Builder header, the .cpp beside
// it too, whose code may use the form's fields.
#pragma once

#include "UnitTokens.h"

#include <string>
#include <string_view>
#include <vector>

struct UnitFiles {
    std::string unit;    // the unit's path, empty when there is none
    UnitLanguage language = UnitLanguage::Pascal;
    std::string source;  // C++Builder: the .cpp's path, empty when there is none
    int systemError = 0; // the form's folder could not be listed (errno)
};

UnitFiles FindUnitBeside(const std::string& formPath);

// Of the names in a folder, those that name Form's unit with Extension, the
// same name in the same case first, then the others in the order of Names.
std::vector<std::string> NamesWithExtension(std::string_view formName, const std::vector<std::string>& names,
                                            std::string_view extension);

// Whether Text is UTF-16: its byte-order mark, or a 0 byte beside each of
// its first characters (a unit starts with ASCII). Tessel reads units in a
// single-byte encoding or UTF-8 only.
bool IsUtf16Text(std::string_view text);

// The sentence that refuses such a unit, without its file.
std::string Utf16UnitText();
