#include "SafeSave.h"

#include "FolderFiles.h"
#include "SaveMessages.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// A few letters and digits that make a name unlikely to be taken already.
constexpr std::size_t RandomSuffixLength = 6;

std::string RandomSuffix()
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Letters - 2);
    std::string suffix(RandomSuffixLength, ' ');
    for (char& c : suffix)
        c = Letters[pick(random)];
    return suffix;
}

SaveStepHook stepHook = nullptr;

void Reached(SaveStep step)
{
    if (stepHook)
        stepHook(step);
}

SaveError Failed(SaveFailureKind kind, const std::string& file, int error = 0, const std::string& other = {})
{
    SaveFailure failure;
    failure.kind = kind;
    failure.file = file;
    failure.systemError = error;
    failure.other = other;
    return SaveError(std::move(failure));
}

SaveError BackupError(const std::string& file, const std::string& backup, int error)
{
    return Failed(SaveFailureKind::BackupNotKept, file, error, backup);
}

SaveError WriteError(const std::string& file, int error, bool existed)
{
    SaveFailure failure;
    failure.kind = SaveFailureKind::NotWritten;
    failure.file = file;
    failure.systemError = error;
    failure.existed = existed;
    return SaveError(std::move(failure));
}

FileChangedError ChangedError(SaveFailureKind kind, const std::string& file)
{
    SaveFailure failure;
    failure.kind = kind;
    failure.file = file;
    return FileChangedError(std::move(failure));
}

SaveError Unreachable(const std::string& file, int error)
{
    return Failed(SaveFailureKind::Unreachable, file, error);
}

SaveError NotRegular(const std::string& file, const std::string& leadsTo,
                     NotRegularDetail detail = NotRegularDetail::None)
{
    SaveFailure failure;
    failure.kind = SaveFailureKind::NotRegular;
    failure.file = file;
    failure.other = leadsTo;
    failure.detail = detail;
    return SaveError(std::move(failure));
}

// ---- Where a name leads ----

// The file a save works on: the folder it is in and its entry there.
struct Target {
    std::string given;  // the name as given, for messages
    std::string path;   // the file it leads to, links followed
    std::string folder;
    std::string entry;
};

// The kernel's own limit on links followed for one name.
constexpr int MaxLinks = 40;

#ifdef _WIN32
// Windows names: "\" and "/" both part folders, and a name may begin with
// a drive ("C:", which alone is that drive's current folder) or a share
// ("\\server\share").
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

constexpr char Separator = '\\';

// How many bytes of the name are its drive or share.
std::size_t PrefixLength(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        return 2;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        std::size_t end = path.find_first_of("/\\", 2);  // after the server
        end = end == std::string::npos ? path.size() : path.find_first_of("/\\", end + 1);  // after the share
        return end == std::string::npos ? path.size() : end;
    }
    return 0;
}
#else
bool IsSeparator(char c)
{
    return c == '/';
}

constexpr char Separator = '/';

std::size_t PrefixLength(const std::string&)
{
    return 0;
}
#endif

std::size_t LastSeparator(const std::string& path)
{
    for (std::size_t at = path.size(); at-- > PrefixLength(path);) {
        if (IsSeparator(path[at]))
            return at;
    }
    return std::string::npos;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t prefix = PrefixLength(path);
    const std::size_t slash = LastSeparator(path);
    if (slash == std::string::npos)
        return prefix > 0 ? path.substr(0, prefix) : ".";
    // The root keeps its separator: "/", "C:\".
    return slash == prefix ? path.substr(0, slash + 1) : path.substr(0, slash);
}

std::string EntryOf(const std::string& path)
{
    const std::size_t slash = LastSeparator(path);
    return slash == std::string::npos ? path.substr(PrefixLength(path)) : path.substr(slash + 1);
}

std::string Joined(const std::string& folder, const std::string& entry)
{
    if (!folder.empty() && IsSeparator(folder.back()))
        return folder + entry;
    return folder + Separator + entry;
}

