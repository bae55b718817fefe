/*
 * Makes a path refuse changes, or a disk run full, for as long as an object lives. Each
 * constructor leaves its reason in failure_ when no means works, and each destructor undoes only
 * what was recorded as done. Root gets the immutable flag first and a read-only bind mount second;
 * other users get permission bits, on folders only. Both kinds of mount need the private namespace
 * that PrivateMounts enters, so it has to succeed before they are made.
 */
#include "FaultMakers.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SetImmutable(const std::string& path, bool on, std::string& why)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // FS_IOC_SETFLAGS replaces the whole set of flags, so the present ones are read first and only
    // the immutable bit changes.
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!ok)
        why = std::strerror(errno);
    ::close(fd);
    return ok;
}

// Mounts made later stay inside this process; done once per process.
bool PrivateMounts(std::string& why)
{
    // -1 until tried, then 0 or 1: a failed try is not repeated, and later callers get the reason
    // kept in failure.
    static int entered = -1;
    static std::string failure;
    if (entered < 0) {
        // A new namespace keeps shared mounts shared, so without MS_PRIVATE on the whole tree
        // later mounts would still spread outside.
        entered = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!entered)
            failure = std::string("no mount namespace: ") + std::strerror(errno);
    }
    why = failure;
    return entered;
}

} // namespace

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

Locked::Locked(std::string path) : path_(std::move(path))
{
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        failure_ = "nothing to lock at " + path_;
        return;
    }
    if (!RunningAsRoot()) {
        if (!S_ISDIR(info.st_mode)) {
            failure_ = "only root can lock a file against renaming";
            return;
        }
        // Drops the file type and keeps the bits chmod takes, for the destructor to put back.
        oldMode_ = info.st_mode & 07777;
        ::chmod(path_.c_str(), 0555);
        how_ = How::Permissions;
        return;
    }
    std::string immutableWhy;
    if (SetImmutable(path_, true, immutableWhy)) {
        how_ = How::Immutable;
        return;
    }
    std::string mountWhy;
    // A file or folder bound onto itself read-only can be neither written
    // nor renamed.
    if (PrivateMounts(mountWhy)) {
        if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) == 0) {
            // The first bind call does not apply MS_RDONLY; it takes a remount of the bind to make
            // it read-only.
            if (::mount(nullptr, path_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0) {
                how_ = How::ReadOnlyMount;
                return;
            }
            ::umount2(path_.c_str(), MNT_DETACH);
        }
        mountWhy = std::strerror(errno);
    }
    failure_ = "can not lock " + path_ + ": immutable flag: " + immutableWhy
               + (mountWhy.empty() ? "" : "; read-only mount: " + mountWhy);
}

Locked::~Locked()
{
    std::string ignored;
    switch (how_) {
    case How::Permissions:
        ::chmod(path_.c_str(), oldMode_);
        break;
    case How::Immutable:
        SetImmutable(path_, false, ignored);
        break;
    case How::ReadOnlyMount:
        ::umount2(path_.c_str(), MNT_DETACH);
        break;
    case How::None:
        break;
    }
}

SmallDisk::SmallDisk(std::string path, std::size_t bytes) : path_(std::move(path))
{
    if (!RunningAsRoot()) {
        failure_ = "mounting a small disk needs root";
        return;
    }
    if (!PrivateMounts(failure_))
        return;
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tessel-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        failure_ = std::string("can not mount a tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk()
{
    if (mounted_)
        ::umount2(path_.c_str(), MNT_DETACH);
}

void SmallDisk::FillUp() const
{
    const int fd = ::open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // Single bytes take what is left once a whole block no longer fits.
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}
