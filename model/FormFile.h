// Reading a form file's text: the checks every front end makes before it
// takes a file for a text form, and what it tells the user when one fails.
#pragma once

#include "FileDiskTools.h"
#include "Outline.h"

#include <string>

enum class LoadFailure {
    None,
    MissingOrBlank,  // no such file, or only blanks in it
    Folder,
    NotRegularFile,  // a device, pipe or socket
    Unreadable,      // the system refused: systemError holds errno
    TooLarge,        // no memory to hold it
    BinaryForm,      // a form in the binary streaming format
    Utf16Text,       // text with a UTF-16 byte-order mark
};

struct LoadStatus {
    LoadFailure failure = LoadFailure::None;
    int systemError = 0;
    bool ok() const { return failure == LoadFailure::None; }
};

// Text receives the file's bytes when they are a text form file; Stamp, when
// given, what the file was as it was read. Never throws.
LoadStatus ReadFormFile(const std::string& fileName, std::string& text, FileStamp* stamp = nullptr);

// Fills Outline from the file a piece at a time, as BuildOutline would from
// its whole text, without holding the text; LineCount receives the number
// of lines. The same checks as ReadFormFile. Never throws but for memory.
LoadStatus OutlineFormFile(const std::string& fileName, Outline& outline, std::size_t& lineCount,
                           std::size_t pieceSize = 1 << 20);

// What the first bytes of a file say it is, as far as reading it goes.
LoadFailure KindOfContent(std::string_view text);
