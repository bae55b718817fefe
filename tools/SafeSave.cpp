#include "SafeSave.h"

#include "FileDiskTools.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& name)
{
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0;
}

// A link is not followed: a link in the backup's place is replaced itself.
bool IsFolder(const std::string& name)
{
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

FileError BackupError(const std::string& backup, const std::string& why)
{
    return FileError("Save: can not keep the previous file as \"" + backup + "\" (" + why
                     + "); the file was not changed.");
}

// Moves From to To; true when it worked.
bool Move(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// An older backup set aside while the save runs, so that a failed save can
// put back every version it touched.
class SetAside {
public:
    explicit SetAside(const std::string& backup) : backup_(backup)
    {
        if (!Exists(backup_))
            return;
        if (IsFolder(backup_))
            throw BackupError(backup_, "a folder has that name");
        aside_ = backup_ + ".saving-" + std::to_string(::getpid());
        if (!Move(backup_, aside_))
            throw BackupError(backup_, std::strerror(errno));
    }
    ~SetAside()
    {
        if (aside_.empty())
            return;
        if (keep_)
            std::remove(aside_.c_str());
        else
            Move(aside_, backup_);
    }
    SetAside(const SetAside&) = delete;
    SetAside& operator=(const SetAside&) = delete;

    // The save went through: the older backup is no longer needed.
    void Commit() { keep_ = true; }

private:
    std::string backup_;
    std::string aside_;
    bool keep_ = false;
};

// The saved file is new, but it must be no more open to others than the
// file it replaces: its permissions, made writable by the owner.
mode_t PermissionsFor(const std::string& previous)
{
    struct stat info {};
    if (::stat(previous.c_str(), &info) != 0)
        return 0600;
    return (info.st_mode & 0777) | S_IWUSR;
}

// Creates the file with Mode before any byte is in it; a failure here shows
// in the write that follows.
void CreateEmpty(const std::string& fileName, mode_t mode)
{
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return;
    ::fchmod(fd, mode);  // the umask may have taken bits away
    ::close(fd);
}

} // namespace

std::string BackupName(const std::string& fileName)
{
    return fileName + ".bak.qel";
}

SaveLock::SaveLock(const std::string&) {}
SaveLock::~SaveLock() = default;

FileStamp SaveWithBackup(std::string_view text, const std::string& fileName, const std::optional<FileStamp>& expected)
{
    if (expected && StampOf(fileName) != expected)
        throw FileChangedError("Save: \"" + fileName + "\" has changed on disk since it was read; nothing was written.");
    if (Exists(fileName) && !IsRegularFile(fileName))
        throw FileError("Save: \"" + fileName + "\" is not a regular file; nothing was written.");

    if (!IsRegularFile(fileName)) {
        try {
            WriteStrToFile(text, fileName);
        } catch (const FileError&) {
            std::remove(fileName.c_str());  // nothing was there before: leave nothing half-written
            throw;
        }
        return StampOf(fileName).value_or(FileStamp{});
    }

    const std::string backup = BackupName(fileName);
    const mode_t mode = PermissionsFor(fileName);
    SetAside older(backup);
    if (!Move(fileName, backup))
        throw BackupError(backup, std::strerror(errno));
    try {
        CreateEmpty(fileName, mode);
        WriteStrToFile(text, fileName);
    } catch (const FileError&) {
        Move(backup, fileName);
        throw;
    }
    older.Commit();
    return StampOf(fileName).value_or(FileStamp{});
}
