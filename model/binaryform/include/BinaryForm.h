// Binary form files: turning them into the text form that the rest of Tessel
// reads, and the text form back into them.
//
// The binary form is the VCL streaming format, as the form designer stores a
// form when it is not told to store text. On disk it usually comes wrapped as
// a Windows resource: the bytes FF 0A 00 (a resource of type 10, raw data),
// the resource's name (the root object's class name in capitals) ended by a
// 0 byte, two bytes of memory flags (30 10), the length of what follows as 4
// bytes little-endian, then the stream. Some files hold the stream alone.
//
// The stream starts with "TPF0" and holds one object, the form. An object is:
//   - optionally a byte F0 + flags: 1 inherited from an ancestor form, 2 its
//     place among its parent's children follows as an integer value, 4 an
//     inline frame; the text form says "inherited"/"inline" for 1 and 4
//     instead of "object", and " [n]" after the class for 2;
//   - the class name and the object's name, each a short string (a length
//     byte, then that many bytes); the name may be empty;
//   - its properties, each a short-string name and a value, ended by a 0;
//   - the objects inside it, ended by a 0.
// A value is a type byte followed by what that type needs:
//    1 a list: values up to a 0           2, 3, 4, 19 integers of 1, 2, 4, 8 bytes
//    5 extended (10 bytes)               15 single (4)   21 double (8)
//   16 currency: an 8-byte integer of ten-thousandths   17 a date, as a double
//    6 short string   12 long string (4-byte length)   20 UTF-8 (4-byte length in bytes)
//   18 UTF-16 (4-byte length in characters)   7 an identifier (short string)
//    8 False   9 True   13 nil   10 binary data (4-byte length, then bytes)
//   11 a set: short-string names up to an empty one
//   14 a collection: items up to a 0; an item may start with an integer value
//      (its order), then holds a list of properties (type 1, name-value pairs, 0).
// All numbers are little-endian; integers are signed.
//
// The text written is the form designer's own layout (two blanks of indent
// per level, strings cut into pieces of 64 characters joined by " +",
// binary data as lines of 64 hex digits, CR LF after every line), so that
// the text a designer would write for a binary form is the text read here.
// Turned back into binary it gives the same bytes, for every form the
// designer writes: a designer stores each value in one way (the smallest
// integer type that holds it, a short string up to 255 bytes, ...). A value
// stored another way reads just the same but is written back the designer's
// way; the reading says where the first such value stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What makes a binary form unreadable, and at which byte of the file.
enum class BinaryFormFailure {
    None,
    Truncated,         // the bytes end inside a value or before the form's last end
    LengthPastEnd,     // a length field asks for more bytes than follow it
    SizeMismatch,      // the resource header's size is not the length of the stream after it
    NoSignature,       // no "TPF0" where the stream starts
    UnknownValueType,  // a value type byte the format does not have
    Unexpected,        // a byte the format has, but not at this place
    TooDeep,           // objects, lists and collections nested deeper than any real form
    BadName,           // a name or identifier the text form can not write as one
    BadFloat,          // an infinity, a NaN, or an extended value no processor makes
    TrailingBytes,     // bytes after the form's last end
};

struct BinaryFormStatus {
    BinaryFormFailure failure = BinaryFormFailure::None;
    std::size_t offset = 0;  // from the start of the file
    bool ok() const { return failure == BinaryFormFailure::None; }
};

// What the text form can not say about a binary form file, kept to write
// it back the same way.
struct BinaryWrapping {
    bool resource = true;           // the resource header stands before the stream
    std::string resourceName;       // empty: the root object's class in capitals (the designer's name)
    std::uint16_t memoryFlags = 0x1030;
};

// An object's own part of a binary form, and the lines of the text form it
// became: its flags, class, name and properties (collection items too) up
// to the 0 that ends them; not the objects inside it, which follow.
struct BinaryObjectPlace {
    std::size_t headerLine = 0;  // 1 for the text's first line
    std::size_t lastLine = 0;    // its last property's last line; its header's when it has none
    std::size_t begin = 0;       // its first byte, from the start of the file
    std::size_t end = 0;         // past the 0 after its properties
};

struct BinaryFormText {
    std::string text;
    BinaryWrapping wrapping;
    // The offset of the first value that the text turns back into other
    // bytes (see above); npos when the text gives back these very bytes.
    std::size_t firstRestated = std::string::npos;
    // Every object, in the order of their headers.
    std::vector<BinaryObjectPlace> objects;
};

// True when Bytes start as a binary form does: with the stream's signature,
// or with the byte FF that starts a resource header (but for FF FE, a UTF-16
// byte-order mark), as no text form starts so. Only the first four bytes are
// looked at.
bool LooksLikeBinaryForm(std::string_view bytes);

// Bytes as a text form. On failure Result is unspecified. Never throws but
// for memory.
BinaryFormStatus BinaryToText(std::string_view bytes, BinaryFormText& result);

// What makes a text impossible to turn into a binary form, and on which line.
enum class TextFormFailure {
    None,
    Unexpected,        // something the text form does not allow at this place
    UnclosedString,    // a quoted string that a line break or the text's end cuts off
    NumberOutOfRange,  // an integer beyond 64 bits, a float beyond its type, #nnn beyond Unicode
    TooLong,           // a name of more than 255 bytes (a class name: 239)
    TooDeep,           // nested deeper than any real form
    NoForm,            // no object at all: the text holds blanks only
    SecondForm,        // more after the form's last end (after clearing the form itself)
    FormCleared,       // the form object itself was cleared (told by a document, which knows its form)
};

struct TextFormStatus {
    TextFormFailure failure = TextFormFailure::None;
    std::size_t line = 0;  // 1 for the first line
    bool ok() const { return failure == TextFormFailure::None; }
};

// Text as a binary form file, wrapped as Wrapping says. Quoted bytes are of
// the form's code page, unless the text starts with a UTF-8 byte-order mark:
// then a string beyond ASCII is stored as UTF-8 (as characters, which is what
// a designer reading UTF-8 text stores). On failure Bytes is unspecified.
// Never throws but for memory.
//
// Original, when given, is the binary form file the text was read from and
// edited since, keeping every line's number (as clearing does): an object
// whose own lines (its header, properties and items, as its place says) are
// still the lines it was read as is written with the very bytes it was read
// from, however those stored its values (a UTF-16 string, an integer wider
// than needed, both the inherited and the inline flag). Only objects whose
// own lines changed are written anew, the designer's way. So an unedited
// text gives back Original's bytes.
TextFormStatus TextToBinary(std::string_view text, const BinaryWrapping& wrapping, std::string& bytes,
                            std::string_view original = {});
