// Saving a form and its unit together: both through the safe save, each
// with its backup and checked against its stamp, and both or neither.
#pragma once

#include "FileDiskTools.h"
#include "FormDocument.h"

#include <optional>
#include <string>

// The unit's new text, and what its file was when it was read.
struct UnitToSave {
    std::string fileName;
    std::string text;
    FileStamp stamp;
};

// A save of the pair failed in FileName; every file is as it was. What()
// is the reason, without the file's name.
class PairSaveError : public FileError {
public:
    PairSaveError(std::string fileName, const std::string& reason) : FileError(reason), fileName_(std::move(fileName)) {}
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
};

// Saves Form as FormName (as FormDocument::Save, checked against
// FormExpected when given) and Unit's text over its file (checked against
// its stamp). The unit is saved first; when the form's save then fails, the
// unit's save is taken back. Throws BinarySaveError when the form makes no
// binary form (nothing is written), PairSaveError otherwise. Returns the
// stamp of the saved unit.
FileStamp SaveFormWithUnit(FormDocument& form, const std::string& formName,
                           const std::optional<FileStamp>& formExpected, const UnitToSave& unit);
