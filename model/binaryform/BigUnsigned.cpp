/*
 * Arithmetic on unsigned integers held as 32-bit limbs, lowest first, with 64-bit intermediates to
 * catch carries. Zero is the empty limb list, and no operation may leave a zero limb at the top,
 * because BitLength and Compare judge size by the limb count. Operations that can shrink the
 * number therefore end in Trim. DivideSmallQuotient builds on the shifts, Compare and Subtract to
 * do binary long division.
 */
#include "BigUnsigned.h"

#include <algorithm>
#include <cassert>

BigUnsigned::BigUnsigned(std::uint64_t value)
{
    while (value != 0) {
        limbs_.push_back(static_cast<std::uint32_t>(value));
        value >>= 32;
    }
}

// Each set bit of the exponent multiplies in the matching square: for exponent 5 (binary 101) the
// result takes base^1 and base^4. An exponent of 0 gives 1.
BigUnsigned BigUnsigned::Power(std::uint32_t base, unsigned exponent)
{
    BigUnsigned result(1);
    BigUnsigned square(base);
    while (exponent != 0) {
        if (exponent & 1)
            result.Multiply(square);
        exponent >>= 1;
        // Skipped after the last bit, where the square would be the largest and go unused.
        if (exponent != 0)
            square.Multiply(square);
    }
    return result;
}

std::size_t BigUnsigned::BitLength() const
{
    if (limbs_.empty())
        return 0;
    std::size_t bits = 32 * (limbs_.size() - 1);
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1)
        ++bits;
    return bits;
}

std::uint64_t BigUnsigned::Low64() const
{
    std::uint64_t value = 0;
    if (!limbs_.empty())
        value = limbs_[0];
    if (limbs_.size() > 1)
        value |= std::uint64_t(limbs_[1]) << 32;
    return value;
}

void BigUnsigned::MultiplyAdd(std::uint32_t factor, std::uint32_t addend)
{
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
        // Cannot overflow: (2^32 - 1)^2 plus a carry of at most 2^32 - 1 stays below 2^64.
        const std::uint64_t product = std::uint64_t(limb) * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0)
        limbs_.push_back(static_cast<std::uint32_t>(carry));
    // A factor of 0 leaves zero limbs, which must go.
    Trim();
}

void BigUnsigned::Multiply(const BigUnsigned& factor)
{
    if (limbs_.empty() || factor.limbs_.empty()) {
        limbs_.clear();
        return;
    }
    // The product is built apart from both operands, so a number may be multiplied by itself, as
    // Power does.
    std::vector<std::uint32_t> product(limbs_.size() + factor.limbs_.size(), 0);
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < factor.limbs_.size(); ++j) {
            // The largest possible sum, (2^32 - 1)^2 + 2 * (2^32 - 1), is exactly 2^64 - 1 and
            // just fits.
            const std::uint64_t sum = std::uint64_t(limbs_[i]) * factor.limbs_[j] + product[i + j] + carry;
            product[i + j] = static_cast<std::uint32_t>(sum);
            carry = sum >> 32;
        }
        // Assigned, not added: earlier rows have not reached this limb yet.
        product[i + factor.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    limbs_ = std::move(product);
    Trim();
}

void BigUnsigned::ShiftLeft(std::size_t bits)
{
    // Zero must stay empty; inserting limbs below it would break the rule about the top limb.
    if (limbs_.empty() || bits == 0)
        return;
    const std::size_t whole = bits / 32;
    const unsigned part = bits % 32;
    // A shift by whole limbs skips this, since shifting a 32-bit limb by 32 is undefined. A shift
    // by 35 moves the bits by 3 here and adds one zero limb below.
    if (part != 0) {
        std::uint32_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint32_t next = limb >> (32 - part);
            limb = (limb << part) | carry;
            carry = next;
        }
        if (carry != 0)
            limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), whole, 0);
}

void BigUnsigned::ShiftRightOne()
{
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        // Going upwards, the next limb is still unshifted, so its lowest bit can be taken as this
        // limb's highest.
        const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0;
        limbs_[i] = (limbs_[i] >> 1) | high;
    }
    Trim();
}

void BigUnsigned::Add(const BigUnsigned& other)
{
    if (limbs_.size() < other.limbs_.size())
        limbs_.resize(other.limbs_.size(), 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        const std::uint64_t sum = std::uint64_t(limbs_[i]) + (i < other.limbs_.size() ? other.limbs_[i] : 0) + carry;
        limbs_[i] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
        // Past the other number's limbs and without a carry, the rest stays as it is.
        if (carry == 0 && i >= other.limbs_.size())
            break;
    }
    if (carry != 0)
        limbs_.push_back(static_cast<std::uint32_t>(carry));
}

void BigUnsigned::Subtract(const BigUnsigned& other)
{
    assert(other <= *this);
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        std::int64_t difference = std::int64_t(limbs_[i]) - (i < other.limbs_.size() ? other.limbs_[i] : 0) - borrow;
        borrow = difference < 0 ? 1 : 0;
        // A negative difference borrows 2^32 from the next limb: 0 - 1 becomes 0xFFFFFFFF with a
        // borrow of 1.
        if (difference < 0)
            difference += std::int64_t(1) << 32;
        limbs_[i] = static_cast<std::uint32_t>(difference);
        if (borrow == 0 && i >= other.limbs_.size())
            break;
    }
    Trim();
}

int Compare(const BigUnsigned& a, const BigUnsigned& b)
{
    // More limbs means a larger number only because the top limb is not zero.
    if (a.limbs_.size() != b.limbs_.size())
        return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
        if (a.limbs_[i] != b.limbs_[i])
            return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
}

void BigUnsigned::Trim()
{
    while (!limbs_.empty() && limbs_.back() == 0)
        limbs_.pop_back();
}

std::uint64_t DivideSmallQuotient(BigUnsigned& dividend, const BigUnsigned& divisor)
{
    const std::size_t dividendBits = dividend.BitLength();
    const std::size_t divisorBits = divisor.BitLength();
    // The dividend is smaller than the divisor, so it is already the remainder.
    if (dividendBits < divisorBits)
        return 0;
    const std::size_t shift = dividendBits - divisorBits;
    // A quotient below 2^64 may still leave 64 bits between the lengths.
    assert(shift <= 64);
    BigUnsigned step = divisor;
    step.ShiftLeft(shift);
    std::uint64_t quotient = 0;
    // Step is the divisor times 2^bit. For 100 / 7 the shift is 4: 112 is too large, then 56, 28
    // and 14 are subtracted, giving 8 + 4 + 2 = 14 and leaving 2.
    for (std::size_t bit = shift + 1; bit-- > 0;) {
        if (step <= dividend) {
            // With a shift of 64 the first step may only be compared; subtracting it would mean a
            // quotient of 2^64 or more.
            assert(bit < 64);
            dividend.Subtract(step);
            quotient |= std::uint64_t(1) << bit;
        }
        step.ShiftRightOne();
    }
    return quotient;
}
