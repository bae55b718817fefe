// Reading a whole file into bytes, and writing bytes to a file while keeping
// the file's permissions: the plain reads and writes. A file read a piece at
// a time goes through FileChunks.h, and a safe save (SafeSave.h) writes
// through the handles of FolderFiles.h.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A write or save that failed; what() is the message shown to the user.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The length that stands for "no limit".
constexpr long long NoLengthLimit = 2147483647;

// The value ResetFileAttr returns when there was no regular file to reset.
constexpr int NoFileAttr = -1;

// Why a file could not be read.
enum class ReadFailure {
    None,
    Missing,         // no such file (or a dangling link)
    Folder,          // the name is a folder
    NotRegularFile,  // a device, pipe or socket
    SystemError,     // open or read failed: systemError holds errno
    TooLarge,        // no memory to hold the whole file
};

struct ReadStatus {
    ReadFailure failure = ReadFailure::None;
    int systemError = 0;  // errno, for SystemError
    bool ok() const { return failure == ReadFailure::None; }
};

// Who a file is and what it held when it was looked at: a save compares it
// with the file on disk to tell whether another program changed it.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;

    bool operator==(const FileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

// The stamp of the regular file the name leads to (links followed); nothing
// when there is none.
std::optional<FileStamp> StampOf(const std::string& fileName);

// Text receives the whole file; Stamp, when given, what the file was as it
// was read. Never throws. On failure Text is empty.
ReadStatus ReadWholeFile(const std::string& fileName, std::string& text, FileStamp* stamp = nullptr);

// Text receives the file's bytes, at most MaxLen of them (from the end with
// FromEnd). Never throws. Returns false when the name is not a readable
// regular file or a read failed midway; Text then holds only what was read
// before the failure and must not be taken for the file.
bool ReadFileToStr(const std::string& fileName, std::string& text,
                   long long maxLen = NoLengthLimit, bool fromEnd = false);

// Makes an existing regular file writable by its owner and returns the
// permission bits it had; NoFileAttr when there is no such file.
// Throws FileError("ResetFileAttr: Can not write file!") when that fails.
int ResetFileAttr(const std::string& fileName);

// Creates or truncates the file, writes Text, and gives an existing file its
// permission bits back. It writes through the name as it stands (a link is
// followed, the file is partly written while this runs): for files of the
// program's own, such as the benchmark's; forms are saved with
// SaveWithBackup (SafeSave.h). Returns true when every byte was written. Throws
// FileError("Writing file error!") when the file cannot be created, written
// or closed, and the error of ResetFileAttr before anything is opened.
bool WriteStrToFile(std::string_view text, const std::string& fileName);

// True when the name is an existing regular file (not a folder, device or pipe).
bool IsRegularFile(const std::string& fileName);

// The machine's physical memory in bytes; 0 when the system does not say.
std::uint64_t PhysicalMemoryBytes();

// True when the program's standard error is a terminal (on Windows, a
// console) that a person watches, and not a file or pipe.
bool StandardErrorIsTerminal();

// Raises this process's limit of open files as far as the system allows
// (the hard limit): a save of a family holds a lock on each of its files,
// hundreds of forms, until the last is in place. Nothing on Windows, whose
// limit is far above that.
void RaiseOpenFileLimit();
