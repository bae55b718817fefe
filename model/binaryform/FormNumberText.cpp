/*
 * Turns floating-point and currency values into decimal text, and parsed decimals into 64-bit
 * integers. The floating-point writers get their shortest digits from ShortestDigits and share one
 * layout routine, differing in format, least number of decimals and suffix. Currency stays in
 * integer arithmetic throughout, as a count of ten-thousandths. Both readers strip leading zeros,
 * scale by adding or cutting digits, and check the range first as an unsigned magnitude and then
 * with the sign.
 */
#include "FormNumberText.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

// Plain digits while the point stands within these bounds; an exponent beyond.
constexpr int MaxIntegerDigits = 18;
// Counts the zeros right after the point too, not just the significant digits.
constexpr int MaxFractionDigits = 24;
constexpr int ExtendedDecimals = 18;

// Lays out 0.DIGITS x 10^point. minDecimals pads with zeros but never cuts digits, and the
// exponent form ignores it. A negative zero keeps its sign.
std::string DecimalText(bool negative, const DecimalDigits& d, int minDecimals)
{
    std::string text = negative ? "-" : "";
    const int count = static_cast<int>(d.digits.size());
    if (count == 0) {
        text += "0";
        if (minDecimals > 0)
            text += "." + std::string(static_cast<std::size_t>(minDecimals), '0');
        return text;
    }
    // count - d.point is the number of decimals plain digits would need. Digits "15" with point
    // -29 would need 31, so they become "1.5E-30"; the exponent is point - 1 because one digit
    // moves in front of the point.
    if (d.point > MaxIntegerDigits || count - d.point > MaxFractionDigits) {
        text += d.digits.substr(0, 1);
        if (count > 1)
            text += "." + d.digits.substr(1);
        return text + "E" + std::to_string(d.point - 1);
    }
    if (d.point <= 0)
        text += "0";
    else
        text += d.digits.substr(0, static_cast<std::size_t>(std::min(d.point, count)))
                + std::string(static_cast<std::size_t>(std::max(d.point - count, 0)), '0');
    // At most one of the two zero fills applies: "15" with point 3 gives "150", with point 1
    // "1.5", and with point -2 "0.0015".
    std::string decimals = std::string(static_cast<std::size_t>(std::max(-d.point, 0)), '0')
                           + d.digits.substr(static_cast<std::size_t>(std::clamp(d.point, 0, count)));
    if (static_cast<int>(decimals.size()) < minDecimals)
        decimals.append(static_cast<std::size_t>(minDecimals) - decimals.size(), '0');
    if (!decimals.empty())
        text += "." + decimals;
    return text;
}

std::string FloatText(const FloatValue& value, const FloatFormat& format, int minDecimals)
{
    DecimalDigits digits;
    // ShortestDigits takes positive values only; for zero the digits stay empty, which DecimalText
    // writes as "0".
    if (value.mantissa != 0)
        digits = ShortestDigits(value.mantissa, value.exponent, format);
    return DecimalText(value.negative, digits, minDecimals);
}

// Digits as an unsigned number, none past 64 bits.
std::optional<std::uint64_t> Unsigned(std::string_view digits)
{
    std::uint64_t value = 0;
    // from_chars reports an error on empty input, but here no digits means zero, as
    // WithoutLeadingZeros leaves it.
    if (digits.empty())
        return value;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> Signed(bool negative, std::uint64_t magnitude)
{
    constexpr std::uint64_t Limit = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    // The negative range reaches one further, to 2^63. That magnitude has no positive int64
    // counterpart to negate, so it is returned as the minimum directly.
    if (magnitude > Limit + (negative ? 1 : 0))
        return std::nullopt;
    if (negative)
        return magnitude == Limit + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

std::string WithoutLeadingZeros(const std::string& digits)
{
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string() : digits.substr(first);
}

} // namespace

std::string ExtendedText(const FloatValue& value)
{
    return FloatText(value, ExtendedFormat, ExtendedDecimals);
}

std::string SingleText(const FloatValue& value)
{
    return FloatText(value, SingleFormat, 0) + "s";
}

std::string DateText(const FloatValue& value)
{
    return FloatText(value, DoubleFormat, 0) + "d";
}

std::string CurrencyText(std::int64_t value)
{
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest int64, whose magnitude does not
    // fit the signed type.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10000);
    // Adding 10000 keeps the fraction's leading zeros: a magnitude of 10005 leaves 5, which
    // becomes "10005" and then "0005", giving "1.0005c".
    std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += "." + fraction;
    return text + "c";
}

std::optional<std::int64_t> IntegerValue(const DecimalNumber& number)
{
    std::string digits = WithoutLeadingZeros(number.digits);
    // A nonzero digit followed by 20 or more zeros exceeds 64 bits, so the limit also keeps the
    // padding below short. Zero passes with any exponent that is not negative.
    if (number.exponent < 0 || (!digits.empty() && number.exponent > 19))
        return std::nullopt;
    if (!digits.empty())
        digits.append(static_cast<std::size_t>(number.exponent), '0');
    const std::optional<std::uint64_t> magnitude = Unsigned(digits);
    if (!magnitude)
        return std::nullopt;
    return Signed(number.negative, *magnitude);
}

std::optional<std::int64_t> CurrencyValue(const DecimalNumber& number)
{
    // Ten-thousandths: the digits with the point four places to the right.
    std::string digits = WithoutLeadingZeros(number.digits);
    if (digits.empty())
        return 0;
    const long long shift = number.exponent + 4;
    if (shift >= 0) {
        if (shift > 19)
            return std::nullopt;
        digits.append(static_cast<std::size_t>(shift), '0');
        const std::optional<std::uint64_t> magnitude = Unsigned(digits);
        return magnitude ? Signed(number.negative, *magnitude) : std::nullopt;
    }
    // With a negative shift the last -shift digits fall below a ten-thousandth. "123455" with
    // exponent -5 has shift -1: whole is "12345", rest is "5", and the tie goes to the even 12346.
    const auto dropped = static_cast<std::size_t>(std::min<long long>(-shift, static_cast<long long>(digits.size())));
    const std::string whole = digits.substr(0, digits.size() - dropped);
    std::string rest = digits.substr(digits.size() - dropped);
    // Only a rest that reaches the first dropped place can round up.
    const bool reachesHalf = -shift == static_cast<long long>(dropped);
    std::optional<std::uint64_t> magnitude = whole.empty() ? std::optional<std::uint64_t>(0) : Unsigned(whole);
    if (!magnitude)
        return std::nullopt;
    if (reachesHalf && !rest.empty()) {
        const std::string half = "5" + std::string(rest.size() - 1, '0');
        // Both strings have the same length, so comparing them as text orders them as numbers.
        const int against = rest.compare(half);
        if (against > 0 || (against == 0 && (*magnitude & 1) != 0)) {
            // Incrementing here would wrap to 0, which Signed would accept as a valid result.
            if (*magnitude == std::numeric_limits<std::uint64_t>::max())
                return std::nullopt;
            ++*magnitude;
        }
    }
    return Signed(number.negative, *magnitude);
}
