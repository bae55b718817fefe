/*
 * Reads and writes whole files through POSIX descriptors. Reads share one path: open, check on the
 * descriptor that it is a regular file, then read to the end or to a limit. The plain write first
 * makes an existing file writable, then truncates and fills it, and puts the old permissions back
 * last. Read failures come back as values, while write failures are thrown.
 */
#include "FileDiskTools.h"

#include "ReadAllOf.h"
#include "SaveJournal.h"

#include <algorithm>
#include <utility>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes in the set-user-ID, set-group-ID and sticky bits as well as read, write and execute, but
// not the file type that st_mode also holds.
constexpr mode_t PermissionBits = 07777;

// Closes the descriptor on every path out of a function.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() { if (fd_ >= 0) ::close(fd_); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    // Swapping hands the old descriptor to the temporary on the right, whose destructor closes it.
    FileHandle& operator=(FileHandle&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    // Forgets the descriptor before closing it, so the destructor can not close the same number
    // again. Unlike the destructor, it reports a failed close. The handle must be open.
    bool close()
    {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

ssize_t ReadRetrying(int fd, char* buffer, std::size_t size)
{
    ssize_t got;
    do
        got = ::read(fd, buffer, size);
    while (got < 0 && errno == EINTR);
    return got;
}

// One write may take only part of the text: if 4 of 10 bytes go out, the next round offers the
// other 6. A result of 0 counts as failure, so the loop can not spin without progress.
bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t put = ::write(fd, text.data(), text.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

ReadStatus Failed(ReadFailure failure, int systemError = 0)
{
    return ReadStatus{failure, systemError};
}

ReadStatus ReadToEnd(int fd, std::string& text, long long maxLen, off_t sizeHint)
{
    const auto read = [fd](char* buffer, std::size_t size, int& error) -> long long {
        const ssize_t got = ReadRetrying(fd, buffer, size);
        if (got < 0)
            error = errno;
        return got;
    };
    return ReadAllOf(read, text, maxLen, sizeHint > 0 ? static_cast<std::uint64_t>(sizeHint) : 0);
}

FileStamp StampFromStat(const struct stat& info)
{
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    // Widened to 64 bits before the multiplication; 5 s and 20 ns give 5000000020.
    stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

// Opens a regular file for reading; Info receives what it is.
ReadStatus OpenForReading(const std::string& fileName, FileHandle& file, struct stat& info)
{
    // O_NONBLOCK keeps a pipe given as the name from hanging the open.
    file = FileHandle(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        // Copied at once, because a later call may overwrite errno.
        const int error = errno;
        return error == ENOENT || error == ENOTDIR ? Failed(ReadFailure::Missing) : Failed(ReadFailure::SystemError, error);
    }
    if (::fstat(file.get(), &info) != 0)
        return Failed(ReadFailure::SystemError, errno);
    if (S_ISDIR(info.st_mode))
        return Failed(ReadFailure::Folder);
    if (!S_ISREG(info.st_mode))
        return Failed(ReadFailure::NotRegularFile);
    return {};
}

} // namespace

bool IsRegularFile(const std::string& fileName)
{
    struct stat info {};
    return ::stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}

bool ReadFileToStr(const std::string& fileName, std::string& text, long long maxLen, bool fromEnd)
{
    text.clear();
    // Nothing was asked for, so this succeeds without looking at the file, even when there is
    // none.
    if (maxLen <= 0)
        return true;
    FileHandle file(-1);
    struct stat info {};
    if (!OpenForReading(fileName, file, info).ok())
        return false;
    // With 100 bytes and a limit of 30, reading starts at offset 70. A file within the limit is
    // read from its start.
    if (fromEnd && maxLen != NoLengthLimit && info.st_size > maxLen) {
        if (::lseek(file.get(), info.st_size - maxLen, SEEK_SET) < 0)
            return false;
    }
    return ReadToEnd(file.get(), text, maxLen, info.st_size).ok();
}

ReadStatus ReadWholeFile(const std::string& fileName, std::string& text, FileStamp* stamp)
{
    text.clear();
    // A save of several files cut short is settled before one of them is read.
    FinishInterruptedSaveOf(fileName);
    FileHandle file(-1);
    struct stat info {};
    ReadStatus status = OpenForReading(fileName, file, info);
    if (status.ok())
        status = ReadToEnd(file.get(), text, NoLengthLimit, info.st_size);
    if (!status.ok()) {
        text = std::string();
        return status;
    }
    // The stamp comes from the fstat made before the first byte was read. After a failure the
    // caller's stamp is left as it was.
    if (stamp)
        *stamp = StampFromStat(info);
    return status;
}

std::optional<FileStamp> StampOf(const std::string& fileName)
{
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return StampFromStat(info);
}

int ResetFileAttr(const std::string& fileName)
{
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return NoFileAttr;
    const mode_t old = info.st_mode & PermissionBits;
    // Only a file its owner can not write is changed: 0444 becomes 0644, and 0444 is returned for
    // the caller to restore.
    if ((old & S_IWUSR) == 0 && ::chmod(fileName.c_str(), old | S_IWUSR) != 0)
        throw FileError("ResetFileAttr: Can not write file!");
    return static_cast<int>(old);
}

bool WriteStrToFile(std::string_view text, const std::string& fileName)
{
    // Must come before the open, which a read-only file could refuse.
    const int old = ResetFileAttr(fileName);
    FileHandle file(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    // fsync makes a full disk show here rather than after the file was
    // reported saved.
    bool ok = file.get() >= 0 && WriteAll(file.get(), text) && ::fsync(file.get()) == 0;
    // The close comes before "ok" in the condition so that it also runs after a failed write, and
    // its own failure counts too.
    ok = file.get() >= 0 && file.close() && ok;
    // Done before the throw below, so an existing file gets its permissions back even when the
    // write failed.
    if (old != NoFileAttr)
        ::chmod(fileName.c_str(), static_cast<mode_t>(old));
    if (!ok)
        throw FileError("Writing file error!");
    return true;
}

void RaiseOpenFileLimit()
{
    rlimit limit {};
    // Only the soft limit is raised. If either call fails, the process carries on with the limit
    // it had.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::uint64_t PhysicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
}
