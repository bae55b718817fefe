/*
 * Collects the saves made on one thread until they can take their names together. SaveInGroup
 * locks a file, writes the new text to a scratch file beside it and stages both in the thread's
 * OpenGroup; a file that a new one can not replace is rewritten at once, with its undo kept there.
 * Commit checks the staged files again, writes the journal, renames, syncs the folders and removes
 * the journal, in that order. The outermost SaveGroup owns the OpenGroup, and its destructor
 * undoes what was not committed.
 */
#include "SaveGroup.h"

#include "SafeSaveSteps.h"
#include "SaveJournal.h"
#include "SaveTakeBack.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

using namespace SaveSteps;

namespace {

// A file whose new text waits beside it. The scratch files name the lock's
// folder: the lock is made first and goes last.
struct Staged {
    std::unique_ptr<TargetLock> lock;
    Backup backup;
    std::optional<Scratch> previous;  // none for a new file
    std::optional<Scratch> fresh;
    EntryInfo written;
    // With the size, this lets settling tell from the disk alone whether a name holds the new
    // text.
    std::uint64_t digest = 0;
};

// A file rewritten in place at once, and how to put it back.
struct Rewritten {
    // The resolved path, so that TakeBackFromGroup finds the file under another spelling or
    // through a link.
    std::string path;
    std::unique_ptr<SaveTakeBack> takeBack;
};

struct OpenGroup {
    std::vector<std::unique_ptr<Staged>> staged;
    std::vector<Rewritten> rewritten;
    std::vector<std::function<void()>> undos;
    std::vector<std::function<void()>> whenDone;
};

// Null while no group is open. The outermost SaveGroup sets and deletes it, so groups on different
// threads do not meet.
thread_local OpenGroup* openGroup = nullptr;

// A name that can not be resolved stands for itself, so looking for a save to take back does not
// throw a SaveError.
std::string PathOf(const std::string& fileName)
{
    try {
        return ResolveTarget(fileName).path;
    } catch (const SaveError&) {
        return fileName;
    }
}

// The journal may be read by a process with another working directory, so a relative folder would
// lead it elsewhere.
std::string WholeFolder(const SaveTarget& target)
{
    namespace fs = std::filesystem;
    return fs::absolute(fs::u8path(target.folder)).lexically_normal().u8string();
}

JournalFile JournalFileOf(const Staged& file)
{
    const TargetLock& lock = *file.lock;
    JournalFile entry;
    entry.folder = WholeFolder(lock.target());
    entry.target = lock.target().entry;
    entry.fresh = file.fresh->entry();
    entry.newSize = file.written.size;
    entry.newDigest = file.digest;
    // For a new file these fields keep their defaults; settling reads an oldInode of 0 as "nothing
    // was under the name".
    if (file.previous) {
        entry.previous = file.previous->entry();
        entry.backup = file.backup.entry;
        entry.numbered = file.backup.numbered;
        entry.oldDevice = lock.info().device;
        entry.oldInode = lock.info().inode;
    }
    return entry;
}

// Another program may have written a file, or made one, since its lock was taken.
void CheckUnchanged(const Staged& file)
{
    if (file.previous)
        CheckStillAsLocked(*file.lock);
    else if (!file.lock->EntryUnchanged())
        throw ChangedError(SaveFailureKind::MadeDuringSave, file.lock->target().given);
}

// The previous file becomes the backup, the new one takes the name; as
// the journal names them.
int PutInPlace(const Staged& file, const JournalFile& named)
{
    const TargetLock& lock = *file.lock;
    if (file.previous) {
        if (const int error = RenameOntoBackup(lock, named.previous, file.backup))
            return error;
        // The name may be replaced here: the previous text already has the backup's name.
        return RenameEntry(lock.folder(), named.fresh, named.target);
    }
    // Fails when another program made the file after CheckUnchanged, instead of overwriting it.
    return RenameEntryNoReplace(lock.folder(), named.fresh, named.target);
}

// Scratch files are moved, never assigned.
void Keep(std::optional<Scratch>& into, std::optional<Scratch> made)
{
    if (made)
        into.emplace(std::move(*made));
}

// The undo is set up before the rewrite but recorded only after it, so a rewrite that throws
// leaves no entry in the group.
FileStamp RewriteNow(OpenGroup& group, TargetLock& lock, std::string_view text, BackupStyle style)
{
    auto takeBack = std::make_unique<SaveTakeBack>(lock.target().given, style);
    takeBack->OfASaveMadeNow();
    const FileStamp stamp = RewriteInPlace(lock, text, style);
    group.rewritten.push_back({lock.target().path, std::move(takeBack)});
    return stamp;
}

// Staged files go first, which changes no target. Rewrites and undos then run newest first, so the
// oldest state is the one that remains.
void Drop(OpenGroup& group)
{
    group.staged.clear();
    for (std::size_t i = group.rewritten.size(); i-- > 0;)
        group.rewritten[i].takeBack->TakeBack();
    group.rewritten.clear();
    for (std::size_t i = group.undos.size(); i-- > 0;)
        group.undos[i]();
    group.undos.clear();
}

} // namespace

