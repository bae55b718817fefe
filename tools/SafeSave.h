// Saving a text over a file while keeping the file's previous version under
// its backup name. Used by every command that writes a form file.
#pragma once

#include "FileDiskTools.h"

#include <optional>
#include <string>
#include <string_view>

// The file's whole name followed by ".bak.qel".
std::string BackupName(const std::string& fileName);

// The file was changed on disk by another program since it was read.
class FileChangedError : public FileError {
public:
    using FileError::FileError;
};

// An exclusive lock on the file a save is about to write, held from before
// the file is read until it is saved, so that two saves of one file never
// interleave. Waits for a lock another process holds.
class SaveLock {
public:
    explicit SaveLock(const std::string& fileName);
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

private:
    int fd_ = -1;
};

// Saves Text as FileName and keeps an existing FileName as its backup,
// replacing an older backup. When Expected is given and the file on disk is
// no longer that one, nothing is written and FileChangedError is thrown.
// Throws FileError, and leaves every file as it was, on any failure.
// Returns the stamp of the saved file.
FileStamp SaveWithBackup(std::string_view text, const std::string& fileName,
                         const std::optional<FileStamp>& expected = std::nullopt);
