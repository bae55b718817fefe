// Reading a form file's text: the checks every front end makes before it
// takes a file for a form, and what it tells the user when one fails. A
// binary form file is read as its text form (BinaryForm.h).
#pragma once

#include "BinaryForm.h"
#include "FileDiskTools.h"
#include "Outline.h"
#include "SaveFailure.h"

#include <optional>
#include <string>

enum class LoadFailure {
    None,
    MissingOrBlank,  // no such file, or only blanks in it
    Folder,
    NotRegularFile,  // a device, pipe or socket
    Unreadable,      // the system refused: systemError holds errno
    TooLarge,        // no memory to hold it
    BinaryForm,      // a damaged form in the binary streaming format: binary holds why
    Utf16Text,       // UTF-16 text: its byte-order mark, or ASCII with a 0 byte beside each character
    Utf32Text,       // UTF-32 text: the same, three 0 bytes beside each
    InterruptedRewrite,  // a save rewriting it in place was cut short: interrupted tells where things are
    Layout,          // a text laid out otherwise than the form designer writes: layout tells where
    NoForm,          // its first bytes are no form's: neither a binary form nor text starting with a block keyword
};

struct LoadStatus {
    LoadFailure failure = LoadFailure::None;
    int systemError = 0;
    BinaryFormStatus binary;
    InterruptedRewrite interrupted;
    LayoutProblem layout;
    bool ok() const { return failure == LoadFailure::None; }
};

// A form file that held a binary form: its bytes as they were read, and
// what the text form does not say about them, to write them back.
struct BinaryOrigin {
    std::string bytes;
    BinaryWrapping wrapping;
};

// Text receives the form's text: the file's bytes when they are a text form
// file, the text form of a binary form file. A file whose rewrite in place
// was cut short (SafeSave.h) is refused, whatever it holds. Binary, when given, receives a
// binary form file's own bytes and is left empty for a text form file;
// Stamp, when given, what the file was as it was read. Never throws.
LoadStatus ReadFormFile(const std::string& fileName, std::string& text, FileStamp* stamp = nullptr,
                        std::optional<BinaryOrigin>* binary = nullptr);

// Fills Outline from the file a piece at a time, as BuildOutline would from
// its whole text, without holding the text; LineCount receives the number
// of lines. The same checks as ReadFormFile; a binary form file is read
// whole and turned into text first. Never throws but for memory. Pieces
// small enough to stay in the processor's cache between their copy and
// their scan are the quickest.
LoadStatus OutlineFormFile(const std::string& fileName, Outline& outline, std::size_t& lineCount,
                           std::size_t pieceSize = 1 << 17);

// What the first bytes of a text form file say it is, as far as reading it
// goes (a binary form is told by LooksLikeBinaryForm first).
LoadFailure KindOfContent(std::string_view text);

// True when Head, the first bytes of a file, can start no text form: after
// a byte-order mark and blanks comes something other than "object",
// "inherited" or "inline" (or a beginning of one). Blanks alone decide nothing.
bool StartsAsNoForm(std::string_view head);

// A form is refused when its text is laid out otherwise than the designer
// writes it (as an outline builder found): Status then says where.
void CheckLayout(const LayoutProblem& layout, LoadStatus& status);
