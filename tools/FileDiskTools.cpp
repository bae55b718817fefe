#include "FileDiskTools.h"

#include "MemoryHints.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t PermissionBits = 07777;

// Closes the descriptor on every path out of a function.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() { if (fd_ >= 0) ::close(fd_); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }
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

bool ReadToEnd(int fd, std::string& text, long long maxLen, off_t sizeHint)
{
    constexpr std::size_t Chunk = 1 << 20;
    // One byte more than the file holds, so the read that finds the end
    // needs no second, larger buffer.
    std::size_t want = sizeHint > 0 ? static_cast<std::size_t>(sizeHint) + 1 : Chunk;
    if (maxLen != NoLengthLimit)
        want = std::min(want, static_cast<std::size_t>(maxLen));
    try {
        // Grows past the size the file had at open, should it grow meanwhile.
        std::size_t used = 0;
        for (;;) {
            if (maxLen != NoLengthLimit && used >= static_cast<std::size_t>(maxLen))
                break;
            if (text.size() < used + 1) {
                text.reserve(std::max(used + std::max(Chunk, used / 2), want));
                PreferHugePages(text.data(), text.capacity());
                text.resize(text.capacity());
            }
            std::size_t room = text.size() - used;
            if (maxLen != NoLengthLimit)
                room = std::min(room, static_cast<std::size_t>(maxLen) - used);
            ssize_t got = ReadRetrying(fd, text.data() + used, room);
            if (got < 0) {
                text.resize(used);
                return false;
            }
            if (got == 0)
                break;
            used += static_cast<std::size_t>(got);
        }
        text.resize(used);
        return true;
    } catch (const std::exception&) {
        return false;  // no room for the file: as unreadable as a failed read
    }
}

} // namespace

bool IsRegularFile(const std::string& fileName)
{
    struct stat info {};
    return ::stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReadFileToStr(const std::string& fileName, std::string& text, long long maxLen, bool fromEnd)
{
    text.clear();
    if (maxLen <= 0)
        return true;
    // O_NONBLOCK keeps a pipe given as the name from hanging the open.
    FileHandle file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0)
        return false;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (fromEnd && maxLen != NoLengthLimit && info.st_size > maxLen) {
        if (::lseek(file.get(), info.st_size - maxLen, SEEK_SET) < 0)
            return false;
    }
    return ReadToEnd(file.get(), text, maxLen, info.st_size);
}

int ResetFileAttr(const std::string& fileName)
{
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return NoFileAttr;
    const mode_t old = info.st_mode & PermissionBits;
    if ((old & S_IWUSR) == 0 && ::chmod(fileName.c_str(), old | S_IWUSR) != 0)
        throw FileError("ResetFileAttr: Can not write file!");
    return static_cast<int>(old);
}

bool WriteStrToFile(std::string_view text, const std::string& fileName)
{
    const int old = ResetFileAttr(fileName);
    FileHandle file(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    // fsync makes a full disk show here rather than after the file was
    // reported saved.
    bool ok = file.get() >= 0 && WriteAll(file.get(), text) && ::fsync(file.get()) == 0;
    ok = file.get() >= 0 && file.close() && ok;
    if (old != NoFileAttr)
        ::chmod(fileName.c_str(), static_cast<mode_t>(old));
    if (!ok)
        throw FileError("Writing file error!");
    return true;
}