bool IsAbsolute(const std::string& path)
{
    if (!path.empty() && IsSeparator(path[0]))
        return true;
    const std::size_t prefix = PrefixLength(path);
    return prefix > 0 && (path.size() == prefix || IsSeparator(path[prefix]) || path[1] != ':');
}

// A link's target, read as the system reads it: relative to the link's folder.
std::string LinkTargetPath(const std::string& link, const std::string& target)
{
    if (IsAbsolute(target))
        return target;
    const std::string folder = FolderOf(link);
    if (folder == ".")
        return target;
    return Joined(folder, target);
}

// The system's own rule for links in shared folders (protected_symlinks):
// in a folder where everyone may add names but only owners remove them, a
// link another user made is not followed, as it could point anywhere.
bool PlantedByAnother(const std::string& link, const EntryInfo& info)
{
    EntryInfo folder;
    if (FollowedPathInfo(FolderOf(link), folder) != 0)
        return true;
    const bool shared = (folder.permissions & EntryInfo::Sticky) && (folder.permissions & EntryInfo::OthersWrite);
    return shared && info.owner != CurrentUser() && info.owner != folder.owner;
}

// Follows links one by one, so that the file saved, and its backup, are
// where the last link points, and anything but a regular file is refused
// before a byte is written.
Target ResolveTarget(const std::string& fileName)
{
    std::string path = fileName;
    for (int hops = 0;; ++hops) {
        EntryInfo info;
        const int error = PathInfo(path, info);
        if (error == ENOENT && hops == 0)
            break;  // a new file
        if (error == ENOENT)
            throw NotRegular(fileName, path, NotRegularDetail::NothingThere);
        if (error != 0)
            throw Unreachable(fileName, error);
        if (info.kind == EntryInfo::Kind::RegularFile)
            break;
        if (info.kind != EntryInfo::Kind::Link)
            throw NotRegular(fileName, path);
        if (hops == MaxLinks)
            throw Unreachable(fileName, ELOOP);
        if (PlantedByAnother(path, info))
            throw Failed(SaveFailureKind::PlantedLink, fileName, 0, path);
        std::string target;
        if (const int readError = ReadLinkTarget(path, target))
            throw Unreachable(fileName, readError);
        path = LinkTargetPath(path, target);
    }
    Target target{fileName, path, FolderOf(path), EntryOf(path)};
    if (target.entry.empty() || target.entry == "." || target.entry == "..")
        throw NotRegular(fileName, path);
#ifdef _WIN32
    // "Form1.dfm:name" is a stream inside Form1.dfm; its backup and the
    // save's own files would be streams of other files.
    if (target.entry.find(':') != std::string::npos)
        throw NotRegular(fileName, path, NotRegularDetail::StreamInFile);
#endif
    return target;
}

// ---- Locks ----

struct LockKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator<(const LockKey& o) const { return std::tie(device, inode) < std::tie(o.device, o.inode); }
};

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

    int Take(const LockKey& key, const Handle& file)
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
        // The lock belongs to a handle of its own, which lives as long as the
        // lock, whichever of the takers goes first.
        int error = Duplicate(file, held.handle);
        guard.unlock();
        if (error == 0)
            error = LockExclusive(held.handle);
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

} // namespace

// The lock a save holds on its target, and the target as it was when the
// lock was taken. A save replaces the file, so whoever waited for the lock
// on the file it replaced finds another file under the name once it gets
// it: it lets go and tries again.
class TargetLock {
public:
    explicit TargetLock(const std::string& fileName)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (TryOnce(fileName))
                return;
        }
        throw Failed(SaveFailureKind::KeepsChanging, fileName);
    }
    ~TargetLock() { Release(); }
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

    const Target& target() const { return target_; }
    const Handle& folder() const { return folder_; }
    bool exists() const { return file_.valid() || fileClosed_; }
    const Handle& file() const { return file_; }
    const EntryInfo& info() const { return info_; }

    // True when the entry is still the file the lock is on (or still
    // nothing, for a new file).
    bool EntryUnchanged() const
    {
        EntryInfo now;
        const int error = EntryInfoAt(folder_, target_.entry, now);
        return exists() ? error == 0 && now.SameObject(info_) : error == ENOENT;
    }

    // Lets go of the open file (the lock stays): Windows replaces no file
    // that is open, even by the process replacing it.
    void CloseFile()
    {
        fileClosed_ = file_.valid();
        file_.Close();
    }

    // Looks at the locked file again, after the save changed its names.
    void Refresh()
    {
        if (exists())
            InfoOf(file_, info_);
    }

