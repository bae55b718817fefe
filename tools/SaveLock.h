// The locks that keep two saves of one file from interleaving, in this
// process and between processes.
#pragma once

#include "FolderFiles.h"
#include "SaveTarget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TargetLock;

// An exclusive lock on the file a save is about to write, held from before
// the file is read until it is saved, so that two saves of one file never
// interleave. Waits for a lock another process holds.
//
// The lock is on the file the name leads to (links followed); for a name
// that leads to no file yet, on its folder, until the file is there. One
// thread may take it again while it holds it (SaveWithBackup takes it
// itself): that costs nothing and never waits. A save replaces the file, so
// a lock held across a save holds the previous file afterwards: take a new
// SaveLock for each read and save. Throws SaveError when the name leads to
// something that is not a regular file, or the lock can not be taken.
class SaveLock {
public:
    explicit SaveLock(const std::string& fileName);
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

private:
    std::unique_ptr<TargetLock> lock_;
};

// A file or folder locked, as the locks of this process are keyed.
struct LockKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator<(const LockKey& o) const;
};

// The lock a save holds on its target, and the target as it was when the
// lock was taken. A save replaces the file, so whoever waited for the lock
// on the file it replaced finds another file under the name once it gets
// it: it lets go and tries again.
class TargetLock {
public:
    explicit TargetLock(const std::string& fileName);
    ~TargetLock();
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

    const SaveTarget& target() const { return target_; }
    const Handle& folder() const { return folder_; }
    bool exists() const { return file_.valid() || fileClosed_; }
    const Handle& file() const { return file_; }
    const EntryInfo& info() const { return info_; }

    // True when the entry is still the file the lock is on (or still
    // nothing, for a new file).
    bool EntryUnchanged() const;
    // Lets go of the open file (the lock stays): Windows replaces no file
    // that is open, even by the process replacing it.
    void CloseFile();
    // Looks at the locked file again, after the save changed its names.
    void Refresh();
    // Locks File too, until this lock goes: a new file is locked before it
    // takes the target's name, so that a save that finds it there waits
    // until this save is done with every name it changes.
    void AlsoLock(const Handle& file);

private:
    bool TryOnce(const std::string& fileName);
    bool StillLeadsHere(const std::string& fileName) const;
    void Release();

    SaveTarget target_;
    Handle folder_;
    Handle file_;  // none for a new file: the lock is on the folder
    bool fileClosed_ = false;  // closed before the file is replaced
    EntryInfo info_;
    std::vector<LockKey> held_;
};
