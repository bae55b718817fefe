// The pieces of the binary form format that reading and writing it share:
// the value type bytes, the object flags, and the limits of what either side
// takes. BinaryForm.h describes the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class ValueType : std::uint8_t {
    Null = 0,  // ends a list, a collection, properties, children
    List = 1,
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    Extended = 5,
    String = 6,
    Ident = 7,
    False = 8,
    True = 9,
    Binary = 10,
    Set = 11,
    LString = 12,
    Nil = 13,
    Collection = 14,
    Single = 15,
    Currency = 16,
    Date = 17,
    WString = 18,
    Int64 = 19,
    Utf8String = 20,
    Double = 21,
};
constexpr std::uint8_t LastValueType = 21;

// An object's optional first byte: F0 in the high half, flags in the low.
constexpr std::uint8_t FlagsPrefix = 0xF0;
constexpr std::uint8_t FlagInherited = 1;
constexpr std::uint8_t FlagChildPosition = 2;
constexpr std::uint8_t FlagInline = 4;
constexpr std::uint8_t KnownFlags = FlagInherited | FlagChildPosition | FlagInline;

constexpr std::string_view Signature = "TPF0";
constexpr std::string_view ResourceStart{"\xFF\x0A\x00", 3};
constexpr std::size_t ResourceSizeBytes = 4;

// Objects, lists, collections and their items nested deeper than this are
// refused: real forms stay below 20 levels, and the conversions recurse.
constexpr int MaxLevel = 64;

// A short string holds at most this many bytes.
constexpr std::size_t MaxShortString = 255;
// A class name's length byte must not read as the flags prefix (F0 to FF),
// which it stands in the place of when an object has no flags.
constexpr std::size_t MaxClassName = 0xEF;

// Strings longer than this are cut into pieces of this many characters.
constexpr std::size_t StringPieceLength = 64;
// Bytes of binary data per line: 64 hex digits. Fewer bytes stand on the
// property's own line, between the braces.
constexpr std::size_t BinaryBytesPerLine = 32;

// The integer type the form designer stores Value in: the smallest that
// holds it.
ValueType SmallestIntegerType(std::int64_t value);
// The bytes of an integer type's value (Int8, Int16, Int32 or Int64).
std::size_t IntegerSize(ValueType type);

// Every number of the format is little-endian: Bytes (at most 8) as one
// unsigned number, and Size bytes of Value appended to Out.
std::uint64_t ReadLittleEndian(std::string_view bytes);
void AppendLittleEndian(std::uint64_t value, std::size_t size, std::string& out);

// The words that open and close objects: a property of such a name would be
// read back as one. ("Item" is a real property name inside collection items.)
bool IsBlockWord(std::string_view word);

// The name the form designer gives a form's resource: the root object's
// class in capitals.
std::string DesignerResourceName(std::string_view rootClass);

// A double-byte character of code page 936 (GBK): a lead byte and a trail.
inline bool IsDoubleByteCharacter(unsigned char lead, unsigned char trail)
{
    return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}
