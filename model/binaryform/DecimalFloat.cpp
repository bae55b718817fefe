#include "DecimalFloat.h"

#include "BigUnsigned.h"

#include <cmath>

namespace {

// Enough digits to tell apart any two neighbouring values of the extended
// type, and any value from a point halfway between two: the exact decimal
// form of such a point has at most about 11,520 significant digits. Digits
// beyond only say whether the number is a little larger.
constexpr std::size_t KeptDigits = 12000;
// 10^Magnitude bounds a decimal from above; beyond these the answer is known
// without arithmetic (the extended type ends near 1.2E4932, 3.6E-4951).
constexpr long long OverflowMagnitude = 5000;
constexpr long long UnderflowMagnitude = -5000;

BigUnsigned FromDigits(const std::string& digits)
{
    BigUnsigned value;
    // Nine digits at a time: a tenth of the multiplications.
    std::size_t i = 0;
    const std::size_t head = digits.size() % 9;
    auto take = [&](std::size_t count) {
        std::uint32_t chunk = 0;
        std::uint32_t scale = 1;
        for (std::size_t k = 0; k < count; ++k, ++i) {
            chunk = chunk * 10 + static_cast<std::uint32_t>(digits[i] - '0');
            scale *= 10;
        }
        value.MultiplyAdd(scale, chunk);
    };
    if (head != 0)
        take(head);
    while (i < digits.size())
        take(9);
    return value;
}

// Num / (Den x 2^Exponent), as a quotient below 2^64 and its remainder over
// the divisor that came with it.
struct ScaledQuotient {
    std::uint64_t quotient;
    BigUnsigned remainder;
    BigUnsigned divisor;
};

ScaledQuotient Divide(const BigUnsigned& num, const BigUnsigned& den, long long exponent)
{
    ScaledQuotient result{0, num, den};
    if (exponent >= 0)
        result.divisor.ShiftLeft(static_cast<std::size_t>(exponent));
    else
        result.remainder.ShiftLeft(static_cast<std::size_t>(-exponent));
    result.quotient = DivideSmallQuotient(result.remainder, result.divisor);
    return result;
}

int BitLength(std::uint64_t value)
{
    int bits = 0;
    for (; value != 0; value >>= 1)
        ++bits;
    return bits;
}

bool RoundsUp(const ScaledQuotient& q, bool moreDigits)
{
    BigUnsigned twice = q.remainder;
    twice.ShiftLeft(1);
    const int against = Compare(twice, q.divisor);
    if (against != 0)
        return against > 0;
    return moreDigits || (q.quotient & 1) != 0;
}

} // namespace

std::optional<FloatValue> NearestFloat(const DecimalNumber& number, const FloatFormat& format)
{
    FloatValue result;
    result.negative = number.negative;
    result.exponent = format.minExponent;
    const std::size_t first = number.digits.find_first_not_of('0');
    if (first == std::string::npos)
        return result;
    std::string digits = number.digits.substr(first);
    long long exponent = number.exponent;
    bool moreDigits = false;
    if (digits.size() > KeptDigits) {
        moreDigits = digits.find_first_not_of('0', KeptDigits) != std::string::npos;
        exponent += static_cast<long long>(digits.size() - KeptDigits);
        digits.resize(KeptDigits);
    }
    const long long magnitude = static_cast<long long>(digits.size()) + exponent;
    if (magnitude > OverflowMagnitude)
        return std::nullopt;
    if (magnitude < UnderflowMagnitude)
        return result;

    BigUnsigned num = FromDigits(digits);
    BigUnsigned den(1);
    if (exponent >= 0)
        num.Multiply(BigUnsigned::Power(10, static_cast<unsigned>(exponent)));
    else
        den = BigUnsigned::Power(10, static_cast<unsigned>(-exponent));

    // The binary exponent that leaves Precision bits in the quotient: the
    // first guess leaves Precision or one fewer.
    const std::uint64_t normalLow = std::uint64_t(1) << (format.precision - 1);
    long long binary = static_cast<long long>(num.BitLength()) - static_cast<long long>(den.BitLength())
                       - format.precision + 1;
    if (binary < format.minExponent)
        binary = format.minExponent;
    ScaledQuotient q = Divide(num, den, binary);
    if (q.quotient < normalLow && binary > format.minExponent)
        q = Divide(num, den, --binary);

    std::uint64_t mantissa = q.quotient;
    if (RoundsUp(q, moreDigits)) {
        ++mantissa;
        if (format.precision < 64 ? mantissa >> format.precision != 0 : mantissa == 0) {
            mantissa = normalLow;
            ++binary;
        }
    }
    if (binary > format.maxExponent)
        return std::nullopt;
    result.mantissa = mantissa;
    result.exponent = static_cast<int>(binary);
    return result;
}

