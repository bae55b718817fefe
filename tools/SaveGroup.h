// Saving several files together, all or none: a form and its unit, the
// forms of a family. While a SaveGroup is open on a thread, every safe save
// made on that thread (SaveWithBackup) checks its file, locks it until the
// group goes, and writes and syncs the new text beside it, but changes no
// name; it returns the stamp the file will have. Commit then puts every file
// in place as one save, through a journal (SaveJournal.h): a kill at any
// moment leaves every file old or, once the save is finished by whoever
// meets the journal, every file new, and each previous text in its backup.
// A group that goes without Commit changes nothing, and its scratch files
// go. A group opened while another is open on the thread joins it: the
// outer one commits.
//
// A file that must be rewritten in place (it has more than one name, or
// this process may not give a new file its owner) can not wait for the
// others: it is saved at once, as a single save is, and put back should the
// group go without Commit.
#pragma once

#include "FileDiskTools.h"
#include "SafeSave.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class SaveGroup {
public:
    SaveGroup();
    ~SaveGroup();
    SaveGroup(const SaveGroup&) = delete;
    SaveGroup& operator=(const SaveGroup&) = delete;

    // Puts every file saved in the group in place. Throws SaveError naming
    // the file that failed; every file is then as it was. Does nothing for
    // a group that joined another.
    void Commit();
    // True when the group joined one opened before it, which commits.
    bool Joined() const { return joined_; }

private:
    bool joined_ = false;
    bool committed_ = false;
};

// True when a group is open on this thread.
bool SaveGroupOpen();

// Undo runs should the open group go without Commit: for a document that
// took the state of a save that then did not happen. It must outlive the group.
void WhenGroupFails(std::function<void()> undo);

// Done runs once the open group's files are in place, their locks still
// held: for a document to take its file's stamp as the file's name tells it
// (a handle may not tell the volume, on Wine).
void WhenGroupCommits(std::function<void()> done);

// For SaveWithBackup: the save of one file, made in the open group.
FileStamp SaveInGroup(std::string_view text, const std::string& fileName, const std::optional<FileStamp>& expected,
                      SaveNotes* notes, BackupStyle backupStyle);

// Takes FileName's save out of the open group, as if it had not been made;
// a file rewritten in place gets its previous text back: 0, or the
// system's error of that.
int TakeBackFromGroup(const std::string& fileName);
