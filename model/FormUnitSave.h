// Saving a form and its unit together: both through the safe save, each
// with its backup and checked against its stamp, and both or neither.
#pragma once

#include "FileDiskTools.h"
#include "FormDocument.h"

#include <string>

// The unit's new text, and what its file was when it was read.
struct UnitToSave {
    std::string fileName;
    std::string text;
    FileStamp stamp;
};

// A save of the pair failed in FileName, and every file is as it was.
// What() is the line every front end shows: "FILE: reason".
class PairSaveError : public FilesSaveError {
public:
    using FilesSaveError::FilesSaveError;
};

// Saves Form over its own file (as FormDocument::Save, which checks that
// the file is still as it was read) and Unit's text over its file (checked
// against its stamp), each with a backup in the form's backup style. The
// unit is saved first; when the form's save then fails, the unit's save is
// taken back. Throws BinarySaveError when the form makes no binary form
// (nothing is written), PairSaveError otherwise. Returns the stamp of the
// saved unit. FormAgreed, when given, is the form's file as found on disk,
// which the user agreed to overwrite (as FormDocument::SaveReplacing).
FileStamp SaveFormWithUnit(FormDocument& form, const UnitToSave& unit, SaveNotes* notes = nullptr,
                           const std::optional<FileStamp>& formAgreed = std::nullopt);
