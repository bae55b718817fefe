/*
 * Tests the scan that finds the lines belonging to one object of a form text, leaving out those of
 * objects nested in it, and the clearing that blanks these lines in place. The scan tests mostly
 * go through a helper that takes and returns 1-based line numbers, while the clearing tests pass
 * 0-based indexes straight to the functions. Clearing is held to two rules: every line keeps its
 * length, and a block that can not be read with certainty is left as it was.
 */
#include "BlockScan.h"
#include "FormMessages.h"
#include "FormFixtures.h"
#include "LineList.h"
#include "OutlineBuilder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

using Lines = std::vector<std::size_t>;

// 1-based line numbers, as the outline labels name them.
Lines OwnLineNumbers(const std::string& text, std::size_t headerLine)
{
    const LineList lines(text);
    Lines numbers;
    for (std::size_t i : ScanOwnLines(lines, lines.size(), headerLine - 1).lines)
        numbers.push_back(i + 1);
    return numbers;
}

struct ScanCase {
    const char* name;
    std::size_t headerLine;
    Lines own;
};

TEST(BlockScan, OwnLinesOfTheWorkedExample)
{
    const ScanCase cases[] = {
        {"root skips every child block", 1, {1, 2, 18}},
        {"panel skips its button", 3, {3, 4, 8}},
        {"leaf", 5, {5, 6, 7}},
        {"collection items are own lines", 9, {9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {"not a header", 2, {}},
        {"past the end", 40, {}},
    };
    for (const ScanCase& c : cases)
        EXPECT_EQ(OwnLineNumbers(WorkedExample(), c.headerLine), c.own) << c.name;
}

TEST(BlockScan, EveryOpenerIsANestedLevel)
{
    const std::string text = Form({
        "object Form1: TForm1",     // 1
        "  inline Frame1: TFrame1", // 2
        "    object B: TButton",    // 3
        "    end",                  // 4
        "  end",                    // 5
        "  object TLabel",          // 6
        "  end",                    // 7
        "  Caption = 'x'",          // 8
        "end",                      // 9
    });
    EXPECT_EQ(OwnLineNumbers(text, 1), (Lines{1, 8, 9}));
    EXPECT_EQ(OwnLineNumbers(text, 2), (Lines{2, 5}));
}

TEST(BlockScan, ItemsInsideItemsNest)
{
    const std::string text = Form({
        "object Bar: TActionMainMenuBar", // 1
        "  ActionBars = <",               // 2
        "    item",                       // 3
        "      Items = <",                // 4
        "        item",                   // 5
        "          Caption = 'File'",     // 6
        "        end>",                   // 7
        "    end>",                       // 8
        "  object Inside: TPanel",        // 9
        "  end",                          // 10
        "  Left = 4",                     // 11
        "end",                            // 12
    });
    EXPECT_EQ(OwnLineNumbers(text, 1), (Lines{1, 2, 3, 4, 5, 6, 7, 8, 11, 12}));
}

TEST(BlockScan, ClearingBlanksOwnLinesAndKeepsEveryLength)
{
    LineList lines(WorkedExample());
    // Clearing changes the LineList itself, so the comparison needs a copy taken first.
    const LineList before = lines;
    const ClearResult result = ClearOwnLines(lines, lines.size(), 2);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.lines, (Lines{2, 3, 7}));
    ASSERT_EQ(lines.size(), before.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool own = i == 2 || i == 3 || i == 7;
        EXPECT_EQ(lines[i], own ? std::string(before[i].size(), ' ') : std::string(before[i])) << "line " << i + 1;
    }
    EXPECT_EQ(lines[2].size(), 23u);
    EXPECT_EQ(lines[3].size(), 12u);
    EXPECT_EQ(lines[7].size(), 5u);

    // Button1 now stands directly inside Form1.
    MemoryOutline outline;
    // Blanked lines still count as lines, which is why Button1 keeps its line number 5 in the
    // outline.
    BuildOutline(lines.Joined(), outline);
    EXPECT_EQ(Indented(outline), "Form1 : TForm1 : 1\n  Button1 : TButton : 5\n  ListView1 : TListView : 9\n");
}

TEST(BlockScan, SecondClearingOfTheSameEntryChangesNothing)
{
    LineList lines(WorkedExample());
    ASSERT_TRUE(ClearOwnLines(lines, lines.size(), 2).ok());
    const std::string once = lines.Joined();
    // The header is now only spaces, so index 2 starts no block; that counts as success with
    // nothing to do.
    const ClearResult again = ClearOwnLines(lines, lines.size(), 2);
    EXPECT_TRUE(again.ok());
    EXPECT_TRUE(again.lines.empty());
    EXPECT_EQ(lines.Joined(), once);
    EXPECT_TRUE(ScanOwnLines(lines, lines.size(), 2).lines.empty());
}

TEST(BlockScan, MissingClosingEndClearsNothing)
{
    // The only end closes Panel1, which leaves Form1 open.
    const std::string text = Form({
        "object Form1: TForm1",
        "  object Panel1: TPanel",
        "  end",
        "  Left = 1",
    });
    LineList lines(text);
    const ClearResult result = ClearOwnLines(lines, lines.size(), 0);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(ClearFailureMessage(result), "Clear It: the object has no closing end; nothing was cleared.");
    EXPECT_TRUE(result.lines.empty());
    EXPECT_EQ(lines.Joined(), text);

    // Marking still shows what it found.
    const OwnLines own = ScanOwnLines(lines, lines.size(), 0);
    EXPECT_FALSE(own.closed);
    EXPECT_EQ(own.lines, (Lines{0, 3}));
}

TEST(BlockScan, OddlyWrittenBlockLinesStopClearing)
{
    // Another reader may take these for block lines; clearing around them
    // could leave an unmatched end, so nothing is cleared.
    const char* const oddLines[] = {"    END", "    Object B: TB", "    object\tB: TB", "    Item", "    end>\t;"};
    for (const char* odd : oddLines) {
        // The odd line is the third of the text, inside the block that starts at index 1;
        // errorLine is 1-based and so must be 3.
        const std::string text = Form({"object F: TF", "  object A: TA", odd, "  end", "end"});
        LineList lines(text);
        const ClearResult result = ClearOwnLines(lines, lines.size(), 1);
        // Made a std::string because == on two char pointers would compare addresses.
        if (std::string(odd) == "    end>\t;") {
            EXPECT_TRUE(result.ok()) << odd;  // not a keyword in any reading
            continue;
        }
        EXPECT_FALSE(result.ok()) << odd;
        EXPECT_EQ(result.errorLine, 3u) << odd;
        EXPECT_EQ(lines.Joined(), text) << odd;
    }
}

} // namespace
