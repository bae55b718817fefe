// Unsigned integers of any size, as far as exact decimal conversion of
// floating-point values needs them: the products and quotients involved run
// to thousands of bits for the extremes of the 10-byte extended type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class BigUnsigned {
public:
    BigUnsigned() = default;
    explicit BigUnsigned(std::uint64_t value);
    // Base to the power Exponent, by repeated squaring.
    static BigUnsigned Power(std::uint32_t base, unsigned exponent);

    bool IsZero() const { return limbs_.empty(); }
    // The number of bits up to the highest one; 0 for zero.
    std::size_t BitLength() const;
    // The value when it fits in 64 bits; the low 64 bits otherwise.
    std::uint64_t Low64() const;

    void MultiplyAdd(std::uint32_t factor, std::uint32_t addend = 0);
    void Multiply(const BigUnsigned& factor);
    void ShiftLeft(std::size_t bits);
    void ShiftRightOne();
    void Add(const BigUnsigned& other);
    // Needs Other <= *this.
    void Subtract(const BigUnsigned& other);

    friend int Compare(const BigUnsigned& a, const BigUnsigned& b);
    friend bool operator<(const BigUnsigned& a, const BigUnsigned& b) { return Compare(a, b) < 0; }
    friend bool operator<=(const BigUnsigned& a, const BigUnsigned& b) { return Compare(a, b) <= 0; }
    friend bool operator==(const BigUnsigned& a, const BigUnsigned& b) { return a.limbs_ == b.limbs_; }

private:
    void Trim();

    // Least significant first; no zero limb at the top.
    std::vector<std::uint32_t> limbs_;
};

// The quotient Dividend / Divisor when it is below 2^64; Dividend becomes
// the remainder. Divisor must not be zero.
std::uint64_t DivideSmallQuotient(BigUnsigned& dividend, const BigUnsigned& divisor);
