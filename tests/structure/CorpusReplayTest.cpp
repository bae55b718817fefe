// The fuzz targets' rules, run in every build over the seed corpus and over
// inputs too large for the fuzzer to reach.
#include "FormInvariants.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Reserves the full size up front, so that building inputs of many thousand pieces does not
// reallocate.
std::string Repeat(std::string_view piece, std::size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out.append(piece);
    return out;
}

TEST(FuzzRules, HoldOnEverySeed)
{
    // Counted so that an empty seed directory fails the test instead of passing with nothing
    // checked.
    std::size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TESSEL_FUZZ_SEEDS)) {
        ++seeds;
        EXPECT_EQ(CheckFormInvariants(ReadAll(entry.path().u8string())), "") << entry.path().filename();
    }
    EXPECT_GT(seeds, 0u) << "no seeds in " << TESSEL_FUZZ_SEEDS;
}

struct LargeInput {
    const char* name;
    std::string bytes;
    // Handed to InvariantOptions for this input. It is off for 1200 nested objects and on for 600.
    bool clearEveryEntry;
};

TEST(FuzzRules, HoldOnLargeInputs)
{
    // All headers come before all ends, so each end closes the innermost open object and the depth
    // reaches 1200.
    const std::string nested = Repeat("object A: TA\r\n", 1200) + Repeat("end\r\n", 1200);
    // Sizes are written as shifts where a power of two is meant: 1 << 20 makes a caption of
    // 1,048,576 letters on one line.
    const LargeInput cases[] = {
        {"nesting far deeper than the node stack", nested, false},
        {"nesting deeper than the node stack, cleared", Repeat("object A: TA\n", 600) + Repeat("end\n", 600), true},
        {"a hundred thousand ends", Repeat("end\r\n", 100000) + "object A: TA\r\nend\r\n", true},
        {"ends before and after every object", Repeat("end\nobject A: TA\n  item\nend\nend\nend>\n", 2000), false},
        {"one line of a megabyte", "object A: TA\r\n  Caption = '" + std::string(1 << 20, 'x') + "'\r\nend\r\n", true},
        {"no line break at all", "object A: TA" + std::string(1 << 16, ' ') + "end", true},
        {"only CRs", std::string(50000, '\r'), true},
        {"only LFs after a header", "object A: TA" + std::string(50000, '\n') + "end", true},
        {"bytes 0 and 255", Repeat(std::string("object\0 A: TA\r\n\xff\r\nobject B\0: TB\r\nend\0\r\nend\r\n", 33), 500),
         true},
        {"unclosed objects", Repeat("object A: TA\n  item\n", 800), false},
    };
    for (const LargeInput& c : cases) {
        InvariantOptions options;
        options.clearEveryEntry = c.clearEveryEntry;
        // An empty result means that every rule held; otherwise it is the problem's text. EXPECT
        // lets the remaining inputs run after a failure.
        EXPECT_EQ(CheckFormInvariants(c.bytes, options), "") << c.name;
    }
}

} // namespace
