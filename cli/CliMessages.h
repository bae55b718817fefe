// Lines tessel-cli writes on standard error in more than one command. They
// take file names as they are and print them as QuotedPath shows them.
#pragma once

#include "FileDiskTools.h"
#include "FormFile.h"
#include "SafeSave.h"

#include <string>

// The line, with its line break, that says why FileName could not be read.
std::string LoadFailureLine(const std::string& fileName, const LoadStatus& status);

// The line, with its line break, that says why a save of FileName (or the
// lock for it) failed: "tessel-cli: FILE: reason".
std::string SaveFailedLine(const std::string& fileName, const FileError& error);

// The warnings, a line each, about what a save of FileName found and kept.
std::string SaveNoteLines(const std::string& fileName, const SaveNotes& notes);