private:
    bool TryOnce(const std::string& fileName)
    {
        target_ = ResolveTarget(fileName);
        if (const int error = OpenFolder(target_.folder, folder_))
            throw Unreachable(fileName, error);
        file_ = Handle();
        const int error = OpenEntry(folder_, target_.entry, file_);
        if (error == ELOOP || error == ENXIO)
            return false;  // turned into a link or a socket meanwhile: look again
        if (error != 0 && error != ENOENT)
            throw Failed(SaveFailureKind::CanNotOpen, fileName, error);
        const Handle& locked = exists() ? file_ : folder_;
        if (const int infoError = InfoOf(locked, info_))
            throw Unreachable(fileName, infoError);
        if (exists() && info_.kind != EntryInfo::Kind::RegularFile)
            throw NotRegular(fileName, target_.path);
        key_ = KeyOf(info_);
#ifdef _WIN32
        // A save waiting here must not hold the file open: the save that
        // holds the lock could not replace it. The file is opened again
        // once the lock is held.
        Handle lockHandle;
        if (const int lockError = LockHandleOf(locked, lockHandle))
            throw Failed(SaveFailureKind::CanNotLock, fileName, lockError);
        const bool existed = exists();
        file_.Close();
        const Handle& lockOn = lockHandle;
#else
        const Handle& lockOn = locked;
#endif
        if (const int lockError = HeldLocks::Get().Take(key_, lockOn))
            throw Failed(SaveFailureKind::CanNotLock, fileName, lockError);
        held_ = true;
#ifdef _WIN32
        if (existed) {
            const int reopenError = OpenEntry(folder_, target_.entry, file_);
            EntryInfo reopened;
            if (reopenError != 0 || InfoOf(file_, reopened) != 0 || !reopened.SameObject(info_)) {
                Release();
                if (reopenError == 0 || reopenError == ENOENT || reopenError == ELOOP)
                    return false;  // another file, or none, meanwhile: look again
                throw Failed(SaveFailureKind::CanNotOpen, fileName, reopenError);
            }
        }
#endif
        if (exists())
            InfoOf(file_, info_);  // as it is now that no other save runs
        if (EntryUnchanged() && StillLeadsHere(fileName))
            return true;
        Release();
        return false;
    }

    bool StillLeadsHere(const std::string& fileName) const
    {
        try {
            return ResolveTarget(fileName).path == target_.path;
        } catch (const FileError&) {
            return false;
        }
    }

    void Release()
    {
        if (held_)
            HeldLocks::Get().Give(key_);
        held_ = false;
    }

    Target target_;
    Handle folder_;
    Handle file_;  // none for a new file: the lock is on the folder
    bool fileClosed_ = false;  // closed before the file is replaced
    EntryInfo info_;
    LockKey key_;
    bool held_ = false;
};

