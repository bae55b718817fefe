/*
 * Checks the conversion between decimal digits and binary floating point in both directions. A
 * binary value is a mantissa times a power of two. NearestFloat takes digits as a whole number
 * times a power of ten, while ShortestDigits gives them as a fraction, 0.digits times ten to the
 * point, so the tests convert between the two forms. Worked cases cover ties and the ends of the
 * range. Where the standard library can write the shortest digits itself, many singles and doubles
 * are also compared with its answer.
 */
#include "DecimalFloat.h"
#include "FloatBytes.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <random>

namespace {

// The digits are a whole number and exponent is the power of ten it is multiplied by: "0001" with
// -1 is 0.1.
DecimalNumber Decimal(const std::string& digits, long long exponent, bool negative = false)
{
    return DecimalNumber{negative, digits, exponent};
}

// Reading rounds to the nearest value, a tie to the even mantissa, however
// many digits come; a value beyond the largest is refused.
TEST(DecimalFloat, ReadingRoundsToTheNearestValue)
{
    struct Case {
        const char* name;
        DecimalNumber number;
        std::uint64_t mantissa;
        int exponent;
    };
    // 2^52 is the smallest mantissa of a normal double, whose mantissas have 53 bits.
    const std::uint64_t top = std::uint64_t(1) << 52;
    // Above 2^53 doubles are 2 apart. 2^53 + 1 lies midway between mantissas top and top + 1 and
    // goes to top, the even one; 2^53 + 3 lies between top + 1 and top + 2 and goes up. With a 1
    // far behind it, 2^53 + 1 is no longer a tie, so it must go to top + 1.
    const Case cases[] = {
        {"2^53 + 1 ties down to even", Decimal("9007199254740993", 0), top, 1},
        {"2^53 + 3 ties up to even", Decimal("9007199254740995", 0), top + 2, 1},
        // The digit that breaks the tie stands beyond the 12,000 kept.
        {"a tie broken far out", Decimal("9007199254740993" + std::string(12000, '0') + "1", -12001), top + 1, 1},
        {"half the smallest double is a tie to zero", Decimal("24703282292062327", -340), 0, -1074},
        {"just above that half", Decimal("24703282292062328", -340), 1, -1074},
        {"the largest double", Decimal("17976931348623157", 292), (top << 1) - 1, 971},
        {"leading zeros and 0.1", Decimal("0001", -1), 0x1999999999999AULL, -56},
    };
    for (const Case& c : cases) {
        const std::optional<FloatValue> value = NearestFloat(c.number, DoubleFormat);
        ASSERT_TRUE(value) << c.name;
        EXPECT_EQ(value->mantissa, c.mantissa) << c.name;
        // Zero is zero with whatever exponent, so only its mantissa is compared.
        if (c.mantissa != 0) {
            EXPECT_EQ(value->exponent, c.exponent) << c.name;
        }
    }
    EXPECT_FALSE(NearestFloat(Decimal("17976931348623159", 292), DoubleFormat));
    // Exponents far outside the range are answered differently at the two ends: too large gives no
    // value, too small gives zero.
    EXPECT_FALSE(NearestFloat(Decimal("1", 999999999), ExtendedFormat));
    EXPECT_EQ(NearestFloat(Decimal("1", -999999999), ExtendedFormat)->mantissa, 0u);
}

TEST(DecimalFloat, WritingGivesTheFewestDigitsThatReadBack)
{
    struct Case {
        const char* name;
        std::uint64_t mantissa;
        int exponent;
        FloatFormat format;
        const char* digits;
        int point;
    };
    const std::uint64_t top = std::uint64_t(1) << 52;
    // The point belongs to the form 0.digits: "5" with -323 is 0.5E-323, that is 5E-324, and "1"
    // with 24 is 1E23.
    const Case cases[] = {
        {"0.1", 0x1999999999999AULL, -56, DoubleFormat, "1", 0},
        {"smallest double", 1, -1074, DoubleFormat, "5", -323},
        // At a power of two the gap below is half the gap above.
        {"smallest normal double", top, -1074, DoubleFormat, "22250738585072014", -307},
        {"1E23 is not quite 1E23", 0x152D02C7E14AF6ULL, 24, DoubleFormat, "1", 24},
        {"largest double", (top << 1) - 1, 971, DoubleFormat, "17976931348623157", 309},
        {"one third in extended", 0xAAAAAAAAAAAAAAABULL, -65, ExtendedFormat, "33333333333333333334", 0},
        {"0.1 in single", 0xCCCCCD, -27, SingleFormat, "1", 0},
    };
    for (const Case& c : cases) {
        const DecimalDigits d = ShortestDigits(c.mantissa, c.exponent, c.format);
        EXPECT_EQ(d.digits, c.digits) << c.name;
        EXPECT_EQ(d.point, c.point) << c.name;
        const std::optional<FloatValue> back =
            NearestFloat(Decimal(d.digits, d.point - static_cast<long long>(d.digits.size())), c.format);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(back->mantissa, c.mantissa) << c.name;
    }
}

#if defined(__cpp_lib_to_chars)
// The shortest digits as the standard library writes them: std::to_chars
// without a precision gives the fewest digits that read back, the nearest
// to the value where several are as short.
template <class Float> DecimalDigits StandardShortestDigits(Float value)
{
    char buffer[64];
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    // std::to_chars writes no closing zero, so the length comes from the pointer it returns.
    const std::string text(buffer, end.ptr);  // "1.2345e+02"
    const std::size_t e = text.find('e');
    DecimalDigits d;
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            d.digits.push_back(text[i]);
    }
    // Zeros at the end carry no value once the point is known. A value of zero would be left with
    // no digits at all, which is why the caller skips it.
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    // Scientific form has one digit before its point and ours has none, hence the 1: "1.2345e+02"
    // is 0.12345E3, so the point is 3.
    d.point = std::stoi(text.substr(e + 1)) + 1;
    return d;
}

