// Lines tessel-cli writes in more than one command. They take file names as
// they are and print them as QuotedPath shows them.
#pragma once

#include "FileDiskTools.h"
#include "FormFile.h"
#include "SafeSave.h"
#include "SaveJournal.h"

#include <cstddef>
#include <string>
#include <string_view>

// The line, with its line break, that says why FileName could not be read.
std::string LoadFailureLine(const std::string& fileName, const LoadStatus& status);

// The line, with its line break, that says why a save of FileName (or the
// lock for it) failed: "tessel-cli: FILE: reason".
std::string SaveFailedLine(const std::string& fileName, const FileError& error);

// The warnings, a line each, about what a save of FileName found and kept.
std::string SaveNoteLines(const std::string& fileName, const SaveNotes& notes);

// The warning that says what was done with a save of several files, cut
// short, that a read or save met.
std::string FinishedSaveLine(const FinishedSave& finished);

// The line that says what is wrong with a command line:
// "tessel-cli: COMMAND: PROBLEM." (without COMMAND when it is empty).
std::string UsageProblemLine(const std::string& command, const std::string& problem);

// The line that says FileName holds no form at all.
std::string NoFormLine(const std::string& fileName);

// Appends the listing line of one object, "FILE:LINE: Name : Class", to Out;
// Line counts from 1. An unnamed object is named by its class and line.
void AppendObjectListing(std::string& out, std::string_view shownPath, std::size_t line, std::string_view name,
                         std::string_view type);
