/*
 * Undoes one save by renaming the backup it made over the saved file. The constructor must run
 * before that save, as it records what TakeBack later compares with or restores: the folder's
 * names for numbered backups, the old backup's bytes for a simple one. Inside an open group,
 * TakeBack hands the given name to the group instead.
 */
#include "SaveTakeBack.h"

#include "FileDiskTools.h"
#include "FolderFiles.h"
#include "SafeSave.h"
#include "SaveGroup.h"

#include <algorithm>
#include <cerrno>

namespace {

// Writes Bytes as a new file named Name in Folder: a fresh scratch name
// first, synced, then moved over Name in one step.
int PutFile(const Handle& folder, const std::string& name, const std::string& bytes)
{
    // A scratch name already in use is skipped, never overwritten: for "unit" the tries run from
    // ".unit.tessel-back-0" to ".unit.tessel-back-99", then EEXIST is returned.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string scratch = "." + name + ".tessel-back-" + std::to_string(attempt);
        Handle file;
        int error = CreateEntry(folder, scratch, 0666, file);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return error;
        // Syncing before the rename keeps Name from standing for bytes not yet on disk. When a
        // step fails, the scratch file is removed.
        error = WriteAt(file, bytes, 0);
        if (error == 0)
            error = Sync(file);
        if (error == 0)
            error = RenameEntry(folder, scratch, name);
        if (error != 0)
            RemoveEntry(folder, scratch);
        return error;
    }
    return EEXIST;
}

} // namespace

SaveTakeBack::SaveTakeBack(const std::string& fileName, BackupStyle style)
    : given_(fileName), style_(style), inGroup_(SaveGroupOpen())
{
#ifdef _WIN32
    const std::size_t cut = fileName.find_last_of("/\\:");
#else
    const std::size_t cut = fileName.rfind('/');
#endif
    // The separator stays with the folder, so "/a" gives "/" and not an empty name.
    folder_ = cut == std::string::npos ? std::string(".") : fileName.substr(0, cut + 1);
    name_ = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
    if (style_ == BackupStyle::Numbered) {
        Handle folder;
        if (OpenFolder(folder_, folder) == 0)
            NamesIn(folder, namesBefore_);
        return;
    }
    std::string bytes;
    if (IsRegularFile(BackupName(fileName)) && ReadWholeFile(BackupName(fileName), bytes).ok())
        olderBackup_ = std::move(bytes);
}

std::string SaveTakeBack::BackupMade(const Handle& folder) const
{
    if (style_ == BackupStyle::Simple)
        return BackupName(name_);
    // The numbered backup that was not there before the save.
    std::vector<std::string> names;
    NamesIn(folder, names);
    const std::string prefix = BackupName(name_) + ".~";
    for (const std::string& name : names) {
        if (name.compare(0, prefix.size(), prefix) == 0
            && std::find(namesBefore_.begin(), namesBefore_.end(), name) == namesBefore_.end())
            return name;
    }
    return std::string();
}

int SaveTakeBack::TakeBack() const
{
    if (inGroup_)
        return TakeBackFromGroup(given_);
    Handle folder;
    int error = OpenFolder(folder_, folder);
    const std::string backup = error == 0 ? BackupMade(folder) : std::string();
    // This rename must come before PutFile: with a simple backup both use the same name, and
    // restoring the older backup first would overwrite the previous version. Each step runs only
    // while error is 0, so the first failure is the one returned.
    if (error == 0)
        error = backup.empty() ? ENOENT : RenameEntry(folder, backup, name_);
    if (error == 0 && olderBackup_)
        error = PutFile(folder, BackupName(name_), *olderBackup_);
    if (error == 0)
        error = Sync(folder);
    return error;
}