// Bit patterns across the whole range, with the edges where the spacing of
// values changes (the smallest, the largest, near powers of two).
template <class Bits> std::vector<Bits> SampleBits(int exponentBits, int fractionBits)
{
    std::vector<Bits> samples;
    // An exponent field of all ones marks infinities and NaNs, so the loop stops below it.
    const Bits top = static_cast<Bits>((Bits(1) << exponentBits) - 1);
    for (Bits exponent = 0; exponent < top; ++exponent) {
        // The first three values and the last one of each exponent, so both sides of each power of
        // two are covered.
        for (const Bits fraction : {Bits(0), Bits(1), Bits(2), static_cast<Bits>((Bits(1) << fractionBits) - 1)})
            samples.push_back(static_cast<Bits>(exponent << fractionBits | fraction));
    }
    // The fixed seed gives the same samples on each run, so a failure can be repeated.
    std::mt19937_64 random(20240611);
    while (samples.size() < 60000) {
        // The shift clears the top bit of the mask, which is the sign, so the samples are never
        // negative.
        const auto bits = static_cast<Bits>(random() & (std::numeric_limits<Bits>::max() >> 1));
        if ((bits >> fractionBits) != top)  // not an infinity or a NaN
            samples.push_back(bits);
    }
    return samples;
}

// Reads each sample with our reader, writes its shortest digits and compares them with the
// standard library's. It returns nothing because ASSERT_TRUE needs that.
template <class Float, class Bits>
void CompareWithStandardLibrary(int exponentBits, int fractionBits, const FloatFormat& format,
                                std::optional<FloatValue> (*read)(std::string_view))
{
    std::size_t differ = 0;
    for (const Bits bits : SampleBits<Bits>(exponentBits, fractionBits)) {
        Float value;
        std::memcpy(&value, &bits, sizeof value);
        if (value == 0)
            continue;
        char bytes[sizeof bits];
        // The lowest byte goes first whatever the machine's own byte order, as the readers take
        // their bytes that way.
        for (std::size_t i = 0; i < sizeof bits; ++i)
            bytes[i] = static_cast<char>(bits >> (8 * i));
        const std::optional<FloatValue> ours = read(std::string_view(bytes, sizeof bytes));
        ASSERT_TRUE(ours) << bits;
        const DecimalDigits digits = ShortestDigits(ours->mantissa, ours->exponent, format);
        const DecimalDigits expected = StandardShortestDigits(value);
        if (digits.digits != expected.digits || digits.point != expected.point) {
            // Only the first five differences are printed; the rest are just counted.
            if (++differ <= 5)
                ADD_FAILURE() << "bits " << std::hex << bits << ": 0." << digits.digits << "E" << std::dec
                              << digits.point << ", the standard library 0." << expected.digits << "E" << expected.point;
        }
    }
    EXPECT_EQ(differ, 0u);
}

TEST(DecimalFloat, ShortestDigitsAreTheStandardLibrarysForSinglesAndDoubles)
{
    // The numbers are the widths of the exponent and fraction fields: 8 and 23 bits in a single,
    // 11 and 52 in a double.
    CompareWithStandardLibrary<float, std::uint32_t>(8, 23, SingleFormat, ReadSingle);
    CompareWithStandardLibrary<double, std::uint64_t>(11, 52, DoubleFormat, ReadDouble);
}
#else
TEST(DecimalFloat, ShortestDigitsAreTheStandardLibrarysForSinglesAndDoubles)
{
    // The test keeps its name in this branch, so it is listed as skipped instead of vanishing from
    // the run.
    GTEST_SKIP() << "this standard library has no std::to_chars for floating point";
}
#endif

} // namespace
