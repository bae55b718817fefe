/*
 * Streams a regular file through one reused buffer to a callback. The type is checked on the open
 * descriptor, so the file examined is the file read. A failed check skips the read loop and goes
 * straight to the close.
 */
#include "FileChunks.h"

#include "SaveJournal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

ReadStatus ReadFileInChunks(const std::string& fileName, const std::function<bool(std::string_view)>& take,
                            std::size_t chunkSize)
{
    // A save of several files cut short is settled before one of them is read.
    FinishInterruptedSaveOf(fileName);
    // O_NONBLOCK keeps a pipe given as the name from hanging the open.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        return error == ENOENT || error == ENOTDIR ? ReadStatus{ReadFailure::Missing, 0}
                                                   : ReadStatus{ReadFailure::SystemError, error};
    }
    struct stat info {};
    ReadStatus status;
    if (::fstat(fd, &info) != 0)
        status = {ReadFailure::SystemError, errno};
    else if (S_ISDIR(info.st_mode))
        status = {ReadFailure::Folder, 0};
    else if (!S_ISREG(info.st_mode))
        status = {ReadFailure::NotRegularFile, 0};
    std::vector<char> buffer(status.ok() ? chunkSize : 0);
    while (status.ok()) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // A signal that interrupts the read before data arrives is no failure; the read is tried
        // again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            status = {ReadFailure::SystemError, errno};
        // End of file (0 bytes) and a callback that returns false both leave the status ok, so the
        // caller must remember for itself whether it stopped early.
        if (got <= 0 || !take(std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            break;
    }
    ::close(fd);
    return status;
}
