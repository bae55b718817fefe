#include "FormFile.h"

#include "StrTools.h"

#include <cstring>

namespace {

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

LoadFailure FromReadFailure(ReadFailure failure)
{
    switch (failure) {
    case ReadFailure::None: return LoadFailure::None;
    case ReadFailure::Missing: return LoadFailure::MissingOrBlank;
    case ReadFailure::Folder: return LoadFailure::Folder;
    case ReadFailure::NotRegularFile: return LoadFailure::NotRegularFile;
    case ReadFailure::SystemError: return LoadFailure::Unreadable;
    case ReadFailure::TooLarge: return LoadFailure::TooLarge;
    }
    return LoadFailure::Unreadable;
}

} // namespace

LoadFailure KindOfContent(std::string_view text)
{
    using namespace std::string_view_literals;
    // A binary form is stored as a Windows resource, or as its stream alone.
    if (StartsWith(text, "\xFF\x0A\x00"sv) || StartsWith(text, "TPF0"sv))
        return LoadFailure::BinaryForm;
    if (StartsWith(text, "\xFF\xFE"sv) || StartsWith(text, "\xFE\xFF"sv))
        return LoadFailure::Utf16Text;
    if (Trim(SkipByteOrderMark(text)).empty())
        return LoadFailure::MissingOrBlank;
    return LoadFailure::None;
}

LoadStatus ReadFormFile(const std::string& fileName, std::string& text, FileStamp* stamp)
{
    const ReadStatus read = ReadWholeFile(fileName, text, stamp);
    LoadStatus status{FromReadFailure(read.failure), read.systemError};
    if (status.ok())
        status.failure = KindOfContent(text);
    if (!status.ok())
        text = std::string();
    return status;
}

std::string LoadFailureMessage(const std::string& fileName, const LoadStatus& status)
{
    switch (status.failure) {
    case LoadFailure::None:
        return std::string();
    case LoadFailure::MissingOrBlank:
        return "File doesn't exist or file empty.";
    case LoadFailure::Folder:
        return fileName + " is a folder.";
    case LoadFailure::NotRegularFile:
        return fileName + " is not a regular file.";
    case LoadFailure::Unreadable:
        return fileName + " can not be read: " + std::strerror(status.systemError);
    case LoadFailure::TooLarge:
        return fileName + " is too large to load in memory.";
    case LoadFailure::BinaryForm:
        return fileName + " is a binary form file; Tessel reads text form files.";
    case LoadFailure::Utf16Text:
        return fileName + " is UTF-16 text; Tessel reads text form files in a single-byte or UTF-8 encoding.";
    }
    return std::string();
}
