/*
 * Small helpers for the binary form format: choosing and measuring integer types, converting
 * little-endian numbers, and testing or making names. They keep no state. SmallestIntegerType and
 * IntegerSize belong together, one choosing the type and the other giving the bytes its value
 * takes.
 */
#include "BinaryFormat.h"

#include "StrTools.h"

#include <limits>

ValueType SmallestIntegerType(std::int64_t value)
{
    if (value >= -128 && value <= 127)
        return ValueType::Int8;
    if (value >= -32768 && value <= 32767)
        return ValueType::Int16;
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
        return ValueType::Int32;
    return ValueType::Int64;
}

std::size_t IntegerSize(ValueType type)
{
    switch (type) {
    case ValueType::Int8: return 1;
    case ValueType::Int16: return 2;
    case ValueType::Int32: return 4;
    default: return 8;
    }
}

std::uint64_t ReadLittleEndian(std::string_view bytes)
{
    std::uint64_t value = 0;
    // Runs from the last byte, the most significant, so 34 12 gives 0x1234. The cast keeps bytes
    // from 0x80 up from being sign-extended over the rest.
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

void AppendLittleEndian(std::uint64_t value, std::size_t size, std::string& out)
{
    for (std::size_t i = 0; i < size; ++i, value >>= 8)
        out.push_back(static_cast<char>(value & 0xFF));
}

bool IsBlockWord(std::string_view word)
{
    for (const std::string_view block : {"object", "inherited", "inline", "end"}) {
        if (SameIgnoringCase(word, block))
            return true;
    }
    return false;
}

std::string DesignerResourceName(std::string_view rootClass)
{
    std::string name(rootClass);
    for (char& c : name) {
        // Only ASCII letters change, whatever the locale.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return name;
}