namespace {

// ---- The save's own files ----

std::string ScratchPrefix(const std::string& entry)
{
    // Room for the rest within the usual 255 bytes of a name, cut between
    // two characters of UTF-8 (Windows names are UTF-16).
    std::size_t keep = std::min<std::size_t>(entry.size(), 200);
    while (keep < entry.size() && keep > 0 && (static_cast<unsigned char>(entry[keep]) & 0xC0) == 0x80)
        --keep;
    return "." + entry.substr(0, keep) + ".tessel-save-";
}

// A file of the save's own beside the target, removed unless its name was
// given away.
class Scratch {
public:
    Scratch(const Handle& folder, std::string entry, Handle file)
        : folder_(&folder), entry_(std::move(entry)), file_(std::move(file))
    {
    }
    Scratch(Scratch&& other) noexcept
        : folder_(other.folder_), entry_(std::move(other.entry_)), file_(std::move(other.file_))
    {
        other.entry_.clear();
    }
    ~Scratch()
    {
        if (!entry_.empty())
            RemoveEntry(*folder_, entry_);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    Scratch& operator=(Scratch&&) = delete;

    const std::string& entry() const { return entry_; }
    const Handle& file() const { return file_; }
    void CloseFile() { file_.Close(); }
    // The name now belongs to the target or the backup.
    void GiveAway() { entry_.clear(); }

private:
    const Handle* folder_;
    std::string entry_;
    Handle file_;  // none for a second name of the target
};

// Makes a scratch name that is free: Make(name) returns 0 or an error
// number, EEXIST sending it on to another name.
template <typename MakeFn>
std::optional<Scratch> NewScratch(const Handle& folder, const std::string& entry, int& error, MakeFn make)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ScratchPrefix(entry) + RandomSuffix();
        Handle file;
        error = make(name, file);
        if (error == 0)
            return Scratch(folder, std::move(name), std::move(file));
        if (error != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Scratch> NewFile(const Handle& folder, const std::string& entry, unsigned permissions, int& error)
{
    return NewScratch(folder, entry, error, [&](const std::string& name, Handle& file) {
        return CreateEntry(folder, name, permissions, file);
    });
}

std::optional<Scratch> SecondName(const Handle& folder, const std::string& entry, int& error)
{
    return NewScratch(folder, entry, error,
                      [&](const std::string& name, Handle&) { return LinkEntry(folder, entry, name); });
}

// Only a save of the same file makes these, and it holds the lock this save
// holds now: any found were left by a save that was killed.
void RemoveLeftovers(const Handle& folder, const std::string& entry)
{
    std::vector<std::string> names;
    if (NamesIn(folder, names) != 0)
        return;
    const std::string prefix = ScratchPrefix(entry);
    for (const std::string& name : names) {
        EntryInfo info;
        if (name.size() == prefix.size() + RandomSuffixLength && name.compare(0, prefix.size(), prefix) == 0
            && EntryInfoAt(folder, name, info) == 0 && info.kind == EntryInfo::Kind::RegularFile)
            RemoveEntry(folder, name);
    }
}

// ---- Steps ----

int WriteWhole(const Handle& file, std::string_view text)
{
    int error = WriteAt(file, text, 0);
    // The sync makes a full disk show here, before the file is in place.
    return error != 0 ? error : Sync(file);
}

int CopyBytes(const Handle& from, const Handle& to)
{
    std::string buffer(std::size_t(1) << 20, '\0');
    for (std::uint64_t offset = 0;;) {
        std::size_t got = 0;
        if (const int error = ReadAt(from, buffer.data(), buffer.size(), offset, got))
            return error;
        if (got == 0)
            return 0;
        if (const int error = WriteAt(to, std::string_view(buffer.data(), got), offset))
            return error;
        offset += got;
    }
}

// Gives To the previous file's owner, group and extended attributes; false
// when this process may not do all of it, and a new file would then not be
// the file it replaces.
bool TakeOwnership(const Handle& from, const EntryInfo& info, const Handle& to)
{
    std::string failed;
    return SetOwner(to, info.owner, info.group) == 0 && CopyExtendedAttributes(from, to, failed) == 0;
}

// Today's rule for a read-only file: the saved one is writable by its owner.
unsigned SavedPermissions(const EntryInfo& previous)
{
    return (previous.permissions & 0777) | 0200;
}

void SyncFolder(const TargetLock& lock)
{
    const int error = Sync(lock.folder());
    if (error != 0 && error != EINVAL)
        throw Failed(SaveFailureKind::FolderNotSynced, lock.target().given, error);
}

// The backup's entry in the target's folder, and its name for messages.
struct Backup {
    std::string entry;
    std::string shown;
};

// A folder in the backup's place is someone's data, not an older backup.
Backup BackupOf(const TargetLock& lock)
{
    Backup backup{BackupName(lock.target().entry), BackupName(lock.target().path)};
    EntryInfo info;
    if (EntryInfoAt(lock.folder(), backup.entry, info) == 0 && info.kind == EntryInfo::Kind::Folder)
        throw BackupError(lock.target().given, backup.shown, EISDIR);
    return backup;
}

// A synced copy of the previous file, with its times, owner and attributes
// as far as this process may give them; open to nobody new where not.
Scratch CopyOfPrevious(const TargetLock& lock, const Backup& backup)
{
    int error = 0;
    std::optional<Scratch> copy = NewFile(lock.folder(), lock.target().entry, 0600, error);
    if (!copy)
        throw BackupError(lock.target().given, backup.shown, error);
    const EntryInfo& info = lock.info();
    const bool owned = TakeOwnership(lock.file(), info, copy->file());
    error = CopyBytes(lock.file(), copy->file());
    if (error == 0)
        error = SetPermissions(copy->file(), owned ? info.permissions & 0777 : info.permissions & 0700);
    if (error == 0)
        error = SetTimes(copy->file(), info);
    if (error == 0)
        error = Sync(copy->file());
    if (error != 0)
        throw BackupError(lock.target().given, backup.shown, error);
    return std::move(*copy);
}

// The previous file under a second name, kept until it can become the
// backup: a link where the file system has them, otherwise a copy. A file
// marked immutable refuses the link for its own reason, and a copy would
// only fail later, at the rename.
Scratch KeepPrevious(const TargetLock& lock, const Backup& backup)
{
    int error = 0;
    std::optional<Scratch> link = SecondName(lock.folder(), lock.target().entry, error);
    if (link)
        return std::move(*link);
    const bool noLinksHere = error == EPERM || error == ENOTSUP || error == ENOSYS || error == EMLINK;
    if (!noLinksHere || RefusesChanges(lock.file()))
        throw BackupError(lock.target().given, backup.shown, error);
    return CopyOfPrevious(lock, backup);
}

FileStamp StampFrom(const EntryInfo& info)
{
    return FileStamp{info.device, info.inode, info.size, info.modifiedSec * 1000000000 + info.modifiedNs};
}

FileStamp StampOfHandle(const Handle& file)
{
    EntryInfo info;
    InfoOf(file, info);
    return StampFrom(info);
}

#ifdef _WIN32
// The stamp of the new file, once it has the target's name, looked up by
// that name: a handle opened before a rename may no longer tell the file's
// volume (Wine's does not). Written is the file as its handle saw it before.
FileStamp StampUnderName(const TargetLock& lock, const EntryInfo& written)
{
    EntryInfo now;
    if (EntryInfoAt(lock.folder(), lock.target().entry, now) == 0 && now.SameObject(written))
        return StampFrom(now);
    return StampFrom(written);
}
#endif

// ---- Rewriting in place ----

// An older backup moved aside while the backup name takes the new one, and
// put back should the save fail.
class OlderBackup {
public:
    OlderBackup(const TargetLock& lock, const Backup& backup) : folder_(lock.folder()), backup_(backup.entry)
    {
        EntryInfo info;
        if (EntryInfoAt(folder_, backup_, info) != 0)
            return;
        int error = 0;
        std::optional<Scratch> aside = NewScratch(folder_, lock.target().entry, error,
                                                  [&](const std::string& name, Handle&) {
                                                      return RenameEntryNoReplace(folder_, backup_, name);
                                                  });
        if (!aside)
            throw BackupError(lock.target().given, backup.shown, error);
        aside_.emplace(std::move(*aside));
    }
    ~OlderBackup()
    {
        if (dropped_)
            return;  // the scratch goes with the older backup
        if (aside_) {
            // Should that fail, the older backup stays where it is rather
            // than going with the scratch.
            RenameEntry(folder_, aside_->entry(), backup_);
            aside_->GiveAway();
        } else if (newPlaced_) {
            RemoveEntry(folder_, backup_);
        }
    }
    OlderBackup(const OlderBackup&) = delete;
    OlderBackup& operator=(const OlderBackup&) = delete;

    void NewPlaced() { newPlaced_ = true; }
    // The save went through, or the new backup is the only whole previous
    // text: the older one goes.
    void Drop() { dropped_ = true; }

private:
    const Handle& folder_;
    std::string backup_;
    std::optional<Scratch> aside_;
    bool newPlaced_ = false;
    bool dropped_ = false;
};

// Writes the previous text back over a file rewritten in place.
int PutBack(const Handle& file, const Scratch& copy, const EntryInfo& previous)
{
    int error = CopyBytes(copy.file(), file);
    if (error == 0)
        error = Truncate(file, previous.size);
    if (error == 0)
        error = Sync(file);
    SetPermissions(file, previous.permissions);
    SetTimes(file, previous);
    return error;
}

// The target, opened to be written; it must still be the locked file.
Handle OpenToRewrite(const TargetLock& lock)
{
    const EntryInfo& info = lock.info();
    if ((info.permissions & 0200) == 0)
        SetPermissions(lock.file(), SavedPermissions(info));
    Handle out;
    const int error = OpenEntryForWriting(lock.folder(), lock.target().entry, out);
    EntryInfo opened;
    const bool same = error == 0 && InfoOf(out, opened) == 0 && opened.SameObject(info);
    if (same)
        return out;
    SetPermissions(lock.file(), info.permissions);
    // Gone, a link, or another file: someone else's doing, not to be written.
    if (error == 0 || error == ELOOP || error == ENOENT)
        throw ChangedError(SaveFailureKind::ReplacedDuringSave, lock.target().given);
    throw WriteError(lock.target().given, error, true);
}

int Overwrite(const Handle& file, std::string_view text)
{
    int error = WriteAt(file, text, 0);
    if (error == 0)
        error = Truncate(file, text.size());
    return error != 0 ? error : Sync(file);
}

// Every name of the file sees the new text, and the file keeps what it is:
// its backup is a copy, and a rewrite that fails midway is undone from it.
FileStamp RewriteInPlace(const TargetLock& lock, std::string_view text)
{
    const Backup backup = BackupOf(lock);
    Scratch copy = CopyOfPrevious(lock, backup);
    OlderBackup older(lock, backup);
    if (const int error = RenameEntry(lock.folder(), copy.entry(), backup.entry))
        throw BackupError(lock.target().given, backup.shown, error);
    copy.GiveAway();
    older.NewPlaced();
    Sync(lock.folder());
    Reached(SaveStep::BackupCopied);

    const Handle out = OpenToRewrite(lock);
    if (const int error = Overwrite(out, text)) {
        const std::string& given = lock.target().given;
        if (const int putBackError = PutBack(out, copy, lock.info())) {
            older.Drop();
            SaveFailure failure;
            failure.kind = SaveFailureKind::NotWrittenNorPutBack;
            failure.file = given;
            failure.other = backup.shown;
            failure.systemError = error;
            failure.secondError = putBackError;
            throw SaveError(std::move(failure));
        }
        throw WriteError(given, error, true);
    }
    older.Drop();
    SyncFolder(lock);
    return StampOfHandle(out);
}

// ---- Replacing ----

// A new file for the new text that is what the previous file was: owner,
// group, attributes, permissions. Nothing when this process may not make it so.
std::optional<Scratch> NewFileLike(const TargetLock& lock)
{
    int error = 0;
    std::optional<Scratch> fresh = NewFile(lock.folder(), lock.target().entry, 0600, error);
    if (!fresh)
        throw WriteError(lock.target().given, error, true);
    if (!TakeOwnership(lock.file(), lock.info(), fresh->file()))
        return std::nullopt;
    if (const int modeError = SetPermissions(fresh->file(), SavedPermissions(lock.info())))
        throw WriteError(lock.target().given, modeError, true);
    return fresh;
}

void PutInPlace(const TargetLock& lock, Scratch& fresh)
{
    // Another program put something else under the name: its file is not
    // ours to back up or replace.
    if (!lock.EntryUnchanged())
        throw ChangedError(SaveFailureKind::ReplacedDuringSave, lock.target().given);
    if (const int error = RenameEntry(lock.folder(), fresh.entry(), lock.target().entry))
        throw Failed(SaveFailureKind::NotReplaced, lock.target().given, error, BackupName(lock.target().path));
    fresh.GiveAway();
}

// The last step replaces the older backup. Should it fail, the older backup
// is untouched, and the previous file takes its name back.
void PreviousBecomesBackup(const TargetLock& lock, Scratch& previous, const Backup& backup)
{
    const int error = RenameEntry(lock.folder(), previous.entry(), backup.entry);
    if (error == 0) {
        previous.GiveAway();
        return;
    }
    const bool putBack = RenameEntry(lock.folder(), previous.entry(), lock.target().entry) == 0;
    previous.GiveAway();
    Sync(lock.folder());
    if (putBack)
        throw BackupError(lock.target().given, backup.shown, error);
    throw BackupError(lock.target().given, Joined(lock.target().folder, previous.entry()), error);
}

// The new text in a file of its own, which then takes the target's name:
// the target is never partly written.
FileStamp Replace(TargetLock& lock, std::string_view text)
{
    const Backup backup = BackupOf(lock);
    std::optional<Scratch> previous = KeepPrevious(lock, backup);
    std::optional<Scratch> fresh = NewFileLike(lock);
    if (!fresh) {
        previous.reset();
        return RewriteInPlace(lock, text);
    }
    if (const int error = WriteWhole(fresh->file(), text))
        throw WriteError(lock.target().given, error, true);
    Reached(SaveStep::TextWritten);
#ifdef _WIN32
    // Windows replaces no file that is open, nor renames the previous file
    // back over the new one while that is open: both are closed first.
    EntryInfo written;
    InfoOf(fresh->file(), written);
    fresh->CloseFile();
    lock.CloseFile();
#endif
    PutInPlace(lock, *fresh);
    Reached(SaveStep::Replaced);
    PreviousBecomesBackup(lock, *previous, backup);
    SyncFolder(lock);
#ifdef _WIN32
    return StampUnderName(lock, written);
#else
    return StampOfHandle(fresh->file());
#endif
}

// ---- A new file ----

// It appears whole, or not at all.
FileStamp Create(const TargetLock& lock, std::string_view text)
{
    const Target& target = lock.target();
    int error = 0;
    // Made as any new file is: the umask and the folder's default access
    // list decide who may read it.
    std::optional<Scratch> fresh = NewFile(lock.folder(), target.entry, 0666, error);
    if (!fresh)
        throw WriteError(target.given, error, false);
    if (const int writeError = WriteWhole(fresh->file(), text))
        throw WriteError(target.given, writeError, false);
    Reached(SaveStep::TextWritten);
#ifdef _WIN32
    EntryInfo written;
    InfoOf(fresh->file(), written);
#endif
    error = RenameEntryNoReplace(lock.folder(), fresh->entry(), target.entry);
    if (error == EEXIST)
        throw ChangedError(SaveFailureKind::MadeDuringSave, target.given);
    if (error != 0)
        throw WriteError(target.given, error, false);
    fresh->GiveAway();
    SyncFolder(lock);
#ifdef _WIN32
    return StampUnderName(lock, written);
#else
    return StampOfHandle(fresh->file());
#endif
}

} // namespace

std::string BackupName(const std::string& fileName)
{
    return fileName + ".bak.qel";
}

SaveLock::SaveLock(const std::string& fileName) : lock_(std::make_unique<TargetLock>(fileName))
{
#ifdef _WIN32
    // The lock is a mutex of its own there, and the save it guards could
    // not replace a file this lock held open.
    lock_->CloseFile();
#endif
}
SaveLock::~SaveLock() = default;

void SetSaveStepHook(SaveStepHook hook)
{
    stepHook = hook;
}

FileStamp SaveWithBackup(std::string_view text, const std::string& fileName, const std::optional<FileStamp>& expected)
{
    TargetLock lock(fileName);
    Reached(SaveStep::Locked);
    if (expected && (!lock.exists() || StampFrom(lock.info()) != *expected))
        throw ChangedError(SaveFailureKind::ChangedOnDisk, fileName);
    RemoveLeftovers(lock.folder(), lock.target().entry);
    if (!lock.exists())
        return Create(lock, text);
    lock.Refresh();
    if (lock.info().links > 1)
        return RewriteInPlace(lock, text);
    return Replace(lock, text);
}
