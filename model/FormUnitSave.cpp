#include "FormUnitSave.h"

#include "FolderFiles.h"
#include "FormMessages.h"
#include "SaveGroup.h"
#include "SaveMessages.h"
#include "SaveTakeBack.h"

namespace {

SaveLock LockOf(const std::string& fileName)
{
    try {
        return SaveLock(fileName);
    } catch (const FileError& e) {
        throw PairSaveError(fileName, FileFailureLine(fileName, e));
    }
}

// The file a failed save names.
const std::string& FailedFileOf(const FileError& error, const std::string& otherwise)
{
    const auto* save = dynamic_cast<const SaveError*>(&error);
    return save ? save->Failure().file : otherwise;
}

} // namespace

FileStamp SaveFormWithUnit(FormDocument& form, const UnitToSave& unit, SaveNotes* notes,
                           const std::optional<FileStamp>& formAgreed)
{
    const std::string formName = form.FileName();
    // Both locks from before the first check to the last write.
    const SaveLock formLock = LockOf(formName);
    const SaveLock unitLock = LockOf(unit.fileName);
    // What is sure to fail in the form's save fails before the unit is written.
    const TextFormStatus format = form.CheckSaveFormat();
    if (!format.ok())
        throw BinarySaveError(BinarySaveFailureMessage(formName, format), format);
    if (formAgreed ? StampOf(formName) != formAgreed : form.ChangedOnDisk()) {
        SaveFailure changed;
        changed.kind = SaveFailureKind::ChangedOnDisk;
        changed.file = formName;
        throw PairSaveError(formName, SaveFailureLine(changed));
    }
    // Neither file takes its new text until both are written (SaveGroup.h).
    SaveGroup group;
    const SaveTakeBack takeBack(unit.fileName, form.BackupStyleUsed());
    FileStamp unitStamp;
    try {
        unitStamp = SaveWithBackup(unit.text, unit.fileName, unit.stamp, notes, form.BackupStyleUsed());
    } catch (const FileError& e) {
        throw PairSaveError(unit.fileName, FileFailureLine(unit.fileName, e));
    }
    try {
        if (formAgreed)
            form.SaveReplacing(formName, formAgreed, notes);
        else
            form.Save(formName, notes);
    } catch (const BinarySaveError&) {
        takeBack.TakeBack();
        throw;
    } catch (const FileError& e) {
        const int error = takeBack.TakeBack();
        std::string line = FileFailureLine(formName, e);
        if (error != 0)
            line += " The unit " + unit.fileName + " was saved and could not be put back (" + ErrorText(error)
                    + "); its previous version is its backup.";
        else
            line += " The unit was not changed either.";
        throw PairSaveError(formName, line);
    }
    try {
        group.Commit();
    } catch (const FileError& e) {
        const std::string& failed = FailedFileOf(e, formName);
        throw PairSaveError(failed, FileFailureLine(failed, e) + " Neither file was changed.");
    }
    // Once in place, as its name tells it (its lock still held).
    return group.Joined() ? unitStamp : StampOf(unit.fileName).value_or(unitStamp);
}
