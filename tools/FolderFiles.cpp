/*
 * Carries out the file steps of a save on Linux through open descriptors, turning each system
 * call's outcome into 0 or an errno value. A folder is opened first, and its descriptor then
 * anchors the calls that open, list, link, rename or remove entries by name. The entry openers
 * share one helper that refuses links and retries interrupted calls, and their results land in a
 * Handle, which owns the descriptor from then on. Reading, writing, metadata copying and locking
 * work on those handles rather than on names, so they stay with the file that was opened even if
 * its name moves.
 */
#include "FolderFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Wrap the system call itself in this: errno is only good until the next call that may change it.
int Result(int returned)
{
    return returned < 0 ? errno : 0;
}

// A link shows as Link only when the stat came from a call that does not follow it. The mask drops
// the type bits: a mode of 0100644 leaves 0644.
EntryInfo InfoFromStat(const struct stat& st)
{
    EntryInfo info;
    info.kind = S_ISREG(st.st_mode)   ? EntryInfo::Kind::RegularFile
                : S_ISDIR(st.st_mode) ? EntryInfo::Kind::Folder
                : S_ISLNK(st.st_mode) ? EntryInfo::Kind::Link
                                      : EntryInfo::Kind::Other;
    info.device = static_cast<std::uint64_t>(st.st_dev);
    info.inode = static_cast<std::uint64_t>(st.st_ino);
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.links = static_cast<std::uint64_t>(st.st_nlink);
    info.permissions = st.st_mode & 07777;
    info.owner = st.st_uid;
    info.group = st.st_gid;
    info.accessedSec = st.st_atim.tv_sec;
    info.accessedNs = st.st_atim.tv_nsec;
    info.modifiedSec = st.st_mtim.tv_sec;
    info.modifiedNs = st.st_mtim.tv_nsec;
    return info;
}

// The added flags make a link in the last part fail with ELOOP and keep the descriptor from
// programs started later. The caller's handle changes only on success.
int OpenAt(const Handle& folder, const std::string& name, int flags, mode_t mode, Handle& file)
{
    int fd;
    do
        fd = ::openat(folder.get(), name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    // The assignment swaps, so a descriptor the caller's handle held before is closed with the
    // temporary at the end of this line.
    file = Handle(fd);
    return 0;
}

// The names of a file's extended attributes; the list may change between
// asking for its size and reading it, hence the loop.
int AttributeNames(const Handle& file, std::vector<std::string>& names)
{
    names.clear();
    for (;;) {
        const ssize_t size = ::flistxattr(file.get(), nullptr, 0);
        // A file system without extended attributes counts as a file that has none, so copying
        // from or to it can still go on.
        if (size < 0)
            return errno == ENOTSUP ? 0 : errno;
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::flistxattr(file.get(), list.data(), list.size());
        // The list grew after its size was asked, so ask again.
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return errno;
        list.resize(static_cast<std::size_t>(got));
        // The names stand one after another, each ended by a zero byte. "user.a" and "user.b" fill
        // 14 bytes: at goes from 0 to 7 to 14, where the loop ends.
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t end = list.find('\0', at);
            names.push_back(list.substr(at, end - at));
            at = end == std::string::npos ? list.size() : end + 1;
        }
        return 0;
    }
}

// A value may hold zero bytes, so its length comes from the call and not from a terminator. As
// with the names, a value that grew between the two calls is asked for again.
int AttributeValue(const Handle& file, const std::string& name, std::string& value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(file.get(), name.c_str(), nullptr, 0);
        if (size < 0)
            return errno;
        value.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(file.get(), name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return errno;
        value.resize(static_cast<std::size_t>(got));
        return 0;
    }
}

} // namespace

Handle::~Handle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// The descriptor held before passes to the other object and is closed when that one goes, not
// here.
Handle& Handle::operator=(Handle&& other) noexcept
{
    std::swap(fd_, other.fd_);
    return *this;
}

// The member is cleared before closing, so the destructor can not close the same number again
// after the system has given it to another file. A second Close returns 0. An interrupted close is
// not repeated, as Linux has let go of the descriptor by then.
int Handle::Close()
{
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 ? 0 : Result(::close(fd));
}

std::string ErrorText(int error)
{
    return std::strerror(error);
}

int PathInfo(const std::string& path, EntryInfo& info)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno;
    info = InfoFromStat(st);
    return 0;
}

int FollowedPathInfo(const std::string& path, EntryInfo& info)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    info = InfoFromStat(st);
    return 0;
}

