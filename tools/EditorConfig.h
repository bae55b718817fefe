// What an .editorconfig file says about a file's line breaks, read as every
// EditorConfig-aware editor reads it: the sections whose globs match the
// file, in the .editorconfig files from its folder upward until one says
// root = true, the nearer file winning.
#pragma once

#include <string>

// The end_of_line the .editorconfig files give FileName, in lower case
// ("lf", "crlf" or "cr"), or "" when none gives one or they can not be read.
// On Windows no .editorconfig is read (see docs/windows.md): always "".
std::string EditorConfigEndOfLine(const std::string& fileName);
