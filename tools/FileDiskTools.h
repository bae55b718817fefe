// Reading a whole file into bytes, and writing bytes to a file while keeping
// the file's permissions. Nothing else in the program touches file contents.
#pragma once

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
// permission bits back. Returns true when every byte was written. Throws
// FileError("Writing file error!") when the file cannot be created, written
// or closed, and the error of ResetFileAttr before anything is opened.
bool WriteStrToFile(std::string_view text, const std::string& fileName);

// True when the name is an existing regular file (not a folder, device or pipe).
bool IsRegularFile(const std::string& fileName);
