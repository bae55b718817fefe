// How a command's job on one form file of a project takes the file up, as
// clear's does: when the job saves, the form's save lock first, held from
// before the read until the save is done, so that no other save of the file
// slips in between; then the read. And how it saves the form alone.
#pragma once

#include "FormDocument.h"
#include "SafeSave.h"

#include <optional>
#include <string>

// Takes FileName's save lock into Lock when Saving, then loads the file into
// Form. False when there is nothing to work on: Problem is then the line of
// standard error that says why (a lock not taken, a file not read, a file
// with no object in it, which holds no form), or empty for a blank file,
// which is there and holds nothing to change.
bool LockAndLoadForJob(const std::string& fileName, bool saving, std::optional<SaveLock>& lock, FormDocument& form,
                       std::string& problem);

// Saves Form over FileName with its backup, the form alone. True with the
// lines the save has to say (left-over files it kept) in Lines; false with
// the line that says why it was not saved.
bool SaveFormForJob(FormDocument& form, const std::string& fileName, std::string& lines);