SaveGroup::SaveGroup()
{
    joined_ = openGroup != nullptr;
    if (!joined_)
        openGroup = new OpenGroup();
}

SaveGroup::~SaveGroup()
{
    if (joined_)
        return;
    if (!committed_)
        Drop(*openGroup);
    delete openGroup;
    openGroup = nullptr;
}

void SaveGroup::Commit()
{
    if (joined_ || committed_)
        return;
    OpenGroup& group = *openGroup;
    std::vector<std::unique_ptr<Staged>>& files = group.staged;
    // All are checked before the journal exists: a throw here leaves the scratch files with their
    // owners, and no name has changed.
    for (const std::unique_ptr<Staged>& file : files)
        CheckUnchanged(*file);
    Journal journal;
    for (const std::unique_ptr<Staged>& file : files)
        journal.files.push_back(JournalFileOf(*file));
    if (!files.empty()) {
        std::string failed;
        if (const int error = WriteJournals(journal, failed))
            throw WriteError(failed, error, true);
        Reached(SaveStep::JournalWritten);
    }
    // The journal names every scratch file now: they are its to finish with.
    for (const std::unique_ptr<Staged>& file : files) {
        file->fresh->GiveAway();
        if (file->previous)
            file->previous->GiveAway();
    }
    // files[i] and journal.files[i] are the same save, as the journal was filled in this order.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (const int error = PutInPlace(*files[i], journal.files[i])) {
            std::vector<std::string> leftAlone;
            // Settling works from what is on disk, not from i: with three files and a failure at
            // the second, the first gets its previous text back from its backup and the other two
            // lose their scratch files.
            SettleJournal(journal, true, leftAlone);
            throw Failed(SaveFailureKind::NotReplaced, files[i]->lock->target().given, error,
                         files[i]->backup.shown);
        }
        Reached(SaveStep::Replaced);
    }
    // Each folder once: a family may be hundreds of forms in a few folders.
    int syncError = 0;
    const std::string* unsynced = nullptr;
    std::vector<std::string> synced;
    // Files in folders A, B, A sync A and B once each. EINVAL is passed over, as SyncFolders does
    // for the journal; of other errors the first is kept, and the loop goes on to the remaining
    // folders.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (std::find(synced.begin(), synced.end(), journal.files[i].folder) != synced.end())
            continue;
        synced.push_back(journal.files[i].folder);
        const int error = Sync(files[i]->lock->folder());
        if (error != 0 && error != EINVAL && !unsynced) {
            syncError = error;
            unsynced = &files[i]->lock->target().given;
        }
    }
    // The journal goes only after the folder syncs were tried: a kill before this point leaves it
    // for the next save to settle.
    if (!files.empty())
        RemoveJournals(journal);
    // Set before the callbacks and the throw below: the files are in place, so the destructor must
    // not run the undos even when Commit ends in FolderNotSynced.
    committed_ = true;
    for (const std::function<void()>& done : group.whenDone)
        done();
    if (unsynced)
        throw Failed(SaveFailureKind::FolderNotSynced, *unsynced, syncError);
}

