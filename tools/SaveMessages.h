// The sentences of the safe save, made here once for every front end.
#pragma once

#include "SaveFailure.h"
#include "SaveJournal.h"

#include <string>

// Why the save failed, to follow the file's name: "can not be reached (No
// such file or directory); nothing was written."
std::string SaveFailureReason(const SaveFailure& failure);

// Why a file whose rewrite in place was cut short is refused, to follow
// its name.
std::string InterruptedRewriteReason(const InterruptedRewrite& torn);

// The one line every front end shows: "FILE: reason".
std::string SaveFailureLine(const SaveFailure& failure);
// The same for any failure to read, lock or save FileName: a save's own
// line, else "FILE: what the error says".
std::string FileFailureLine(const std::string& fileName, const FileError& error);

// A file an interrupted save left beside the file saved, which a later save
// found and left where it is; to follow the saved file's name.
std::string InterruptedSaveNote(const std::string& leftover);

// A read-only file was saved: the new file is writable by its owner. To
// follow the saved file's name.
std::string MadeWritableNote();

// What was done with a save of several files that was cut short, to follow
// the name of the file that met its journal.
std::string FinishedSaveNote(const FinishedSave& finished);
