/*
 * Turns every outcome of locking, loading or saving one form into true or false plus the text to
 * print, so callers need not handle the file exceptions caught here. The lock is left in the
 * caller's optional and has to outlive the later save.
 */
#include "FormJobLoad.h"

#include "CliMessages.h"

bool LockAndLoadForJob(const std::string& fileName, bool saving, std::optional<SaveLock>& lock, FormDocument& form,
                       std::string& problem)
{
    problem.clear();
    if (saving) {
        try {
            lock.emplace(fileName);
        } catch (const FileError& e) {
            problem = SaveFailedLine(fileName, e);
            return false;
        }
    }
    const LoadStatus status = form.Load(fileName);
    if (status.ok() && form.Outline().size() != 0)
        return true;
    // Missing and blank files share one failure value. Only a file that still gives a stamp is
    // blank, and its empty problem text sets it apart from a real failure.
    const bool blank = status.failure == LoadFailure::MissingOrBlank && StampOf(fileName);
    if (status.ok())
        problem = NoFormLine(fileName);
    else if (!blank)
        problem = LoadFailureLine(fileName, status);
    return false;
}

bool SaveFormForJob(FormDocument& form, const std::string& fileName, std::string& lines)
{
    try {
        SaveNotes notes;
        form.Save(fileName, &notes);
        lines = SaveNoteLines(fileName, notes);
        return true;
    } catch (const BinarySaveError& e) {
        lines = std::string("tessel-cli: ") + e.what() + "\n";
    } catch (const FileError& e) {
        lines = SaveFailedLine(fileName, e);
    }
    return false;
}
