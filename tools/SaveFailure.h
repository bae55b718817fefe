// Why a save failed, as a value: the kind, the file as it was given, the
// other files the reason names, and the system's error numbers. The
// sentences are made in one place (SaveMessages.h); what() holds the one
// every front end shows, "FILE: reason".
#pragma once

#include "FileDiskTools.h"

#include <string>
#include <utility>

enum class SaveFailureKind {
    Unreachable,          // the name, or a link on the way, can not be looked at
    NotRegular,           // the name leads to something that is not a regular file
    PlantedLink,          // a link another user made in a shared folder: other is the link
    CanNotOpen,
    CanNotLock,
    KeepsChanging,        // another file under the name each time the lock was taken
    ChangedOnDisk,        // not the file that was read (or gone)
    ReplacedDuringSave,   // another file, a link or nothing under the name during the save
    ChangedDuringSave,    // another program wrote the file during the save
    MadeDuringSave,       // a new file's name was taken during the save
    BackupNotKept,        // other is the backup
    BackupNumbersUsedUp,  // the highest numbered backup has the highest number there is: other
    NotWritten,           // the new text could not be written; existed: there was a file
    NotWrittenNorPutBack, // a rewrite in place failed and so did putting the text back: other is the backup
    NotReplaced,          // the new file could not take the name; other is the backup, which holds the previous text
    FolderNotSynced,      // saved, but the folder could not be made to last
    InterruptedRewrite,   // an earlier rewrite in place was interrupted: other is the backup, marker its marker
};

// What a link led to, when that is not a regular file.
enum class NotRegularDetail { None, NothingThere, StreamInFile };

struct SaveFailure {
    SaveFailureKind kind = SaveFailureKind::NotWritten;
    std::string file;    // as given
    std::string other;   // where it leads, or the backup
    std::string marker;  // for InterruptedRewrite
    int systemError = 0;
    int secondError = 0;  // putting the previous text back, for NotWrittenNorPutBack
    bool existed = true;  // a file was there before the save
    NotRegularDetail detail = NotRegularDetail::None;
};

// A rewrite in place of a file that was cut short: the file may be torn.
struct InterruptedRewrite {
    std::string marker;  // the marker that says so, to be removed once the file is put right
    std::string backup;  // the file that holds the previous text
};

// A save that failed; Failure() tells why.
class SaveError : public FileError {
public:
    explicit SaveError(SaveFailure failure);
    const SaveFailure& Failure() const { return failure_; }

private:
    SaveFailure failure_;
};

// A save of several files together (all or none) failed in FileName, and
// every file is as it was unless the line says otherwise. What() is the
// line every front end shows.
class FilesSaveError : public FileError {
public:
    FilesSaveError(std::string fileName, const std::string& line) : FileError(line), fileName_(std::move(fileName)) {}
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
};

// The file was changed on disk by another program since it was read.
class FileChangedError : public SaveError {
public:
    using SaveError::SaveError;
};