// Without an open group the undo is dropped and never runs.
void WhenGroupFails(std::function<void()> undo)
{
    if (openGroup)
        openGroup->undos.push_back(std::move(undo));
}

void WhenGroupCommits(std::function<void()> done)
{
    if (openGroup)
        openGroup->whenDone.push_back(std::move(done));
}

bool SaveGroupOpen()
{
    return openGroup != nullptr;
}

// Needs an open group: the pointer is used unchecked. The stamp returned describes the scratch
// file, which keeps its identity when Commit renames it.
FileStamp SaveInGroup(std::string_view text, const std::string& fileName, const std::optional<FileStamp>& expected,
                      SaveNotes* notes, BackupStyle backupStyle)
{
    OpenGroup& group = *openGroup;
    // Saved again in the same group: the later text is the one.
    TakeBackFromGroup(fileName);
    auto file = std::make_unique<Staged>();
    file->lock = std::make_unique<TargetLock>(fileName);
    TargetLock& lock = *file->lock;
    Reached(SaveStep::Locked);
    const std::vector<std::string> leftovers = CheckBeforeWriting(lock, expected, notes);
    const std::string& given = lock.target().given;
    int error = 0;
    if (!lock.exists()) {
        // Made as any new file is: the umask and the folder's default access
        // list decide who may read it.
        Keep(file->fresh, NewFile(lock.folder(), lock.target().entry, 0666, error));
        if (!file->fresh)
            throw WriteError(given, error, false);
    } else {
        // A new file would take over this name only and leave the others with the old text. The
        // leftovers of an interrupted save are not counted as such names.
        if (OtherNames(lock, leftovers) > 0)
            return RewriteNow(group, lock, text, backupStyle);
        file->backup = BackupOf(lock, backupStyle);
        // Comes after OtherNames, which would otherwise count this second name too.
        file->previous.emplace(KeepPrevious(lock, file->backup));
        Keep(file->fresh, NewFileLike(lock));
        if (!file->fresh) {
            // The second name is given up before the rewrite, which keeps a copy as its backup
            // instead.
            file->previous.reset();
            return RewriteNow(group, lock, text, backupStyle);
        }
    }
    // After Commit this is the file under the name, so it has to be locked as well.
    lock.AlsoLock(file->fresh->file());
    if ((error = WriteWhole(file->fresh->file(), text)) != 0)
        throw WriteError(given, error, lock.exists());
    Reached(SaveStep::TextWritten);
    // Taken once the text is written, so that size and time are the final ones.
    InfoOf(file->fresh->file(), file->written);
    file->digest = TextDigest(text);
    // Windows renames no file that is open.
    file->fresh->CloseFile();
    lock.CloseFile();
    const FileStamp stamp = StampFrom(file->written);
    group.staged.push_back(std::move(file));
    return stamp;
}

int TakeBackFromGroup(const std::string& fileName)
{
    if (!openGroup)
        return 0;
    OpenGroup& group = *openGroup;
    const std::string path = PathOf(fileName);
    group.staged.erase(std::remove_if(group.staged.begin(), group.staged.end(),
                                      [&](const std::unique_ptr<Staged>& file) {
                                          return file->lock->target().path == path;
                                      }),
                       group.staged.end());
    int error = 0;
    // Going backwards undoes the latest rewrite first and keeps the remaining indexes valid across
    // the erase. When several fail, the error of the last one tried is returned.
    for (std::size_t i = group.rewritten.size(); i-- > 0;) {
        if (group.rewritten[i].path != path)
            continue;
        if (const int undone = group.rewritten[i].takeBack->TakeBack())
            error = undone;
        group.rewritten.erase(group.rewritten.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return error;
}
