// Saving a text over a file while keeping the file's previous version under
// its backup name. Used by every command that writes a form file.
//
// A save never writes through the name. The previous file first gets a
// second name of its own (ScratchFiles.h): a hard link, or a synced copy
// where the file system has no links. The new text goes into a new file,
// created only where the name is free and never through a symbolic link,
// and is synced. The second name of the previous file then replaces the
// backup in one step, the new file is renamed over the target, and the
// folder is synced. At every moment the target holds a whole version, the
// previous one or the new one, and the previous text is under the target's
// name or the backup's. The lock (SaveLock.h) is held from before the file
// is read until the last rename, on the new file as well as the previous.
// A failed save removes every file it made; a save never removes one it did
// not make: what an interrupted save left is named (SaveNotes) and kept.
// The saved file keeps the previous file's owner and group (where the
// process may set them), extended attributes (its access control list
// among them) and permissions, made writable by its owner.
//
// A file with more than one name (hard links), or one whose owner, group or
// attributes this process may not give to a new file, is rewritten in place
// instead, so that it stays the same file: its backup is made as a synced
// copy first, and a failed rewrite puts the previous text back. While it is
// rewritten a marker beside it says so; should the rewrite be cut short
// (a kill, a power cut), the marker stands and every later save and read
// of the file refuses, naming the backup, until the user removes it.
//
// A target that is a symbolic link is followed, through any chain of links,
// to the file it leads to, which is saved, its backup beside it. A link to
// something that is not a regular file (a folder, a device, nothing) is
// refused and nothing changes, and so is a link another user made in a
// shared folder where anyone may add names (the system's own rule for
// links, protected_symlinks).
#pragma once

#include "FileDiskTools.h"
#include "SaveFailure.h"
#include "SaveLock.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file's whole name followed by ".bak.qel".
std::string BackupName(const std::string& fileName);

// How a save keeps the previous version: under BackupName, replacing an
// older backup (Simple), or under NumberedBackupName with N one more than
// the highest present, so that no earlier version is ever replaced.
enum class BackupStyle { Simple, Numbered };

// BackupName(FileName) followed by ".~N~".
std::string NumberedBackupName(const std::string& fileName, unsigned long number);


// Saves Text as FileName and keeps an existing FileName as its backup,
// (while a SaveGroup is open on the thread, as part of the group's save),
// replacing an older backup. When Expected is given and the file on disk is
// no longer that one (or is gone), nothing is written and FileChangedError
// is thrown; it is checked under the lock. Throws SaveError (a FileError
// that tells the kind of failure), and leaves every file as it was, on any
// failure. Returns the stamp of the saved file.
// Notes, when given, receives what the save found and left alone.
// Notes gather what every save of one command found, when it is handed to each.
struct SaveNotes {
    // Files an interrupted save of the same file left beside it, full names.
    std::vector<std::string> leftovers;
    // Files that were read-only (no write permission for their owner) and
    // are saved writable by their owner, as given.
    std::vector<std::string> madeWritable;
};
FileStamp SaveWithBackup(std::string_view text, const std::string& fileName,
                         const std::optional<FileStamp>& expected = std::nullopt, SaveNotes* notes = nullptr,
                         BackupStyle backupStyle = BackupStyle::Simple);

// Nothing when no rewrite of the file the name leads to was cut short.
std::optional<InterruptedRewrite> InterruptedRewriteOf(const std::string& fileName);
std::optional<InterruptedRewrite> InterruptedRewriteOf(const SaveTarget& target);

// For tests: the points between the steps of a save, and a function called
// at each (none by default), to make something happen there.
enum class SaveStep {
    Locked,        // the lock is held, nothing is written yet
    TextWritten,   // the new text is complete in its own file
    BackupKept,    // the previous file has the backup name (and the target's)
    Replaced,      // the new file has the target's name
    BackupCopied,  // rewriting in place: the backup copy is in place
    Rewriting,     // rewriting in place: its marker stands, nothing is written yet
    JournalWritten,  // several files saved together (SaveGroup.h): the journal is beside each
};
using SaveStepHook = void (*)(SaveStep step);
void SetSaveStepHook(SaveStepHook hook);
