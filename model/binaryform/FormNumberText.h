// How the text form writes numbers that are not integers, and reading them
// back. The form designer writes an extended value with 18 decimals
// ("1.500000000000000000"), which also tells it from an integer, and the
// other types with a letter after the shortest digits: "1.5s" single,
// "1.5c" currency, "36892.4147108796d" a date. Tessel writes as many digits
// as the value needs to read back to the same bits (beyond 18 decimals when
// needed), and switches to an exponent ("1.5E-30") where the plain digits
// would run long.
#pragma once

#include "DecimalFloat.h"

#include <cstdint>
#include <optional>
#include <string>

std::string ExtendedText(const FloatValue& value);
std::string SingleText(const FloatValue& value);
std::string DateText(const FloatValue& value);
// Value counts ten-thousandths.
std::string CurrencyText(std::int64_t value);

// The currency value (in ten-thousandths) nearest to Number, ties to even;
// none beyond 64 bits.
std::optional<std::int64_t> CurrencyValue(const DecimalNumber& number);
// Number when it is a whole number of 64 bits; none otherwise.
std::optional<std::int64_t> IntegerValue(const DecimalNumber& number);
