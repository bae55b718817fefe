// The bytes of the floating-point types in a binary form, little-endian as
// the form designer's machine stores them: single (4 bytes) and double
// (8 bytes) of IEEE 754, and the 10-byte extended type of the x87 unit, whose
// 64-bit mantissa keeps its leading one (a sign bit and 15 exponent bits
// follow it).
#pragma once

#include "DecimalFloat.h"

#include <optional>
#include <string>
#include <string_view>

constexpr std::size_t SingleSize = 4;
constexpr std::size_t DoubleSize = 8;
constexpr std::size_t ExtendedSize = 10;

// The value the bytes hold; none for an infinity or a NaN, which the text
// form has no way to write, and for an extended pattern the x87 unit never
// makes (a mantissa whose leading one is missing or out of place).
std::optional<FloatValue> ReadSingle(std::string_view bytes);
std::optional<FloatValue> ReadDouble(std::string_view bytes);
std::optional<FloatValue> ReadExtended(std::string_view bytes);

// Appends the bytes of Value, a value of the matching format.
void AppendSingle(const FloatValue& value, std::string& out);
void AppendDouble(const FloatValue& value, std::string& out);
void AppendExtended(const FloatValue& value, std::string& out);
