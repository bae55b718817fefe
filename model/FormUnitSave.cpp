#include "FormUnitSave.h"

#include "FolderFiles.h"
#include "FormMessages.h"
#include "SafeSave.h"
#include "SaveTakeBack.h"

FileStamp SaveFormWithUnit(FormDocument& form, const std::string& formName,
                           const std::optional<FileStamp>& formExpected, const UnitToSave& unit)
{
    // Both locks from before the first check to the last write.
    std::optional<SaveLock> formLock;
    std::optional<SaveLock> unitLock;
    try {
        formLock.emplace(formName);
    } catch (const FileError& e) {
        throw PairSaveError(formName, e.what());
    }
    try {
        unitLock.emplace(unit.fileName);
    } catch (const FileError& e) {
        throw PairSaveError(unit.fileName, e.what());
    }
    // What is sure to fail in the form's save fails before the unit is written.
    const TextFormStatus format = form.CheckSaveFormat();
    if (!format.ok())
        throw BinarySaveError(BinarySaveFailureMessage(formName, format), format);
    if (formExpected && StampOf(formName) != formExpected)
        throw PairSaveError(formName, "Save: \"" + formName
                                          + "\" has changed on disk since it was read; nothing was written.");
    const SaveTakeBack takeBack(unit.fileName);
    FileStamp unitStamp;
    try {
        unitStamp = SaveWithBackup(unit.text, unit.fileName, unit.stamp);
    } catch (const FileError& e) {
        throw PairSaveError(unit.fileName, e.what());
    }
    try {
        form.Save(formName, formExpected);
    } catch (const BinarySaveError&) {
        takeBack.TakeBack();
        throw;
    } catch (const FileError& e) {
        const int error = takeBack.TakeBack();
        std::string reason = e.what();
        if (error != 0)
            reason += " The unit " + unit.fileName + " was saved and could not be put back (" + ErrorText(error)
                      + "); its previous version is " + BackupName(unit.fileName) + ".";
        else
            reason += " The unit was not changed either.";
        throw PairSaveError(formName, reason);
    }
    return unitStamp;
}
