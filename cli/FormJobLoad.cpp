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
    const bool blank = status.failure == LoadFailure::MissingOrBlank && StampOf(fileName);
    if (status.ok())
        problem = NoFormLine(fileName);
    else if (!blank)
        problem = LoadFailureLine(fileName, status);
    return false;
}
