/*
 * Puts Windows file names, error codes, file times and file facts into the forms the rest of the
 * program uses: UTF-8, errno numbers and nanoseconds since 1970. OpenToRead shows the usual path:
 * the name goes through SystemName to CreateFileW, the open handle through FactsOf, and a failure
 * through ErrnoFrom into a ReadStatus. Errors come from the thread's last-error value, which the
 * next Windows call may overwrite, so it has to be read straight after the call that failed.
 */
#include "WindowsCalls.h"

#include <cerrno>

namespace {

constexpr std::size_t OldPathLimit = MAX_PATH;  // 260, the end mark included
// 100 ns intervals from 1601 to 1970.
constexpr std::int64_t EpochShift = 116444736000000000LL;

// rfind from position 0 can match only at the very start, so this is a prefix test; the literal
// spells \\?\.
bool HasLongPrefix(const std::wstring& name)
{
    return name.rfind(L"\\\\?\\", 0) == 0;
}

} // namespace

// The first call measures, the second fills. The length is passed explicitly, so no end mark is
// counted and a byte 0 inside is kept. With no flags set, malformed bytes become U+FFFD instead of
// failing the call.
std::wstring WideFromUtf8(std::string_view utf8)
{
    // Windows treats a source length of 0 as an error, so empty text never reaches the call.
    if (utf8.empty())
        return std::wstring();
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

// The reverse of WideFromUtf8, but not for every name: an unpaired surrogate becomes U+FFFD and
// does not survive the round trip.
std::string Utf8FromWide(std::wstring_view wide)
{
    if (wide.empty())
        return std::string();
    const int size = static_cast<int>(wide.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring FullName(const std::wstring& name, int& error)
{
    error = 0;
    std::wstring full(OldPathLimit, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            error = LastErrno();
            return std::wstring();
        }
        // The result means two things: the length without the end mark when the name fitted, or
        // the size needed with it when it did not. A name of 300 characters first returns 301; the
        // buffer grows to that, and the next call returns 300, which is less.
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

// Full must already be a full name, since Windows takes what follows the prefix literally and no
// longer resolves "." or "..". C:\a becomes \\?\C:\a, and \\server\share becomes
// \\?\UNC\server\share, its two leading backslashes dropped.
std::wstring LongSafe(std::wstring full)
{
    if (full.size() < OldPathLimit - 12 || HasLongPrefix(full))
        return full;
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// A name of 247 characters is passed on as it is; one of 248 is made full and then prefixed. If
// making it full fails, the name goes back as given.
std::wstring SystemName(const std::string& utf8)
{
    std::wstring wide = WideFromUtf8(utf8);
    // Room kept for the names a save makes beside the file.
    if (wide.size() < OldPathLimit - 12 || HasLongPrefix(wide))
        return wide;
    int error = 0;
    std::wstring full = FullName(wide, error);
    return error != 0 ? wide : LongSafe(std::move(full));
}

// Several Windows codes share one errno number, so the way back is lost; SaveErrorFrom keeps the
// original code where that matters.
int ErrnoFrom(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_TOO_MANY_LINKS:
        return EMLINK;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return ENOTSUP;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_PRIVILEGE_NOT_HELD:
        return EPERM;
    // EIO also stands for "not listed here", and SaveErrorFrom relies on that. A code added above
    // changes what SaveErrorFrom returns for it.
    default:
        return EIO;
    }
}

int LastErrno()
{
    return ErrnoFrom(::GetLastError());
}

// The result is either an errno number or a Windows code moved up by WindowsErrorBase. The codes
// listed first are moved up because ErrnoFrom would blur them: a sharing violation (32) gives
// WindowsErrorBase + 32 rather than EACCES.
int SaveErrorFrom(DWORD error)
{
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_WRITE_PROTECT:
        return WindowsErrorBase + static_cast<int>(error);
    default: {
        const int number = ErrnoFrom(error);
        // EIO from ErrnoFrom is taken at its word only for ERROR_IO_DEVICE; any other code behind
        // it was unlisted and keeps its own number.
        return number == EIO && error != ERROR_IO_DEVICE ? WindowsErrorBase + static_cast<int>(error) : number;
    }
    }
}

std::string WindowsErrorText(DWORD error)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER, Windows allocates the text and stores its address through the cast
    // pointer, so it has to be copied before LocalFree. IGNORE_INSERTS leaves marks such as %1
    // alone, as no arguments are passed for them.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = length > 0 && text ? std::wstring(text, length) : std::wstring();
    if (text)
        ::LocalFree(text);
    // Messages end with a full stop and a line break, which a sentence
    // around them does not want.
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.'
                              || words.back() == L' '))
        words.pop_back();
    if (words.empty())
        return "Windows error " + std::to_string(error);
    return Utf8FromWide(words);
}

