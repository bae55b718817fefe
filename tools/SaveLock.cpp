#include "SaveLock.h"

#include "SaveFailure.h"

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

bool LockKey::operator<(const LockKey& o) const
{
    return std::tie(device, inode) < std::tie(o.device, o.inode);
}

namespace {

// The locks this process holds. A lock on a file taken through a second
// handle would wait for the first one, so a thread that holds a lock takes
// it again here at no cost; other threads wait here as other processes wait
// for the system's lock.
class HeldLocks {
public:
    static HeldLocks& Get()
    {
        static HeldLocks locks;
        return locks;
    }

    // LockHandle (of LockHandleOf) is kept as long as the lock, whichever
    // of its takers goes first.
    int Take(const LockKey& key, Handle lockHandle)
    {
        std::unique_lock<std::mutex> guard(mutex_);
        for (auto it = held_.find(key); it != held_.end(); it = held_.find(key)) {
            if (it->second.owner == std::this_thread::get_id()) {
                ++it->second.count;
                return 0;
            }
            released_.wait(guard);
        }
        Held& held = held_[key];
        held.owner = std::this_thread::get_id();
        held.count = 1;
        held.handle = std::move(lockHandle);
        guard.unlock();
        int error = LockExclusive(held.handle);
        // Some network file systems lock only files open for writing, or
        // not at all: a save there is not refused, and the stamp check still
        // tells another program's change.
        if (error == EBADF || error == ENOLCK || error == ENOTSUP || error == EINVAL)
            error = 0;
        guard.lock();
        if (error != 0) {
            held_.erase(key);
            released_.notify_all();
        }
        return error;
    }

    void Give(const LockKey& key)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = held_.find(key);
        if (it == held_.end() || --it->second.count > 0)
            return;
        Unlock(it->second.handle);
        held_.erase(it);
        released_.notify_all();
    }

private:
    struct Held {
        std::thread::id owner;
        int count = 0;
        Handle handle;
    };
    std::mutex mutex_;
    std::condition_variable released_;
    std::map<LockKey, Held> held_;
};

LockKey KeyOf(const EntryInfo& info)
{
    return LockKey{info.device, info.inode};
}

SaveError LockFailure(SaveFailureKind kind, const std::string& file, int error = 0)
{
    SaveFailure failure;
    failure.kind = kind;
    failure.file = file;
    failure.systemError = error;
    return SaveError(std::move(failure));
}

} // namespace

TargetLock::TargetLock(const std::string& fileName)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (TryOnce(fileName))
            return;
    }
    throw LockFailure(SaveFailureKind::KeepsChanging, fileName);
}

TargetLock::~TargetLock()
{
    Release();
}

bool TargetLock::EntryUnchanged() const
{
    EntryInfo now;
    const int error = EntryInfoAt(folder_, target_.entry, now);
    return exists() ? error == 0 && now.SameObject(info_) : error == ENOENT;
}

void TargetLock::CloseFile()
{
    fileClosed_ = file_.valid();
    file_.Close();
}

void TargetLock::Refresh()
{
    if (exists())
        InfoOf(file_, info_);
}

void TargetLock::AlsoLock(const Handle& file)
{
    EntryInfo info;
    Handle lockHandle;
    // A lock that can not be had costs this save nothing: only a later one
    // that starts before this one is done could go wrong, as it could
    // before.
    if (InfoOf(file, info) != 0 || LockHandleOf(file, lockHandle) != 0)
        return;
    if (HeldLocks::Get().Take(KeyOf(info), std::move(lockHandle)) == 0)
        held_.push_back(KeyOf(info));
}

bool TargetLock::TryOnce(const std::string& fileName)
{
    target_ = ResolveTarget(fileName);
    if (const int error = OpenFolder(target_.folder, folder_))
        throw LockFailure(SaveFailureKind::Unreachable, fileName, error);
    file_ = Handle();
    const int error = OpenEntry(folder_, target_.entry, file_);
    if (error == ELOOP || error == ENXIO)
        return false;  // turned into a link or a socket meanwhile: look again
    if (error != 0 && error != ENOENT)
        throw LockFailure(SaveFailureKind::CanNotOpen, fileName, error);
    const bool existed = file_.valid();
    const Handle& locked = existed ? file_ : folder_;
    if (const int infoError = InfoOf(locked, info_))
        throw LockFailure(SaveFailureKind::Unreachable, fileName, infoError);
    if (existed && info_.kind != EntryInfo::Kind::RegularFile) {
        SaveFailure failure;
        failure.kind = SaveFailureKind::NotRegular;
        failure.file = fileName;
        failure.other = target_.path;
        throw SaveError(std::move(failure));
    }
    // A save waiting here must not hold the file open: on Windows the save
    // that holds the lock could not replace it. The file is opened again
    // once the lock is held.
    Handle lockHandle;
    if (const int lockError = LockHandleOf(locked, lockHandle))
        throw LockFailure(SaveFailureKind::CanNotLock, fileName, lockError);
    file_.Close();
    const LockKey key = KeyOf(info_);
    if (const int lockError = HeldLocks::Get().Take(key, std::move(lockHandle)))
        throw LockFailure(SaveFailureKind::CanNotLock, fileName, lockError);
    held_.push_back(key);
    if (existed) {
        const int reopenError = OpenEntry(folder_, target_.entry, file_);
        EntryInfo reopened;
        if (reopenError != 0 || InfoOf(file_, reopened) != 0 || !reopened.SameObject(info_)) {
            Release();
            if (reopenError == 0 || reopenError == ENOENT || reopenError == ELOOP)
                return false;  // another file, or none, meanwhile: look again
            throw LockFailure(SaveFailureKind::CanNotOpen, fileName, reopenError);
        }
        info_ = reopened;  // as it is now that no other save runs
    }
    if (EntryUnchanged() && StillLeadsHere(fileName))
        return true;
    Release();
    return false;
}

bool TargetLock::StillLeadsHere(const std::string& fileName) const
{
    try {
        return ResolveTarget(fileName).path == target_.path;
    } catch (const SaveError&) {
        return false;
    }
}

void TargetLock::Release()
{
    // The last taken first: a new file's lock before its target's.
    for (auto key = held_.rbegin(); key != held_.rend(); ++key)
        HeldLocks::Get().Give(*key);
    held_.clear();
}

SaveLock::SaveLock(const std::string& fileName) : lock_(std::make_unique<TargetLock>(fileName))
{
    // The save this lock guards could not replace a file held open on Windows.
    lock_->CloseFile();
}

SaveLock::~SaveLock() = default;
