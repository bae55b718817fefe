#include "FormMessages.h"

#include <cstring>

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

std::string ClearFailureMessage(const ClearResult& result)
{
    switch (result.failure) {
    case ClearFailure::None:
        return std::string();
    case ClearFailure::Unclosed:
        return "Clear It: the object has no closing end; nothing was cleared.";
    case ClearFailure::LookAlike:
        return "Clear It: line " + std::to_string(result.errorLine)
               + " looks like a block line but is not written as one; nothing was cleared.";
    }
    return std::string();
}

std::string RemovalWarningText(const RemovalWarning& w)
{
    switch (w.kind) {
    case RemovalWarningKind::Reference:
        return w.object + "." + w.property + " refers to " + w.removed + ", which was removed";
    case RemovalWarningKind::ReferenceDropped:
        return w.object + "." + w.property + " referred to " + w.removed + ", which was removed; the reference was removed too";
    case RemovalWarningKind::NoPosition:
        return w.removed + " has no Left/Top; its children keep their coordinates";
    case RemovalWarningKind::Aligned:
        return w.object + " is aligned (" + w.value + "); its size and place now follow " + w.newParent;
    case RemovalWarningKind::Anchored:
        return w.object + " is anchored (" + w.value + "); its size and place now follow " + w.newParent;
    case RemovalWarningKind::TookFont:
        return w.object + " took its font from " + w.removed + "; it now takes " + w.newParent + "'s";
    case RemovalWarningKind::TookColour:
        return w.object + " took its colour from " + w.removed + "; it now takes " + w.newParent + "'s";
    }
    return std::string();
}