// The free-format digit generation of Steele and White as refined by Burger
// and Dybvig: every value between the midpoints to the two neighbours reads
// back as this one, so digits are produced until the number they make lies
// in that interval.
DecimalDigits ShortestDigits(std::uint64_t mantissa, int exponent, const FloatFormat& format)
{
    const std::uint64_t normalLow = std::uint64_t(1) << (format.precision - 1);
    // At a power of two the neighbour below is half as far as the one above.
    const bool unevenGaps = mantissa == normalLow && exponent > format.minExponent;
    // A midpoint reads back as the neighbour with the even mantissa.
    const bool midpointsReadBack = (mantissa & 1) == 0;
    const int widen = unevenGaps ? 2 : 1;

    // Value = R / S; the interval runs from (R - MMinus) / S to (R + MPlus) / S.
    BigUnsigned r(mantissa);
    BigUnsigned s(1);
    BigUnsigned mPlus(1);
    BigUnsigned mMinus(1);
    if (exponent >= 0) {
        r.ShiftLeft(static_cast<std::size_t>(exponent + widen));
        s.ShiftLeft(static_cast<std::size_t>(widen));
        mPlus.ShiftLeft(static_cast<std::size_t>(exponent + widen - 1));
        mMinus.ShiftLeft(static_cast<std::size_t>(exponent));
    } else {
        r.ShiftLeft(static_cast<std::size_t>(widen));
        s.ShiftLeft(static_cast<std::size_t>(widen - exponent));
        mPlus.ShiftLeft(static_cast<std::size_t>(widen - 1));
    }

    // K is the first power of ten above the interval's top.
    const double log10Value = (static_cast<double>(BitLength(mantissa)) - 1 + exponent) * 0.30102999566398120;
    int k = static_cast<int>(std::ceil(log10Value));
    if (k >= 0)
        s.Multiply(BigUnsigned::Power(10, static_cast<unsigned>(k)));
    else {
        const BigUnsigned scale = BigUnsigned::Power(10, static_cast<unsigned>(-k));
        r.Multiply(scale);
        mPlus.Multiply(scale);
        mMinus.Multiply(scale);
    }
    const auto topReaches = [&](const BigUnsigned& top, const BigUnsigned& limit) {
        return midpointsReadBack ? limit <= top : limit < top;
    };
    for (;;) {
        BigUnsigned top = r;
        top.Add(mPlus);
        if (topReaches(top, s)) {
            s.MultiplyAdd(10);
            ++k;
            continue;
        }
        top.MultiplyAdd(10);
        if (!topReaches(top, s)) {
            r.MultiplyAdd(10);
            mPlus.MultiplyAdd(10);
            mMinus.MultiplyAdd(10);
            --k;
            continue;
        }
        break;
    }

    DecimalDigits result;
    result.point = k;
    for (;;) {
        r.MultiplyAdd(10);
        mPlus.MultiplyAdd(10);
        mMinus.MultiplyAdd(10);
        const auto digit = static_cast<unsigned>(DivideSmallQuotient(r, s));
        const bool lowEnough = midpointsReadBack ? r <= mMinus : r < mMinus;
        BigUnsigned top = r;
        top.Add(mPlus);
        const bool highEnough = topReaches(top, s);
        if (!lowEnough && !highEnough) {
            result.digits.push_back(static_cast<char>('0' + digit));
            continue;
        }
        bool up = highEnough;
        if (lowEnough && highEnough) {
            BigUnsigned twice = r;
            twice.ShiftLeft(1);
            const int against = Compare(twice, s);
            up = against > 0 || (against == 0 && (digit & 1) != 0);
        }
        result.digits.push_back(static_cast<char>('0' + digit + (up ? 1 : 0)));
        break;
    }
    while (!result.digits.empty() && result.digits.back() == '0')
        result.digits.pop_back();
    return result;
}
