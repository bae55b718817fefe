// The Windows side of FolderFiles.h: the wide-character calls, names carried
// as UTF-8 and converted here.
#include "FolderFiles.h"

#include "WindowsCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Wrap the Windows call itself in this, as the next call may replace the thread's last error.
int Result(BOOL ok)
{
    return ok ? 0 : SaveErrorFrom(::GetLastError());
}

int LastError()
{
    return SaveErrorFrom(::GetLastError());
}

// An entry of a folder, by the folder's full name.
std::wstring At(const Handle& folder, const std::string& name)
{
    std::wstring full = folder.folderName();
    if (!full.empty() && full.back() != L'\\')
        full += L'\\';
    return LongSafe(full + WideFromUtf8(name));
}

EntryInfo InfoFromFacts(const FileFacts& facts)
{
    EntryInfo info;
    info.kind = facts.kind == FileFacts::Kind::RegularFile ? EntryInfo::Kind::RegularFile
                : facts.kind == FileFacts::Kind::Folder    ? EntryInfo::Kind::Folder
                : facts.kind == FileFacts::Kind::Link      ? EntryInfo::Kind::Link
                                                           : EntryInfo::Kind::Other;
    info.device = facts.volume;
    info.inode = facts.index;
    info.size = facts.size;
    info.links = facts.links;
    info.permissions = info.kind == EntryInfo::Kind::Folder ? 0777 : 0666;
    // Splits nanoseconds into seconds and a rest: 1500000000 becomes 1 and 500000000. For a
    // negative time both parts are negative or zero, and SetTimes still adds them back to the same
    // value.
    info.accessedSec = facts.accessedNs / 1000000000;
    info.accessedNs = facts.accessedNs % 1000000000;
    info.modifiedSec = facts.modifiedNs / 1000000000;
    info.modifiedNs = facts.modifiedNs % 1000000000;
    return info;
}

// Flags for opening a name itself: a folder opens too, and a link is
// opened as the link.
constexpr DWORD NotFollowing = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// The flags choose what is described: NotFollowing describes a link itself, while backup semantics
// alone lets Windows follow it. Folders open either way, and info changes only on success.
int InfoOfName(const std::wstring& name, DWORD flags, EntryInfo& info)
{
    // Reading attributes is never refused for another program's sharing.
    const WinHandle file(::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING, flags,
                                       nullptr));
    if (!file.valid())
        return LastError();
    FileFacts facts;
    if (const int error = FactsOf(file.get(), facts))
        return error;
    info = InfoFromFacts(facts);
    return 0;
}

// Opens a name as itself; a symbolic link there is refused with ELOOP.
int OpenNotFollowing(const std::wstring& name, DWORD access, DWORD disposition, Handle& file)
{
    HANDLE handle = ::CreateFileW(name.c_str(), access, ShareAll, nullptr, disposition,
                                  NotFollowing | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return LastError();
    // Owns the handle from here on, so the early returns below close it. The caller's handle is
    // replaced only after the checks.
    Handle opened(handle);
    FileFacts facts;
    if (const int error = FactsOf(handle, facts))
        return error;
    // Opening a link as itself succeeds, so it has to be refused here to give the ELOOP that
    // O_NOFOLLOW gives on Linux.
    if (facts.kind == FileFacts::Kind::Link)
        return ELOOP;
    file = std::move(opened);
    return 0;
}

DWORD AttributesOf(const std::wstring& name)
{
    return ::GetFileAttributesW(name.c_str());
}

// Makes a read-only, hidden or system file writable (archive only) and
// tells what it had; INVALID_FILE_ATTRIBUTES when nothing was changed.
DWORD MakeWritable(const std::wstring& name)
{
    // An unreadable name, a folder and a file with no guarding attribute all count as nothing
    // changed. Callers with an operation still to try then let that operation report the error.
    const DWORD attributes = AttributesOf(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)
        || (attributes & GuardingAttributes) == 0)
        return INVALID_FILE_ATTRIBUTES;
    if (!::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_ARCHIVE))
        return INVALID_FILE_ATTRIBUTES;
    // The file now has the archive attribute alone, so this value is the only record of what it
    // had; a caller that wants it restored must keep it.
    return attributes;
}

