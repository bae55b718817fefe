// What an .editorconfig file says about a file's line breaks, read as every
// EditorConfig-aware editor reads it: the sections whose globs match the
// file, in the .editorconfig files from its folder upward until one says
// root = true, the nearer file winning.
#pragma once

#include <string>
#include <vector>

// The end_of_line the .editorconfig files give FileName, in lower case
// ("lf", "crlf" or "cr"), or "" when none gives one or they can not be read.
// On Windows no .editorconfig is read (see docs/windows.md): always "".
std::string EditorConfigEndOfLine(const std::string& fileName);

// An .editorconfig file the library could not parse (its rules are then
// not applied), with the line it stopped at (0 when it gave none).
struct EditorConfigProblem {
    std::string file;
    int line = 0;
};

// The problems met since the last call, each file once, in the order met;
// from any thread.
std::vector<EditorConfigProblem> TakeEditorConfigProblems();
