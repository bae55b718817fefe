// Exact conversion between binary floating-point values and decimal digits,
// for the three sizes a binary form holds (4, 8 and the 10-byte extended).
// The text form writes every such value in decimal, and a round trip through
// the text must give back the same bits: the digits written are the fewest
// that read back to the value, and reading rounds to the nearest value (ties
// to the even one) however many digits it is given. Both are done on whole
// integers, never through the machine's own floating point, whose long
// double is the extended type on some compilers only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A binary format as far as rounding goes: a value is Mantissa x 2^Exponent
// with Mantissa below 2^Precision; Exponent is at least MinExponent (the
// scale of the values below the normal range) and at most MaxExponent.
struct FloatFormat {
    int precision;
    int minExponent;
    int maxExponent;
};
constexpr FloatFormat SingleFormat{24, -149, 104};
constexpr FloatFormat DoubleFormat{53, -1074, 971};
constexpr FloatFormat ExtendedFormat{64, -16445, 16320};

// A finite value of some format: zero when Mantissa is 0. A normal value's
// mantissa has its top bit (Precision - 1) set; only at MinExponent may it be
// below.
struct FloatValue {
    bool negative = false;
    std::uint64_t mantissa = 0;
    int exponent = 0;
};

// 0.DIGITS x 10^Point: digits with no leading or trailing zero; empty for zero.
struct DecimalDigits {
    std::string digits;
    int point = 0;
};

// The fewest digits that read back (NearestFloat) to the positive value
// Mantissa x 2^Exponent of Format.
DecimalDigits ShortestDigits(std::uint64_t mantissa, int exponent, const FloatFormat& format);

// DIGITS x 10^Exponent, as read from text: Digits may have leading zeros.
struct DecimalNumber {
    bool negative = false;
    std::string digits;
    long long exponent = 0;
};

// The value of Format nearest to Number (ties to an even mantissa); none
// when it lies beyond the format's largest value.
std::optional<FloatValue> NearestFloat(const DecimalNumber& number, const FloatFormat& format);
