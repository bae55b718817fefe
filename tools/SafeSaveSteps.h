// The steps of a safe save (SafeSave.h), shared by the save of one file and
// the save of several together (SaveTogether.h). Each works on a target whose
// lock is held.
#pragma once

#include "SafeSave.h"
#include "SaveLock.h"
#include "ScratchFiles.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SaveSteps {

void Reached(SaveStep step);

SaveError Failed(SaveFailureKind kind, const std::string& file, int error = 0, const std::string& other = {});
SaveError BackupError(const std::string& file, const std::string& backup, int error);
SaveError WriteError(const std::string& file, int error, bool existed);
FileChangedError ChangedError(SaveFailureKind kind, const std::string& file);

// Writes Text from the start and syncs: 0 or the system's error.
int WriteWhole(const Handle& file, std::string_view text);
void SyncFolder(const TargetLock& lock);

// The backup's entry in the target's folder, and its name for messages.
// A numbered backup never replaces an older one.
struct Backup {
    std::string entry;
    std::string shown;
    bool numbered = false;
};
Backup BackupOf(const TargetLock& lock, BackupStyle style);
int RenameOntoBackup(const TargetLock& lock, const std::string& from, const Backup& backup);

// The previous file under a second name, kept until it can become the backup.
Scratch KeepPrevious(const TargetLock& lock, const Backup& backup);
// A new file that is what the previous file was (owner, group, attributes,
// permissions); nothing when this process may not make it so.
std::optional<Scratch> NewFileLike(const TargetLock& lock);

FileStamp StampFrom(const EntryInfo& info);
FileStamp StampUnderName(const TargetLock& lock, const EntryInfo& written);

// What every save checks under the lock before it writes: the file is still
// the one read (Expected), no rewrite of it was cut short. Returns the
// scratch files an interrupted save left (names them in Notes).
std::vector<std::string> CheckBeforeWriting(const TargetLock& lock, const std::optional<FileStamp>& expected,
                                            SaveNotes* notes);
// Throws FileChangedError when the file under the name is no longer, byte
// count and time included, the one the lock was taken on: another program
// wrote it meanwhile. Called just before the name changes hands.
void CheckStillAsLocked(const TargetLock& lock);
// Rewrites the file in place, keeping a copy as its backup (SafeSave.h).
FileStamp RewriteInPlace(const TargetLock& lock, std::string_view text, BackupStyle style);
// How many names the target has besides its own and those an interrupted
// save gave it.
std::uint64_t OtherNames(const TargetLock& lock, std::vector<std::string> saveNames);

} // namespace SaveSteps
