/*
 * Converts the stored bytes of a floating-point number to a sign, an integer mantissa and a power
 * of two, and back. Single and double share one pair of routines steered by a layout; extended has
 * its own pair because its leading one is stored, not implied. In both directions a biased
 * exponent of 1 stands for the format's minExponent, and 0 has the same scale but no leading one.
 */
#include "FloatBytes.h"

#include "BinaryFormat.h"

#include <cstdint>

namespace {

// IEEE 754 with FractionBits stored bits of mantissa below a hidden one.
struct IeeeLayout {
    int fractionBits;
    int exponentBits;
    std::size_t size;
    FloatFormat format;
};
// The fraction is one bit shorter than the format's precision, and sign, exponent and fraction
// fill the size exactly: 1 + 8 + 23 = 32 bits.
constexpr IeeeLayout SingleLayout{23, 8, SingleSize, SingleFormat};
constexpr IeeeLayout DoubleLayout{52, 11, DoubleSize, DoubleFormat};

std::optional<FloatValue> ReadIeee(std::string_view bytes, const IeeeLayout& layout)
{
    const std::uint64_t bits = ReadLittleEndian(bytes.substr(0, layout.size));
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << layout.fractionBits) - 1);
    const auto biased = static_cast<int>((bits >> layout.fractionBits) & ((1u << layout.exponentBits) - 1));
    if (biased == (1 << layout.exponentBits) - 1)
        return std::nullopt;
    FloatValue value;
    value.negative = (bits >> (layout.size * 8 - 1)) != 0;
    value.mantissa = biased == 0 ? fraction : fraction | (std::uint64_t(1) << layout.fractionBits);
    // For the single 0x3FC00000, biased is 127 and the mantissa 0xC00000, so the exponent is -149
    // + 127 - 1 = -23 and the value 12582912 / 8388608 = 1.5.
    value.exponent = biased == 0 ? layout.format.minExponent : layout.format.minExponent + biased - 1;
    return value;
}

void AppendIeee(const FloatValue& value, const IeeeLayout& layout, std::string& out)
{
    const std::uint64_t hidden = std::uint64_t(1) << layout.fractionBits;
    // Without the hidden bit the exponent field becomes 0 and value.exponent is ignored, so a
    // nonzero value of that kind must already stand at minExponent.
    const bool normal = (value.mantissa & hidden) != 0;
    const std::uint64_t biased = normal ? static_cast<std::uint64_t>(value.exponent - layout.format.minExponent + 1) : 0;
    std::uint64_t bits = (value.mantissa & (hidden - 1)) | (biased << layout.fractionBits);
    if (value.negative)
        bits |= std::uint64_t(1) << (layout.size * 8 - 1);
    AppendLittleEndian(bits, layout.size, out);
}

constexpr int ExtendedTopExponent = 0x7FFF;
constexpr std::uint64_t LeadingOne = std::uint64_t(1) << 63;

} // namespace

std::optional<FloatValue> ReadSingle(std::string_view bytes)
{
    return ReadIeee(bytes, SingleLayout);
}

std::optional<FloatValue> ReadDouble(std::string_view bytes)
{
    return ReadIeee(bytes, DoubleLayout);
}

std::optional<FloatValue> ReadExtended(std::string_view bytes)
{
    const std::uint64_t mantissa = ReadLittleEndian(bytes.substr(0, 8));
    const auto signAndExponent = static_cast<unsigned>(ReadLittleEndian(bytes.substr(8, 2)));
    const auto biased = static_cast<int>(signAndExponent & ExtendedTopExponent);
    const bool leadingOne = (mantissa & LeadingOne) != 0;
    // The leading one stands exactly in the normal range; below it (biased
    // 0) it is missing; the top exponent is infinity and NaN.
    if (biased == ExtendedTopExponent || leadingOne != (biased != 0))
        return std::nullopt;
    FloatValue value;
    value.negative = (signAndExponent & 0x8000) != 0;
    value.mantissa = mantissa;
    value.exponent = biased == 0 ? ExtendedFormat.minExponent : ExtendedFormat.minExponent + biased - 1;
    return value;
}

void AppendSingle(const FloatValue& value, std::string& out)
{
    AppendIeee(value, SingleLayout, out);
}

void AppendDouble(const FloatValue& value, std::string& out)
{
    AppendIeee(value, DoubleLayout, out);
}

void AppendExtended(const FloatValue& value, std::string& out)
{
    const bool normal = (value.mantissa & LeadingOne) != 0;
    unsigned signAndExponent = normal ? static_cast<unsigned>(value.exponent - ExtendedFormat.minExponent + 1) : 0;
    if (value.negative)
        signAndExponent |= 0x8000;
    // The mantissa goes first and whole, because ReadExtended takes it from bytes 0 to 7 and the
    // sign and exponent from bytes 8 and 9.
    AppendLittleEndian(value.mantissa, 8, out);
    AppendLittleEndian(signAndExponent, 2, out);
}
