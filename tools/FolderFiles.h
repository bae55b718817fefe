// The file-system calls of a safe save, each behind one small function so
// that another system's calls can take their place. Entries are named within
// one folder reached through the folder's handle: a folder renamed while a
// save runs can not send one of its steps elsewhere. No call here follows a
// symbolic link in the last part of a name.
// Every function returns 0 or the system's error number. On Windows that is
// the errno value that says the Windows error, or, for an error no errno
// value says well (a file held by another program), WindowsErrorBase plus
// Windows's own code; ErrorText gives the words for either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An open file or folder, closed when the object goes. On Windows a folder
// also keeps its full name, as entries in it are named through that: the
// folder's open handle keeps it from being renamed or removed meanwhile.
class Handle {
public:
#ifdef _WIN32
    using Native = void*;  // a HANDLE
#else
    using Native = int;  // a file descriptor
#endif
    Handle() = default;
    explicit Handle(Native fd) : fd_(fd) {}
#ifdef _WIN32
    Handle(Native handle, std::wstring folderName) : fd_(handle), folderName_(std::move(folderName)) {}
    // The folder's full name, for a folder's handle; empty for a file's.
    const std::wstring& folderName() const { return folderName_; }
#endif
    ~Handle();
    Handle(Handle&& other) noexcept : fd_(other.fd_)
    {
        other.fd_ = None;
#ifdef _WIN32
        folderName_.swap(other.folderName_);
#endif
    }
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const { return fd_ != None; }
    Native get() const { return fd_; }
    // Closes now and reports what closing said (a late write error shows here).
    int Close();

private:
#ifdef _WIN32
    static constexpr Native None = nullptr;
#else
    static constexpr Native None = -1;
#endif
    Native fd_ = None;
#ifdef _WIN32
    std::wstring folderName_;
#endif
};

// What an entry is, as a save needs to know it. On Windows, device is the
// volume's serial number and inode the file's number on it; there are no
// permission bits, owner or group there (permissions is 0666, owner and
// group 0): attributes take their place (see RenameEntry).
struct EntryInfo {
    enum class Kind { RegularFile, Folder, Link, Other };
    static constexpr unsigned Sticky = 01000;
    static constexpr unsigned OthersWrite = 0002;
    Kind kind = Kind::Other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::uint64_t links = 0;
    unsigned permissions = 0;  // the 07777 bits
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::int64_t accessedSec = 0, accessedNs = 0;
    std::int64_t modifiedSec = 0, modifiedNs = 0;

    bool SameObject(const EntryInfo& o) const { return device == o.device && inode == o.inode; }
};

// The system's words for an error number.
std::string ErrorText(int error);

// Names, outside any folder handle: what a name is, without following a
// last link, and where a link points.
int PathInfo(const std::string& path, EntryInfo& info);
// The same, links followed to the end.
int FollowedPathInfo(const std::string& path, EntryInfo& info);
// The user this process acts as, as file owners are numbered.
std::uint32_t CurrentUser();
int ReadLinkTarget(const std::string& path, std::string& target);
// True when an entry's name names a part of another file rather than a
// file: on Windows "Form1.dfm:name" is a stream inside Form1.dfm.
bool NamesAStream(const std::string& entry);

int OpenFolder(const std::string& path, Handle& folder);
// Read only, never blocking on a pipe, never through a link (ELOOP). On
// Windows it also asks for the right to remove the file, as replacing it
// will: a file another program holds without sharing that is refused here,
// before anything is made.
int OpenEntry(const Handle& folder, const std::string& name, Handle& file);
// Write only, without truncating, never through a link. On Windows a
// read-only, hidden or system file is made writable (archive only) first.
int OpenEntryForWriting(const Handle& folder, const std::string& name, Handle& file);
// Creates a new entry for reading and writing; EEXIST when the name is
// taken, by anything, a link included.
int CreateEntry(const Handle& folder, const std::string& name, unsigned permissions, Handle& file);
int EntryInfoAt(const Handle& folder, const std::string& name, EntryInfo& info);
int InfoOf(const Handle& file, EntryInfo& info);
// Every name in the folder but "." and "..".
int NamesIn(const Handle& folder, std::vector<std::string>& names);

// A second name for the same file; EEXIST when To is taken.
int LinkEntry(const Handle& folder, const std::string& from, const std::string& to);
// Moves From to To, replacing what To names (a link there is replaced itself).
// On Windows (MoveFileExW, written through): a read-only, hidden or system
// file at To is made writable (archive only) before it is replaced, and
// given its attributes back should the move fail.
int RenameEntry(const Handle& folder, const std::string& from, const std::string& to);
// Moves From to To; EEXIST when To is taken.
int RenameEntryNoReplace(const Handle& folder, const std::string& from, const std::string& to);
int RemoveEntry(const Handle& folder, const std::string& name);

int WriteAt(const Handle& file, std::string_view bytes, std::uint64_t offset);
// Got receives how many bytes were read; 0 at the end.
int ReadAt(const Handle& file, char* buffer, std::size_t size, std::uint64_t offset, std::size_t& got);
int Truncate(const Handle& file, std::uint64_t size);
// Makes written bytes, and for a folder its entries, survive a power cut.
// On Windows a folder needs nothing (every move is written through), and a
// file's last-write time is fixed as it is now, so that closing the handle
// later does not move it from the stamp a save reports.
int Sync(const Handle& file);

int SetOwner(const Handle& file, std::uint32_t owner, std::uint32_t group);
int SetPermissions(const Handle& file, unsigned permissions);
int SetTimes(const Handle& file, const EntryInfo& times);
// Makes To's extended attributes (an access control list among them) those
// of From: copies every one of From's and removes To's others. Failed
// receives the name of an attribute that could not be copied or removed.
int CopyExtendedAttributes(const Handle& from, const Handle& to, std::string& failed);
// True when the file is marked immutable or append-only.
bool RefusesChanges(const Handle& file);

// A second handle on the same open file, not passed on to programs started.
int Duplicate(const Handle& file, Handle& copy);
// What a save's lock on an open file or folder is taken through, a handle
// that lives on when the file is closed. Windows replaces no file that is
// open, so there the lock can not be one on the file, which a waiting save
// would hold open: it is a mutex named after the file's volume and number.
// Elsewhere it is a second handle on the file.
int LockHandleOf(const Handle& file, Handle& lock);
// An exclusive lock through a handle of LockHandleOf, waiting for any other
// holder. On Windows the mutex is released by the thread that took it.
int LockExclusive(const Handle& file);
int Unlock(const Handle& file);
