// Small binary forms made by hand for the tests: a form of one object with
// the given properties and children, in the streaming format.
#pragma once

#include <string>
#include <string_view>

// A length byte, then the bytes.
inline std::string Short(std::string_view text)
{
    return std::string(1, static_cast<char>(text.size())) + std::string(text);
}

// A property: its name, then its value's bytes (type byte first).
inline std::string Prop(std::string_view name, std::string_view value)
{
    return Short(name) + std::string(value);
}

// An object of class Type named Name: header bytes (flags, position), then
// its properties and children, each list ended by a 0.
inline std::string Obj(std::string_view type, std::string_view name, std::string_view properties,
                       std::string_view children = "", std::string_view prefix = "")
{
    return std::string(prefix) + Short(type) + Short(name) + std::string(properties) + std::string(1, '\0')
           + std::string(children) + std::string(1, '\0');
}

// The stream of a TForm1 named Form1.
inline std::string Stream(std::string_view properties, std::string_view children = "")
{
    return "TPF0" + Obj("TForm1", "Form1", properties, children);
}

// The stream wrapped in the resource header as the designer writes it.
inline std::string Resource(std::string_view stream, std::string_view name = "TFORM1")
{
    std::string bytes("\xFF\x0A\x00", 3);
    bytes += std::string(name) + std::string(1, '\0') + "\x30\x10";
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((stream.size() >> (8 * i)) & 0xFF));
    return bytes + std::string(stream);
}

// The bytes of a long string type's length field.
inline std::string Length32(std::size_t length)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    return bytes;
}