std::uint32_t CurrentUser()
{
    return ::geteuid();
}

// readlink adds no terminator and cuts a long target without saying so. A completely filled buffer
// is therefore taken as cut: a target of exactly 256 bytes is read again with 512.
int ReadLinkTarget(const std::string& path, std::string& target)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t got = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (got < 0)
            return errno;
        if (static_cast<std::size_t>(got) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(got));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// A colon is an ordinary character in a Linux file name, so no name is turned away.
bool NamesAStream(const std::string&)
{
    return false;
}

// O_DIRECTORY makes the open fail with ENOTDIR on anything but a folder, so no later check is
// needed.
int OpenFolder(const std::string& path, Handle& folder)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    folder = Handle(fd);
    return 0;
}

// O_NONBLOCK lets a pipe open at once instead of waiting for a writer; the caller can then see
// from InfoOf that it is no regular file.
int OpenEntry(const Handle& folder, const std::string& name, Handle& file)
{
    return OpenAt(folder, name, O_RDONLY | O_NONBLOCK, 0, file);
}

// With O_NONBLOCK, a pipe that nobody reads fails with ENXIO instead of holding the save up. Old
// content past the new end stays until Truncate is called.
int OpenEntryForWriting(const Handle& folder, const std::string& name, Handle& file)
{
    return OpenAt(folder, name, O_WRONLY | O_NONBLOCK, 0, file);
}

// The process's umask takes bits away from the permissions given here, so exact bits need
// SetPermissions afterwards.
int CreateEntry(const Handle& folder, const std::string& name, unsigned permissions, Handle& file)
{
    return OpenAt(folder, name, O_RDWR | O_CREAT | O_EXCL, static_cast<mode_t>(permissions), file);
}

int EntryInfoAt(const Handle& folder, const std::string& name, EntryInfo& info)
{
    struct stat st {};
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    info = InfoFromStat(st);
    return 0;
}

// Asks the open file rather than its name, so comparing this with EntryInfoAt through SameObject
// shows whether the name still leads to the file that was opened.
int InfoOf(const Handle& file, EntryInfo& info)
{
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        return errno;
    info = InfoFromStat(st);
    return 0;
}

int NamesIn(const Handle& folder, std::vector<std::string>& names)
{
    names.clear();
    // The listing gets a handle of its own: it reads from the folder's start.
    const int fd = ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // On success the directory stream owns the descriptor and closedir closes it; only when this
    // fails must it be closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // has to be zero beforehand. After an error the names read so far remain in the list.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // Taken before closedir, which may change errno.
    const int error = errno;
    ::closedir(dir);
    return error;
}

// With flags of 0 a link is not followed: the second name is given to the link itself.
int LinkEntry(const Handle& folder, const std::string& from, const std::string& to)
{
    return Result(::linkat(folder.get(), from.c_str(), folder.get(), to.c_str(), 0));
}

int RenameEntry(const Handle& folder, const std::string& from, const std::string& to)
{
    return Result(::renameat(folder.get(), from.c_str(), folder.get(), to.c_str()));
}

int RenameEntryNoReplace(const Handle& folder, const std::string& from, const std::string& to)
{
    // EINVAL is the answer of a file system that does not know the flag, ENOSYS that of a kernel
    // without the call. Any other result is final, success and EEXIST included.
    const int error = Result(::renameat2(folder.get(), from.c_str(), folder.get(), to.c_str(), RENAME_NOREPLACE));
    if (error != EINVAL && error != ENOSYS)
        return error;
    // A file system that can not promise it: a second name, then the first
    // one dropped, is just as safe.
    const int linked = LinkEntry(folder, from, to);
    // linkat fails with EEXIST by itself when the new name is taken, so nothing is replaced.
    // Should the removal fail, the file is left under both names and the error is returned.
    if (linked == 0)
        return RemoveEntry(folder, from);
    // These errors say that hard links can not be made here; others, such as EEXIST, are the
    // answer to the move itself.
    if (linked != EPERM && linked != ENOTSUP && linked != ENOSYS)
        return linked;
    // Neither: look, then move; the moment between is all that is left open.
    EntryInfo taken;
    // ENOENT is the answer wanted, as the name is free. A successful look means it is taken, and
    // any other error stops the move.
    const int looked = EntryInfoAt(folder, to, taken);
    if (looked != ENOENT)
        return looked == 0 ? EEXIST : looked;
    return RenameEntry(folder, from, to);
}

int RemoveEntry(const Handle& folder, const std::string& name)
{
    return Result(::unlinkat(folder.get(), name.c_str(), 0));
}

