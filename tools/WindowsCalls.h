// What the Windows side of tools/ shares: names and text between UTF-8 (as
// the program carries them) and UTF-16 (as Windows takes them), Windows
// errors as error numbers, and what an open file is. Windows only; for
// tools/ and the programs' entry points.
#pragma once

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "FileDiskTools.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// Bytes that are not UTF-8 become U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

// A name as the wide-character calls take it. A name too long for the old
// limit of 260 characters is made full and given the \\?\ prefix, which
// lifts the limit; shorter names stay as they are, relative or not.
std::wstring SystemName(const std::string& utf8);
// The same for a name that is full already (no "." or ".." parts, "\" only).
std::wstring LongSafe(std::wstring full);
// The full name of Name (GetFullPathNameW), or an empty one with Error set.
std::wstring FullName(const std::wstring& name, int& error);

// The error number that stands for a Windows error, EIO when none fits.
int ErrnoFrom(DWORD error);
int LastErrno();
// As ErrnoFrom, but a Windows error that no error number says well (a
// sharing violation, a lock, a network error) keeps its own code, above
// WindowsErrorBase, so that ErrorText can give Windows's own words for it.
constexpr int WindowsErrorBase = 0x20000000;
int SaveErrorFrom(DWORD error);
// Windows's words for a Windows error, as UTF-8.
std::string WindowsErrorText(DWORD error);

// A handle closed when the object goes.
class WinHandle {
public:
    WinHandle() = default;
    explicit WinHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~WinHandle()
    {
        if (handle_)
            ::CloseHandle(handle_);
    }
    WinHandle(WinHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    WinHandle& operator=(WinHandle&& other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    WinHandle(const WinHandle&) = delete;
    WinHandle& operator=(const WinHandle&) = delete;

    bool valid() const { return handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    // Closes now; false when closing failed.
    bool Close()
    {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle && ::CloseHandle(handle);
    }

private:
    HANDLE handle_ = nullptr;
};

// Every kind of sharing: reading, writing, and renaming or removing the name
// while the handle is open (a save renames files that others may hold).
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The attributes that stop a file being written or replaced as it is.
constexpr DWORD GuardingAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// What an open file or folder is.
struct FileFacts {
    enum class Kind { RegularFile, Folder, Link, Other };
    Kind kind = Kind::Other;
    std::uint64_t volume = 0;  // the volume's serial number
    std::uint64_t index = 0;   // the file's number on its volume
    std::uint64_t size = 0;
    std::uint64_t links = 0;
    DWORD attributes = 0;
    std::int64_t accessedNs = 0;  // since 1970, as on POSIX
    std::int64_t modifiedNs = 0;
};

// 0 or an error number. A symbolic link (opened as itself) is a Link; a
// device or pipe is Other.
int FactsOf(HANDLE handle, FileFacts& facts);

// Opens a regular file to read it, links followed; Facts receives what it
// is. Missing, Folder and NotRegularFile as ReadStatus tells them.
ReadStatus OpenToRead(const std::string& fileName, WinHandle& file, FileFacts& facts);

// The stamp of an open file, as FileDiskTools.h and SafeSave.h compare them.
FileStamp StampFromFacts(const FileFacts& facts);

// Nanoseconds since 1970 and Windows file times (100 ns since 1601).
std::int64_t NsFromFileTime(const FILETIME& time);
FILETIME FileTimeFromNs(std::int64_t ns);

#endif