// Takes MakeWritable's result as it is: the value for nothing changed is ignored here, so callers
// need no test of their own.
void GiveAttributesBack(const std::wstring& name, DWORD attributes)
{
    if (attributes != INVALID_FILE_ATTRIBUTES)
        ::SetFileAttributesW(name.c_str(), attributes);
}

std::string FolderMutexName(const FileFacts& facts)
{
    // Volume 0x1a2b and index 0x30 end the name in 00001a2b-0000000000000030. Even with sixteen
    // digits for the volume it has 56 characters. Being built from the file's numbers, it is the
    // same whichever path led to the file. The Local prefix limits it to one logon session.
    char name[80];
    std::snprintf(name, sizeof name, "Local\\tessel-save-lock-%08llx-%016llx",
                  static_cast<unsigned long long>(facts.volume), static_cast<unsigned long long>(facts.index));
    return name;
}

} // namespace

// Null is the only empty value known here. CreateFileW reports failure as INVALID_HANDLE_VALUE
// instead, so that must be tested for before a handle is wrapped, as the functions that open do.
Handle::~Handle()
{
    if (fd_)
        ::CloseHandle(fd_);
}

// Handle and folder name are swapped together, as At relies on the name belonging to the open
// folder. What this object held goes to the other one and is closed with it.
Handle& Handle::operator=(Handle&& other) noexcept
{
    std::swap(fd_, other.fd_);
    folderName_.swap(other.folderName_);
    return *this;
}

// Cleared before closing, so the destructor does not close the handle a second time; calling Close
// again returns 0.
int Handle::Close()
{
    HANDLE handle = fd_;
    fd_ = None;
    folderName_.clear();
    return handle ? Result(::CloseHandle(handle)) : 0;
}

// The two kinds of number share one int: below WindowsErrorBase they are errno values, from there
// on Windows codes. WindowsErrorBase plus 32 gives the words for Windows error 32, a sharing
// violation.
std::string ErrorText(int error)
{
    if (error >= WindowsErrorBase)
        return WindowsErrorText(static_cast<DWORD>(error - WindowsErrorBase));
    return std::strerror(error);
}

// An empty path is answered here as lstat would answer it, before any conversion to a full name.
int PathInfo(const std::string& path, EntryInfo& info)
{
    if (path.empty())
        return ENOENT;
    return InfoOfName(SystemName(path), NotFollowing, info);
}

int FollowedPathInfo(const std::string& path, EntryInfo& info)
{
    if (path.empty())
        return ENOENT;
    // Without the reparse point flag CreateFileW goes through links to the file at their end.
    return InfoOfName(SystemName(path), FILE_FLAG_BACKUP_SEMANTICS, info);
}

// Matches the owner of 0 that InfoFromFacts leaves in place, so a comparison of the two finds each
// file to be the user's own.
std::uint32_t CurrentUser()
{
    return 0;
}