// pwrite leaves the file position alone and may write less than asked, so view and offset advance
// together. 3 GiB takes at least three rounds, the first at the offset given. After an error, part
// of the bytes may already be in the file.
int WriteAt(const Handle& file, std::string_view bytes, std::uint64_t offset)
{
    while (!bytes.empty()) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size(), std::size_t(1) << 30);
        const ssize_t put = ::pwrite(file.get(), bytes.data(), chunk, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        // Without this a write that makes no progress would loop for ever.
        if (put == 0)
            return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(put));
        offset += static_cast<std::uint64_t>(put);
    }
    return 0;
}

// Makes one read, which may bring fewer bytes than asked before the end is reached, so a caller
// has to go on until got is 0. On an error got is not set.
int ReadAt(const Handle& file, char* buffer, std::size_t size, std::uint64_t offset, std::size_t& got)
{
    ssize_t read;
    do
        read = ::pread(file.get(), buffer, size, static_cast<off_t>(offset));
    while (read < 0 && errno == EINTR);
    if (read < 0)
        return errno;
    got = static_cast<std::size_t>(read);
    return 0;
}

int Truncate(const Handle& file, std::uint64_t size)
{
    return Result(::ftruncate(file.get(), static_cast<off_t>(size)));
}

int Sync(const Handle& file)
{
    return Result(::fsync(file.get()));
}

// Changing the owner can clear the set-user-ID and set-group-ID bits, so SetPermissions belongs
// after this call.
int SetOwner(const Handle& file, std::uint32_t owner, std::uint32_t group)
{
    return Result(::fchown(file.get(), owner, group));
}

int SetPermissions(const Handle& file, unsigned permissions)
{
    return Result(::fchmod(file.get(), static_cast<mode_t>(permissions)));
}

// futimens expects the access time first and the modification time second. A later write moves the
// modification time again, so this comes after the last one.
int SetTimes(const Handle& file, const EntryInfo& times)
{
    const struct timespec both[2] = {{static_cast<time_t>(times.accessedSec), static_cast<long>(times.accessedNs)},
                                     {static_cast<time_t>(times.modifiedSec), static_cast<long>(times.modifiedNs)}};
    return Result(::futimens(file.get(), both));
}

// Both lists are read before anything changes. With a and b on From, and b and c on To, a is set,
// b is set only if its value differs, and c is removed.
int CopyExtendedAttributes(const Handle& from, const Handle& to, std::string& failed)
{
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (const int error = AttributeNames(from, wanted))
        return error;
    if (const int error = AttributeNames(to, present))
        return error;
    std::string value;
    std::string current;
    for (const std::string& name : wanted) {
        // Named before the attempt, so that an early return leaves the culprit's name behind; it
        // is cleared once all is done.
        failed = name;
        if (const int error = AttributeValue(from, name, value))
            return error;
        // A label the system gave the new file already may not be settable
        // by this process, and needs no setting.
        if (AttributeValue(to, name, current) == 0 && current == value)
            continue;
        if (::fsetxattr(to.get(), name.c_str(), value.data(), value.size(), 0) != 0)
            return errno;
    }
    for (const std::string& name : present) {
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end())
            continue;
        failed = name;
        // ENODATA means the attribute has gone already, which is the state wanted.
        if (::fremovexattr(to.get(), name.c_str()) != 0 && errno != ENODATA)
            return errno;
    }
    failed.clear();
    return 0;
}

// A file system that has no such flags fails the call, and the file then counts as changeable.
bool RefusesChanges(const Handle& file)
{
    int flags = 0;
    if (::ioctl(file.get(), FS_IOC_GETFLAGS, &flags) != 0)
        return false;
    return (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

int Duplicate(const Handle& file, Handle& copy)
{
    const int fd = ::fcntl(file.get(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    copy = Handle(fd);
    return 0;
}

// A flock lock belongs to the open file, which both descriptors share. The copy therefore keeps
// the lock after the original is closed, and the two do not shut each other out.
int LockHandleOf(const Handle& file, Handle& lock)
{
    return Duplicate(file, lock);
}

// Waiting can be broken off by a signal, in which case it starts again; any other failure is
// returned.
int LockExclusive(const Handle& file)
{
    int result;
    do
        result = ::flock(file.get(), LOCK_EX);
    while (result != 0 && errno == EINTR);
    return Result(result);
}

int Unlock(const Handle& file)
{
    return Result(::flock(file.get(), LOCK_UN));
}
