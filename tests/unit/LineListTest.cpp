/*
 * Splits text into lines, edits them and checks the text and the byte positions that result. LF,
 * CR and CR LF all end a line on reading; Joined writes CR LF after each line, while TextToSave
 * takes a mode that may keep the breaks as read. Positions count bytes of the text as Joined
 * writes it, so an edit moves the start of every line after it when the length changes. A
 * byte-order mark belongs to no line but takes up the first three positions. The last test
 * compares long runs of edits with a plain vector.
 */
#include "LineList.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// CR LF counts as one break, so the text has the five lines a, b\0c, d, an empty one and e. The
// last line gets a break on saving though it had none, but an empty text stays empty.
TEST(LineList, KeepsBytesAndSavesWithCrLf)
{
    const LineList lines("a\nb\0c\rd\r\n\r\ne"s);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "b\0c"s);
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines.Joined(), "a\r\nb\0c\r\nd\r\n\r\ne\r\n"s);
    EXPECT_EQ(LineList("").Joined(), "");
}

// Each row: the text as read, then what a save writes in each mode after
// the second line was changed (to "X", one byte shorter or longer).
TEST(LineList, SavesInEveryLineBreakMode)
{
    // The mark and the "a" after it are separate literals because a hex escape takes in every hex
    // digit that follows, and "a" is one.
    const struct {
        const char* name;
        std::string text, keep, crlf, lf, cr;
    } cases[] = {
        {"LF", "a\nbb\nc\n", "a\nX\nc\n", "a\r\nX\r\nc\r\n", "a\nX\nc\n", "a\rX\rc\r"},
        {"CR LF", "a\r\nbb\r\nc\r\n", "a\r\nX\r\nc\r\n", "a\r\nX\r\nc\r\n", "a\nX\nc\n", "a\rX\rc\r"},
        {"CR", "a\rbb\rc\r", "a\rX\rc\r", "a\r\nX\r\nc\r\n", "a\nX\nc\n", "a\rX\rc\r"},
        {"mixed, last unended", "a\r\nbb\nc", "a\r\nX\nc", "a\r\nX\r\nc\r\n", "a\nX\nc\n", "a\rX\rc\r"},
        {"byte-order mark", "\xEF\xBB\xBF" "a\nbb\nc\n", "\xEF\xBB\xBF" "a\nX\nc\n",
         "\xEF\xBB\xBF" "a\r\nX\r\nc\r\n", "\xEF\xBB\xBF" "a\nX\nc\n", "\xEF\xBB\xBF" "a\rX\rc\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineList lines(c.text);
        // Keep changes no breaks, not even in the mixed text.
        EXPECT_FALSE(lines.BreaksChange(LineBreakMode::Keep));
        lines.ReplaceLine(1, "X");
        // Passed to each of the saves below, so each result is compared before the next call gets
        // the same buffer.
        std::string storage;
        EXPECT_EQ(lines.TextToSave(LineBreakMode::Keep, storage), c.keep);
        EXPECT_EQ(lines.TextToSave(LineBreakMode::CrLf, storage), c.crlf);
        EXPECT_EQ(lines.TextToSave(LineBreakMode::Lf, storage), c.lf);
        EXPECT_EQ(lines.TextToSave(LineBreakMode::Cr, storage), c.cr);
        // Replacing "bb" by "X" takes away one byte, so a CR LF save of a text that had CR LF
        // throughout is exactly one byte shorter than the text. The CR LF row goes from 10 bytes
        // to 9 and expects false; the LF row goes from 7 to 9 and expects true.
        EXPECT_EQ(lines.BreaksChange(LineBreakMode::CrLf), c.crlf.size() != c.text.size() - 1);
    }
}

TEST(LineList, PositionsAndReplacements)
{
    LineList lines("ab\n\nxyz");  // saved as "ab\r\n\r\nxyz\r\n"
    EXPECT_EQ(lines.Start(2), 6u);
    EXPECT_EQ(lines.End(2), 9u);
    // A line's break belongs to the line: "ab" and its CR LF hold positions 0 to 3. Position 11 is
    // the end of the text, one past its last byte, and still gives the last line.
    const std::size_t lineAt[] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2};
    for (std::size_t pos = 0; pos < std::size(lineAt); ++pos)
        EXPECT_EQ(lines.LineAt(pos), lineAt[pos]) << "position " << pos;

    lines.ReplaceInLine(0, 1, 1, "BCD");
    lines.ReplaceInLine(2, 0, 3, "");
    EXPECT_EQ(lines.Joined(), "aBCD\r\n\r\n\r\n");
    EXPECT_EQ(lines.Start(2), 8u);
    // A break in the new text would make two lines out of one and shift the numbers of those after
    // it.
    EXPECT_THROW(lines.ReplaceInLine(1, 0, 0, "x\ny"), std::invalid_argument);
    // Bytes 2 to 4 are asked for, but "aBCD" ends with byte 3.
    EXPECT_THROW(lines.ReplaceInLine(0, 2, 3, "z"), std::invalid_argument);
}

TEST(LineList, ByteOrderMarkStandsBeforeTheFirstLine)
{
    LineList lines("\xEF\xBB\xBFobject A: T\nend");
    EXPECT_EQ(lines[0], "object A: T");
    EXPECT_EQ(lines.Start(0), 3u);
    EXPECT_EQ(lines.LineAt(0), 0u);
    // Blanking keeps the length: the 11 bytes of the header become 11 spaces, with the mark before
    // them untouched.
    lines.Blank(0);
    lines.ReplaceLine(1, "end  ");
    EXPECT_EQ(lines.Joined(), "\xEF\xBB\xBF           \r\nend  \r\n");
}

// Random edits of random lengths, checked against a plain vector of lines.
TEST(LineList, EditsOfAnyLengthAgreeWithAPlainListOfLines)
{
    // The fixed seed gives the same edits on every run, so a failing step can be repeated.
    std::mt19937 random(7);
    std::vector<std::string> expected;
    std::string text;
    for (int i = 0; i < 300; ++i) {
        // Lengths run from 0 to 11, so empty lines are among them; every third line ends in LF and
        // the others in CR LF.
        expected.push_back(std::string(random() % 12, static_cast<char>('a' + i % 26)));
        text += expected.back() + (i % 3 == 0 ? "\n" : "\r\n");
    }
    LineList lines(text);
    for (int step = 0; step < 2000; ++step) {
        const std::size_t i = random() % expected.size();
        switch (random() % 3) {
        case 0:
            lines.Blank(i);
            expected[i].assign(expected[i].size(), ' ');
            break;
        case 1:
            expected[i] = std::string(random() % 20, 'x');
            lines.ReplaceLine(i, expected[i]);
            break;
        default: {
            // An empty line has no size to divide by, so it takes its insertion at 0.
            const std::size_t at = expected[i].empty() ? 0 : random() % expected[i].size();
            // Replacing zero bytes is an insertion.
            lines.ReplaceInLine(i, at, 0, "12");
            expected[i].insert(at, "12");
        }
        }
        // Comparing everything costs far more than an edit, so it is done at step 0 and every 97th
        // step after it, 21 times in all.
        if (step % 97 != 0)
            continue;
        std::string joined;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(lines.Start(k), joined.size()) << "step " << step << ", line " << k;
            ASSERT_EQ(lines[k], expected[k]);
            // This position is the LF of the line's break, the last byte that still belongs to
            // line k.
            ASSERT_EQ(lines.LineAt(joined.size() + expected[k].size() + 1), k);
            joined += expected[k] + "\r\n";
        }
        ASSERT_EQ(lines.Joined(), joined) << "step " << step;
    }
}

} // namespace
