#include "SafeSave.h"

#include "FolderFiles.h"
#include "SafeSaveSteps.h"
#include "SaveGroup.h"
#include "SaveJournal.h"
#include "SaveLock.h"
#include "ScratchFiles.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

SaveStepHook stepHook = nullptr;

} // namespace

namespace SaveSteps {

void Reached(SaveStep step)
{
    if (stepHook)
        stepHook(step);
}

SaveError Failed(SaveFailureKind kind, const std::string& file, int error, const std::string& other)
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

// The highest N of the numbered backups NAME.bak.qel.~N~ beside the target;
// 0 when there is none.
unsigned long HighestBackupNumber(const TargetLock& lock)
{
    std::vector<std::string> names;
    if (NamesIn(lock.folder(), names) != 0)
        return 0;
    const std::string prefix = BackupName(lock.target().entry) + ".~";
    unsigned long highest = 0;
    for (const std::string& name : names) {
        if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 || name.back() != '~')
            continue;
        const std::string_view digits(name.data() + prefix.size(), name.size() - prefix.size() - 1);
        unsigned long number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error == std::errc() && end == digits.data() + digits.size() && digits[0] != '0')
            highest = std::max(highest, number);
    }
    return highest;
}

// A folder in the backup's place is someone's data, not an older backup.
Backup BackupOf(const TargetLock& lock, BackupStyle style)
{
    Backup backup{BackupName(lock.target().entry), BackupName(lock.target().path)};
    if (style == BackupStyle::Numbered) {
        const unsigned long highest = HighestBackupNumber(lock);
        // The next number would wrap to 0 and take the name of none.
        if (highest == std::numeric_limits<unsigned long>::max())
            throw Failed(SaveFailureKind::BackupNumbersUsedUp, lock.target().given, 0,
                         NumberedBackupName(lock.target().path, highest));
        const unsigned long number = highest + 1;
        backup = {NumberedBackupName(lock.target().entry, number), NumberedBackupName(lock.target().path, number),
                  true};
    }
    EntryInfo info;
    if (EntryInfoAt(lock.folder(), backup.entry, info) == 0 && info.kind == EntryInfo::Kind::Folder)
        throw BackupError(lock.target().given, backup.shown, EISDIR);
    return backup;
}

