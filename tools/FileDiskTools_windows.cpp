// The Windows side of FileDiskTools.h: the wide-character calls, names
// carried as UTF-8 and converted here.
#include "FileDiskTools.h"

#include "ReadAllOf.h"
#include "SaveJournal.h"
#include "WindowsCalls.h"

#include <algorithm>

namespace {

// Reads from wherever the file pointer stands, so a caller that wants only the end of a file must
// move the pointer before calling.
ReadStatus ReadRest(HANDLE file, std::string& text, long long maxLen, std::uint64_t sizeHint)
{
    const auto read = [file](char* buffer, std::size_t size, int& error) -> long long {
        DWORD got = 0;
        // ReadFile takes a 32-bit count, so one request is held to 1 GiB: a 5 GiB buffer is asked
        // for 1 GiB first, and got tells how much really came.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t(1) << 30));
        if (!::ReadFile(file, buffer, want, &got, nullptr)) {
            error = LastErrno();
            return -1;
        }
        return got;
    };
    return ReadAllOf(read, text, maxLen, sizeHint);
}

// WriteFile may take less than it was given, so the view is shortened by what was written until
// nothing is left. A round that writes nothing counts as failure, as the loop would otherwise
// never end. Empty text succeeds without a call.
bool WriteAll(HANDLE file, std::string_view text)
{
    while (!text.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), std::size_t(1) << 30));
        DWORD put = 0;
        if (!::WriteFile(file, text.data(), chunk, &put, nullptr) || put == 0)
            return false;
        text.remove_prefix(put);
    }
    return true;
}

} // namespace

bool IsRegularFile(const std::string& fileName)
{
    // Backup semantics lets a folder open as well, so a valid handle proves only that the name
    // exists; the kind from FactsOf decides.
    const WinHandle file(::CreateFileW(SystemName(fileName).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FileFacts facts;
    return file.valid() && FactsOf(file.get(), facts) == 0 && facts.kind == FileFacts::Kind::RegularFile;
}

// A console answers GetConsoleMode; a file, a pipe and the NUL device do
// not (the C library's _isatty takes NUL for a terminal too).
bool StandardErrorIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// A limit of zero or less gives empty text and true before the file is opened, so even a missing
// file succeeds then.
bool ReadFileToStr(const std::string& fileName, std::string& text, long long maxLen, bool fromEnd)
{
    text.clear();
    if (maxLen <= 0)
        return true;
    WinHandle file;
    FileFacts facts;
    if (!OpenToRead(fileName, file, facts).ok())
        return false;
    // With a size of 1000 and a limit of 100, reading starts at 900. A file no longer than the
    // limit is read from its beginning, which keeps the start from going negative.
    if (fromEnd && maxLen != NoLengthLimit && facts.size > static_cast<std::uint64_t>(maxLen)) {
        LARGE_INTEGER start;
        start.QuadPart = static_cast<LONGLONG>(facts.size) - maxLen;
        if (!::SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN))
            return false;
    }
    return ReadRest(file.get(), text, maxLen, facts.size).ok();
}

ReadStatus ReadWholeFile(const std::string& fileName, std::string& text, FileStamp* stamp)
{
    text.clear();
    // A save of several files cut short is settled before one of them is read.
    FinishInterruptedSaveOf(fileName);
    WinHandle file;
    FileFacts facts;
    ReadStatus status = OpenToRead(fileName, file, facts);
    if (status.ok())
        status = ReadRest(file.get(), text, NoLengthLimit, facts.size);
    if (!status.ok()) {
        // Drops what was read before the failure, so a caller is not left with part of a file.
        text = std::string();
        return status;
    }
    // The facts were taken before the bytes were read, so a change made during the read is not
    // hidden behind a newer stamp. On failure the caller's stamp stays as it was.
    if (stamp)
        *stamp = StampFromFacts(facts);
    return status;
}

std::optional<FileStamp> StampOf(const std::string& fileName)
{
    const WinHandle file(::CreateFileW(SystemName(fileName).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FileFacts facts;
    if (!file.valid() || FactsOf(file.get(), facts) != 0 || facts.kind != FileFacts::Kind::RegularFile)
        return std::nullopt;
    return StampFromFacts(facts);
}

// Windows's rule: a read-only, hidden or system file becomes writable
// (archive only); the value returned is the attributes it had.
int ResetFileAttr(const std::string& fileName)
{
    const std::wstring name = SystemName(fileName);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return NoFileAttr;
    // A file with none of the guarding attributes is left alone, yet its attributes are still
    // returned. A read-only archive file, 0x21, is left at 0x20 and 0x21 is returned.
    if ((attributes & GuardingAttributes) != 0 && !::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_ARCHIVE))
        throw FileError("ResetFileAttr: Can not write file!");
    return static_cast<int>(attributes);
}

// Rewrites the file in place and reports failure by throwing; the return value is true whenever it
// returns.
bool WriteStrToFile(std::string_view text, const std::string& fileName)
{
    const int old = ResetFileAttr(fileName);
    const std::wstring name = SystemName(fileName);
    // OPEN_ALWAYS keeps an existing file's content, so SetEndOfFile, called while the pointer is
    // still at zero, is what empties it.
    WinHandle file(::CreateFileW(name.c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
    // The flush makes a full disk show here rather than after the file was
    // reported saved.
    bool ok = file.valid() && ::SetEndOfFile(file.get()) && WriteAll(file.get(), text)
              && ::FlushFileBuffers(file.get());
    // Close stands before ok so that it runs even after a failed write, and its own failure counts
    // too.
    ok = file.valid() && file.Close() && ok;
    // Done before the throw below, so that a failed write gives the attributes back as well.
    if (old != NoFileAttr && (static_cast<DWORD>(old) & GuardingAttributes) != 0)
        ::SetFileAttributesW(name.c_str(), static_cast<DWORD>(old));
    if (!ok)
        throw FileError("Writing file error!");
    return true;
}

void RaiseOpenFileLimit() {}

std::uint64_t PhysicalMemoryBytes()
{
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless the structure's size is filled in first; a failure is
    // reported as 0 bytes.
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? static_cast<std::uint64_t>(status.ullTotalPhys) : 0;
}