std::int64_t NsFromFileTime(const FILETIME& time)
{
    const std::int64_t ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32)
                                                         | time.dwLowDateTime);
    // 116444736010000000 ticks are 10000000 past the shift, which gives 1000000000 ns, one second
    // after 1970 began.
    return (ticks - EpochShift) * 100;
}

FILETIME FileTimeFromNs(std::int64_t ns)
{
    // Anything finer than 100 ns is cut off: 199 ns becomes one tick and reads back as 100.
    const std::uint64_t ticks = static_cast<std::uint64_t>(ns / 100 + EpochShift);
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

int FactsOf(HANDLE handle, FileFacts& facts)
{
    facts = FileFacts();
    const DWORD type = ::GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        // FILE_TYPE_UNKNOWN can be a failure or a real answer; only the last error tells them
        // apart.
        if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR)
            return LastErrno();
        // For a pipe or a console only the kind is set, and that counts as success; the caller
        // decides whether to refuse it.
        facts.kind = FileFacts::Kind::Other;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(handle, &info))
        return LastErrno();
    facts.volume = info.dwVolumeSerialNumber;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    facts.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.links = info.nNumberOfLinks;
    facts.attributes = info.dwFileAttributes;
    facts.accessedNs = NsFromFileTime(info.ftLastAccessTime);
    facts.modifiedNs = NsFromFileTime(info.ftLastWriteTime);
    facts.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileFacts::Kind::Folder
                                                                     : FileFacts::Kind::RegularFile;
    // Only a symbolic link is a link: other reparse points (files kept in
    // the cloud, deduplicated files) are files as any other.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // This replaces Folder too, so a link to a folder is told as a link. A handle shows the
        // link itself only if it was opened without following it; OpenToRead follows links. If the
        // tag can't be read, the kind set above stays.
        FILE_ATTRIBUTE_TAG_INFO tag {};
        if (::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)
            && tag.ReparseTag == IO_REPARSE_TAG_SYMLINK)
            facts.kind = FileFacts::Kind::Link;
    }
    return 0;
}

ReadStatus OpenToRead(const std::string& fileName, WinHandle& file, FileFacts& facts)
{
    // A folder opens too (and is then told as one); every sharing is allowed,
    // so that reading never stops another program renaming or writing.
    file = WinHandle(::CreateFileW(SystemName(fileName).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) {
        const DWORD error = ::GetLastError();
        const int number = ErrnoFrom(error);
        // ErrnoFrom turns ERROR_INVALID_NAME into EINVAL along with other codes, so the raw code
        // is tested: a name Windows can't accept counts as a missing file.
        if (number == ENOENT || number == ENOTDIR || error == ERROR_INVALID_NAME)
            return ReadStatus{ReadFailure::Missing, 0};
        return ReadStatus{ReadFailure::SystemError, number};
    }
    if (const int error = FactsOf(file.get(), facts))
        return ReadStatus{ReadFailure::SystemError, error};
    // On this refusal and the next, File stays open and Facts stay filled in.
    if (facts.kind == FileFacts::Kind::Folder)
        return ReadStatus{ReadFailure::Folder, 0};
    if (facts.kind != FileFacts::Kind::RegularFile)
        return ReadStatus{ReadFailure::NotRegularFile, 0};
    return {};
}

// Volume and index say which file it is, size and time whether it was written to. The access time
// is left out, so merely reading a file does not change its stamp.
FileStamp StampFromFacts(const FileFacts& facts)
{
    return FileStamp{facts.volume, facts.index, facts.size, facts.modifiedNs};
}