// A simple backup replaces the older one in one step; a numbered one never
// replaces a file.
int RenameOntoBackup(const TargetLock& lock, const std::string& from, const Backup& backup)
{
    return backup.numbered ? RenameEntryNoReplace(lock.folder(), from, backup.entry)
                           : RenameEntry(lock.folder(), from, backup.entry);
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

// The sign, beside the file, that it is being rewritten in place: made
// (and synced) before the first byte is written, removed once the file is
// whole again. Should the save be cut short, it stands, and every later
// save or read of the file refuses (InterruptedRewriteOf).
class RewriteMarker {
public:
    explicit RewriteMarker(const TargetLock& lock) : folder_(lock.folder()), name_(RewriteMarkerName(lock.target().entry))
    {
        Handle marker;
        int error = CreateEntry(folder_, name_, 0644, marker);
        if (error == 0)
            error = Sync(marker);
        if (error == 0)
            error = Sync(folder_);
        if (error == 0 || error == EINVAL)
            return;
        if (marker.valid())
            RemoveEntry(folder_, name_);
        name_.clear();
        throw WriteError(lock.target().given, error, true);
    }
    ~RewriteMarker()
    {
        if (!name_.empty()) {
            RemoveEntry(folder_, name_);
            Sync(folder_);
        }
    }
    RewriteMarker(const RewriteMarker&) = delete;
    RewriteMarker& operator=(const RewriteMarker&) = delete;

    // The file is not whole: the marker stays.
    void Keep() { name_.clear(); }

private:
    const Handle& folder_;
    std::string name_;
};

// Every name of the file sees the new text, and the file keeps what it is:
// its backup is a copy, and a rewrite that fails midway is undone from it.
FileStamp RewriteInPlace(const TargetLock& lock, std::string_view text, BackupStyle style)
{
    const Backup backup = BackupOf(lock, style);
    Scratch copy = CopyOfPrevious(lock, backup);
    OlderBackup older(lock, backup);
    if (const int error = RenameOntoBackup(lock, copy.entry(), backup))
        throw BackupError(lock.target().given, backup.shown, error);
    copy.GiveAway();
    older.NewPlaced();
    Sync(lock.folder());
    Reached(SaveStep::BackupCopied);

    CheckStillAsLocked(lock);
    RewriteMarker marker(lock);
    Reached(SaveStep::Rewriting);
    const Handle out = OpenToRewrite(lock);
    if (const int error = Overwrite(out, text)) {
        const std::string& given = lock.target().given;
        if (const int putBackError = PutBack(out, copy, lock.info())) {
            older.Drop();
            marker.Keep();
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

// How many names the target has besides its own and those an interrupted
// save gave it: a second name it had not yet made the backup, or the
// backup's, when it was killed before the new file took the target's.
std::uint64_t OtherNames(const TargetLock& lock, std::vector<std::string> saveNames)
{
    saveNames.push_back(BackupName(lock.target().entry));
    if (const unsigned long highest = HighestBackupNumber(lock))
        saveNames.push_back(NumberedBackupName(lock.target().entry, highest));
    std::uint64_t own = 1;
    for (const std::string& name : saveNames) {
        EntryInfo info;
        if (EntryInfoAt(lock.folder(), name, info) == 0 && info.SameObject(lock.info()))
            ++own;
    }
    return lock.info().links > own ? lock.info().links - own : 0;
}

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

// The previous file takes the backup name, replacing an older backup in one
// step; the target keeps it too until the new file takes the name.
void PreviousBecomesBackup(const TargetLock& lock, Scratch& previous, const Backup& backup)
{
    // Another program put something else under the name, or wrote it: its
    // file is not ours to back up or replace.
    CheckStillAsLocked(lock);
    // A save killed between its renames left the previous file under both
    // names; a rename between two names of one file would do nothing.
    EntryInfo atBackup;
    if (EntryInfoAt(lock.folder(), backup.entry, atBackup) == 0 && atBackup.SameObject(lock.info()))
        return;  // the second name is removed with its scratch
    if (const int error = RenameOntoBackup(lock, previous.entry(), backup))
        throw BackupError(lock.target().given, backup.shown, error);
    previous.GiveAway();
}

void PutInPlace(const TargetLock& lock, Scratch& fresh, const Backup& backup)
{
    if (const int error = RenameEntry(lock.folder(), fresh.entry(), lock.target().entry))
        throw Failed(SaveFailureKind::NotReplaced, lock.target().given, error, backup.shown);
    fresh.GiveAway();
}

// The new text in a file of its own, which then takes the target's name:
// the target is never partly written. The previous file becomes the backup
// first, so that at every moment the previous text is under the target's
// name or the backup's, never only under a scratch name.
FileStamp Replace(TargetLock& lock, std::string_view text, BackupStyle style)
{
    const Backup backup = BackupOf(lock, style);
    std::optional<Scratch> previous = KeepPrevious(lock, backup);
    std::optional<Scratch> fresh = NewFileLike(lock);
    if (!fresh) {
        previous.reset();
        return RewriteInPlace(lock, text, style);
    }
    lock.AlsoLock(fresh->file());
    if (const int error = WriteWhole(fresh->file(), text))
        throw WriteError(lock.target().given, error, true);
    Reached(SaveStep::TextWritten);
    // Windows replaces no file that is open, nor renames one that is: both
    // are closed first.
    EntryInfo written;
    InfoOf(fresh->file(), written);
    fresh->CloseFile();
    lock.CloseFile();
    PreviousBecomesBackup(lock, *previous, backup);
    Reached(SaveStep::BackupKept);
    PutInPlace(lock, *fresh, backup);
    Reached(SaveStep::Replaced);
    SyncFolder(lock);
    return StampUnderName(lock, written);
}

// ---- A new file ----

// It appears whole, or not at all.
FileStamp Create(TargetLock& lock, std::string_view text)
{
    const SaveTarget& target = lock.target();
    int error = 0;
    // Made as any new file is: the umask and the folder's default access
    // list decide who may read it.
    std::optional<Scratch> fresh = NewFile(lock.folder(), target.entry, 0666, error);
    if (!fresh)
        throw WriteError(target.given, error, false);
    lock.AlsoLock(fresh->file());
    if (const int writeError = WriteWhole(fresh->file(), text))
        throw WriteError(target.given, writeError, false);
    Reached(SaveStep::TextWritten);
    EntryInfo written;
    InfoOf(fresh->file(), written);
    fresh->CloseFile();
    error = RenameEntryNoReplace(lock.folder(), fresh->entry(), target.entry);
    if (error == EEXIST)
        throw ChangedError(SaveFailureKind::MadeDuringSave, target.given);
    if (error != 0)
        throw WriteError(target.given, error, false);
    fresh->GiveAway();
    SyncFolder(lock);
    return StampUnderName(lock, written);
}

std::vector<std::string> CheckBeforeWriting(const TargetLock& lock, const std::optional<FileStamp>& expected,
                                            SaveNotes* notes)
{
    const std::string& given = lock.target().given;
    if (expected && (!lock.exists() || StampFrom(lock.info()) != *expected))
        throw ChangedError(SaveFailureKind::ChangedOnDisk, given);
    if (std::optional<InterruptedRewrite> torn = InterruptedRewriteOf(lock.target())) {
        SaveFailure failure;
        failure.kind = SaveFailureKind::InterruptedRewrite;
        failure.file = given;
        failure.other = torn->backup;
        failure.marker = torn->marker;
        throw SaveError(std::move(failure));
    }
    // What an interrupted save left is the user's to look at: named, kept.
    // Notes gather what every file of one command's saves found.
    std::vector<std::string> leftovers = LeftoversOf(lock.folder(), lock.target().entry);
    if (notes) {
        for (const std::string& name : leftovers) {
            std::string path = PathBeside(lock.target(), name);
            if (std::find(notes->leftovers.begin(), notes->leftovers.end(), path) == notes->leftovers.end())
                notes->leftovers.push_back(std::move(path));
        }
        if (lock.exists() && (lock.info().permissions & 0200) == 0)
            notes->madeWritable.push_back(given);
    }
    return leftovers;
}

// An editor that writes the file in place keeps its identity but not its
// size or time; the lock keeps out only other saves.
void CheckStillAsLocked(const TargetLock& lock)
{
    EntryInfo now;
    if (EntryInfoAt(lock.folder(), lock.target().entry, now) != 0 || !now.SameObject(lock.info()))
        throw ChangedError(SaveFailureKind::ReplacedDuringSave, lock.target().given);
    if (StampFrom(now) != StampFrom(lock.info()))
        throw ChangedError(SaveFailureKind::ChangedDuringSave, lock.target().given);
}

} // namespace SaveSteps

using namespace SaveSteps;

std::string BackupName(const std::string& fileName)
{
    return fileName + ".bak.qel";
}

std::string NumberedBackupName(const std::string& fileName, unsigned long number)
{
    return BackupName(fileName) + ".~" + std::to_string(number) + "~";
}

void SetSaveStepHook(SaveStepHook hook)
{
    stepHook = hook;
}

FileStamp SaveWithBackup(std::string_view text, const std::string& fileName, const std::optional<FileStamp>& expected,
                         SaveNotes* notes, BackupStyle backupStyle)
{
    FinishInterruptedSaveOf(fileName);
    if (SaveGroupOpen())
        return SaveInGroup(text, fileName, expected, notes, backupStyle);
    TargetLock lock(fileName);
    Reached(SaveStep::Locked);
    const std::vector<std::string> leftovers = CheckBeforeWriting(lock, expected, notes);
    if (!lock.exists())
        return Create(lock, text);
    if (OtherNames(lock, leftovers) > 0)
        return RewriteInPlace(lock, text, backupStyle);
    return Replace(lock, text, backupStyle);
}

std::optional<InterruptedRewrite> InterruptedRewriteOf(const SaveTarget& target)
{
    EntryInfo info;
    const std::string marker = PathBeside(target, RewriteMarkerName(target.entry));
    if (PathInfo(marker, info) != 0)
        return std::nullopt;
    return InterruptedRewrite{marker, BackupName(target.path)};
}

std::optional<InterruptedRewrite> InterruptedRewriteOf(const std::string& fileName)
{
    try {
        return InterruptedRewriteOf(ResolveTarget(fileName));
    } catch (const SaveError&) {
        return std::nullopt;  // what the name leads to is no file to read either
    }
}
