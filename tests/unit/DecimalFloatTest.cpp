#include "DecimalFloat.h"

#include <gtest/gtest.h>

namespace {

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
    const std::uint64_t top = std::uint64_t(1) << 52;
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
        if (c.mantissa != 0) {
            EXPECT_EQ(value->exponent, c.exponent) << c.name;
        }
    }
    EXPECT_FALSE(NearestFloat(Decimal("17976931348623159", 292), DoubleFormat));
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

} // namespace
