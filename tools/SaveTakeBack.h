// Taking back a save that belongs with another: when a form and its unit
// are saved together and the second save fails, the first is undone, so that
// neither file changes. Made before the first save (with the file's lock
// held), it notes the backups the file has then; taking back moves the
// backup the save made (the previous version) back under the file's name,
// and puts a simple backup the save replaced back where it was.
#pragma once

#include "FolderFiles.h"
#include "SafeSave.h"

#include <optional>
#include <string>
#include <vector>

//
// Made while a SaveGroup is open, it takes the save out of the group
// (nothing of it is in place yet), unless told that the save is made now.
class SaveTakeBack {
public:
    // Notes the backups FileName has now, for a save in Style.
    SaveTakeBack(const std::string& fileName, BackupStyle style);

    // The save is made at once even in a group (a rewrite in place).
    void OfASaveMadeNow() { inGroup_ = false; }

    // Undoes the save of the file made after this was made: 0, or the
    // system's error (errno) of the step that failed.
    int TakeBack() const;

private:
    std::string BackupMade(const Handle& folder) const;

    std::string given_;
    std::string folder_;
    std::string name_;
    BackupStyle style_;
    bool inGroup_ = false;
    std::optional<std::string> olderBackup_;  // Simple: the backup's bytes
    std::vector<std::string> namesBefore_;    // Numbered: the folder's names
};