// Windows reads a link's target in a form of its own (a reparse point); the
// name of the file the whole chain leads to is what a save needs.
int ReadLinkTarget(const std::string& path, std::string& target)
{
    const WinHandle file(::CreateFileW(SystemName(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid())
        return LastError();
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        // On success the length leaves out the terminator. When the buffer is too small it is the
        // size needed, terminator included: a name of 300 characters answers 301 to the first 260,
        // and the buffer grows to 302 for the next round.
        const DWORD length = ::GetFinalPathNameByHandleW(file.get(), name.data(), static_cast<DWORD>(name.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return LastError();
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(length + 1);
    }
    // Takes off the prefix for long names: \\?\UNC\server\share\f becomes \\server\share\f, and
    // \\?\C:\a becomes C:\a. A drive path that would still have MAX_PATH characters or more
    // without the prefix keeps it, because plain calls may refuse such a name.
    if (name.rfind(L"\\\\?\\UNC\\", 0) == 0)
        name = L"\\\\" + name.substr(8);
    else if (name.rfind(L"\\\\?\\", 0) == 0 && name.size() < MAX_PATH + 4)
        name = name.substr(4);
    target = Utf8FromWide(name);
    return 0;
}

// Expects the name of one entry, not a path: the colon of a drive letter would count as well.
bool NamesAStream(const std::string& entry)
{
    return entry.find(':') != std::string::npos;
}

int OpenFolder(const std::string& path, Handle& folder)
{
    int error = 0;
    // Full now: a later change of the current folder must not move the save.
    std::wstring full = FullName(WideFromUtf8(path.empty() ? std::string(".") : path), error);
    if (error != 0)
        return error;
    // No sharing of deletion: the folder can not be renamed or removed while
    // the save holds it.
    HANDLE handle = ::CreateFileW(LongSafe(full).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return LastError();
    // Keeps the full name with the handle, without LongSafe's form, as At joins the entry on first
    // and converts the whole afterwards.
    Handle opened(handle, std::move(full));
    FileFacts facts;
    if (const int factsError = FactsOf(handle, facts))
        return factsError;
    // Backup semantics opens plain files too, so the kind must be checked to give the ENOTDIR that
    // O_DIRECTORY gives on Linux.
    if (facts.kind != FileFacts::Kind::Folder)
        return ENOTDIR;
    folder = std::move(opened);
    return 0;
}

int OpenEntry(const Handle& folder, const std::string& name, Handle& file)
{
    return OpenNotFollowing(At(folder, name), GENERIC_READ | DELETE, OPEN_EXISTING, file);
}

int OpenEntryForWriting(const Handle& folder, const std::string& name, Handle& file)
{
    const std::wstring entry = At(folder, name);
    // Has to come before the open, as Windows refuses write access to a read-only file. The
    // attributes go back only if the open fails; after a success the file stays archive only.
    const DWORD had = MakeWritable(entry);
    // Reading attributes is asked for besides writing, because generic write access does not
    // include it and the check for a link queries this handle.
    const int error = OpenNotFollowing(entry, GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_EXISTING, file);
    if (error != 0)
        GiveAttributesBack(entry, had);
    return error;
}

int CreateEntry(const Handle& folder, const std::string& name, unsigned, Handle& file)
{
    // CREATE_NEW fails when the name exists in whatever form, so no check for a link has to
    // follow. The permissions are not used.
    HANDLE handle = ::CreateFileW(At(folder, name).c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return LastError();
    file = Handle(handle);
    return 0;
}

int EntryInfoAt(const Handle& folder, const std::string& name, EntryInfo& info)
{
    return InfoOfName(At(folder, name), NotFollowing, info);
}

int InfoOf(const Handle& file, EntryInfo& info)
{
    FileFacts facts;
    if (const int error = FactsOf(file.get(), facts))
        return error;
    info = InfoFromFacts(facts);
    return 0;
}

int NamesIn(const Handle& folder, std::vector<std::string>& names)
{
    names.clear();
    WIN32_FIND_DATAW found {};
    HANDLE search = ::FindFirstFileExW(At(folder, "*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                       nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A drive's root has no "." entry, so an empty one finds nothing at all: that is an empty
        // list, not an error.
        return error == ERROR_FILE_NOT_FOUND ? 0 : SaveErrorFrom(error);
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(Utf8FromWide(name));
    } while (::FindNextFileW(search, &found));
    // FindNextFileW returns false both at the end and on an error. The code that tells them apart
    // is read before FindClose can change it.
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : SaveErrorFrom(error);
}

int LinkEntry(const Handle& folder, const std::string& from, const std::string& to)
{
    const std::wstring source = At(folder, from);
    const std::wstring link = At(folder, to);
    if (::CreateHardLinkW(link.c_str(), source.c_str(), nullptr))
        return 0;
    const DWORD error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED)
        return SaveErrorFrom(error);
    // Some file systems link no read-only file: made writable for the
    // moment, it gets its attributes back (its new name shares them).
    const DWORD had = MakeWritable(source);
    // Nothing guarded the file, so access was denied for another reason and the first error
    // stands.
    if (had == INVALID_FILE_ATTRIBUTES)
        return SaveErrorFrom(error);
    const int linked = Result(::CreateHardLinkW(link.c_str(), source.c_str(), nullptr));
    // Given back whether or not the second attempt worked, since the source stays in place either
    // way.
    GiveAttributesBack(source, had);
    return linked;
}

int RenameEntry(const Handle& folder, const std::string& from, const std::string& to)
{
    const std::wstring source = At(folder, from);
    const std::wstring target = At(folder, to);
    // MoveFileExW does not replace a read-only file. When the target does not exist, nothing is
    // changed and there is nothing to give back.
    const DWORD had = MakeWritable(target);
    const int error = Result(
        ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    // Only after a failure is the old file still under this name. After a success the name belongs
    // to the moved file, which must not receive the attributes of the one it replaced.
    if (error != 0)
        GiveAttributesBack(target, had);
    return error;
}

// Without the flag for replacing, the move itself fails when the target exists, so no look
// beforehand is needed and no gap opens between looking and moving.
int RenameEntryNoReplace(const Handle& folder, const std::string& from, const std::string& to)
{
    return Result(::MoveFileExW(At(folder, from).c_str(), At(folder, to).c_str(), MOVEFILE_WRITE_THROUGH));
}

int RemoveEntry(const Handle& folder, const std::string& name)
{
    const std::wstring entry = At(folder, name);
    // Tried as it is first, so attributes are touched only when access was denied.
    if (::DeleteFileW(entry.c_str()))
        return 0;
    const DWORD error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED)
        return SaveErrorFrom(error);
    const DWORD had = MakeWritable(entry);
    // There was no attribute to clear, so a second attempt would fare no better; the first error
    // is returned.
    if (had == INVALID_FILE_ATTRIBUTES)
        return SaveErrorFrom(error);
    const int removed = Result(::DeleteFileW(entry.c_str()));
    if (removed != 0)
        GiveAttributesBack(entry, had);
    return removed;
}

int WriteAt(const Handle& file, std::string_view bytes, std::uint64_t offset)
{
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), std::size_t(1) << 30));
        // On a handle opened for ordinary, waiting use this structure only carries the position,
        // split into two halves: offset 0x100000010 gives 0x10 in Offset and 1 in OffsetHigh. Each
        // round names its own offset, so the file pointer's place does not matter.
        OVERLAPPED at {};
        at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD put = 0;
        if (!::WriteFile(file.get(), bytes.data(), chunk, &put, &at))
            return LastError();
        // A write that succeeds without progress would repeat for ever, so it ends as an
        // input/output error.
        if (put == 0)
            return EIO;
        bytes.remove_prefix(put);
        offset += put;
    }
    return 0;
}

int ReadAt(const Handle& file, char* buffer, std::size_t size, std::uint64_t offset, std::size_t& got)
{
    OVERLAPPED at {};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    // May ask for less than the caller's size, at most 1 GiB, so a short result alone does not
    // mean the end of the file.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t(1) << 30));
    if (!::ReadFile(file.get(), buffer, want, &read, &at)) {
        const DWORD error = ::GetLastError();
        // With a position given, reading at or past the end fails with this code instead of
        // succeeding with no bytes. It is turned into a got of 0, the sign for the end that pread
        // gives.
        if (error != ERROR_HANDLE_EOF)
            return SaveErrorFrom(error);
        read = 0;
    }
    got = read;
    return 0;
}

// Sets the length by value, so the file pointer need not be moved first as SetEndOfFile would
// require. A size beyond the present end makes the file longer.
int Truncate(const Handle& file, std::uint64_t size)
{
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return Result(::SetFileInformationByHandle(file.get(), FileEndOfFileInfo, &end, sizeof end));
}

int Sync(const Handle& file)
{
    // Only OpenFolder gives a handle a folder name, so the name tells a folder from a file here.
    if (!file.folderName().empty())
        return 0;
    if (!::FlushFileBuffers(file.get()))
        return LastError();
    // A time set through the handle is one the file system keeps when the
    // handle is closed; otherwise closing a written file may stamp it anew.
    FILETIME written {};
    // Comes after the flush, so the time fixed is that of the finished content. If it can not be
    // read or set the result is still 0, as the bytes are already on disk.
    if (::GetFileTime(file.get(), nullptr, nullptr, &written))
        ::SetFileTime(file.get(), nullptr, nullptr, &written);
    return 0;
}

// There is no numeric owner or group to set, and success is reported so that the steps of a save
// can run the same on both systems.
int SetOwner(const Handle&, std::uint32_t, std::uint32_t)
{
    return 0;
}

// The permissions in EntryInfo are constants made up by InfoFromFacts, so there is nothing to
// store.
int SetPermissions(const Handle&, unsigned)
{
    return 0;
}

int SetTimes(const Handle& file, const EntryInfo& times)
{
    // Joins the parts InfoFromFacts split: 1 second and 500000000 nanoseconds give 1500000000. The
    // null passed below leaves the creation time alone.
    const FILETIME accessed = FileTimeFromNs(times.accessedSec * 1000000000 + times.accessedNs);
    const FILETIME modified = FileTimeFromNs(times.modifiedSec * 1000000000 + times.modifiedNs);
    return Result(::SetFileTime(file.get(), nullptr, &accessed, &modified));
}

int CopyExtendedAttributes(const Handle&, const Handle&, std::string& failed)
{
    // A new file takes the folder's inherited access list; a file's own
    // entries are not copied.
    failed.clear();
    return 0;
}

// A read-only file does not count as refusing, because the calls that write, replace or remove
// clear that attribute themselves.
bool RefusesChanges(const Handle&)
{
    return false;
}

int Duplicate(const Handle& file, Handle& copy)
{
    HANDLE process = ::GetCurrentProcess();
    HANDLE second = nullptr;
    if (!::DuplicateHandle(process, file.get(), process, &second, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return LastError();
    // The copy carries no folder name, so entries can not be named through it; that needs the
    // handle from OpenFolder.
    copy = Handle(second);
    return 0;
}

int LockHandleOf(const Handle& file, Handle& lock)
{
    FileFacts facts;
    if (const int error = FactsOf(file.get(), facts))
        return error;
    // Opens the mutex if another save has already made one of this name, so both wait on the same
    // object. FALSE leaves it unowned: only LockExclusive takes it.
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, WideFromUtf8(FolderMutexName(facts)).c_str());
    if (!mutex)
        return LastError();
    lock = Handle(mutex);
    return 0;
}

int LockExclusive(const Handle& file)
{
    // A mutex lets the thread that owns it take it again at once, so this keeps out other threads
    // and processes but not a second call on the same thread. Each successful call needs an Unlock
    // of its own.
    switch (::WaitForSingleObject(file.get(), INFINITE)) {
    case WAIT_OBJECT_0:
    // The wait still hands over ownership in this case, so it counts as locked; treating it as an
    // error would leave the mutex held.
    case WAIT_ABANDONED:  // its holder ended without letting go
        return 0;
    default:
        return LastError();
    }
}

// ReleaseMutex fails when the calling thread does not own the mutex, and that error is returned.
int Unlock(const Handle& file)
{
    return Result(::ReleaseMutex(file.get()));
}
