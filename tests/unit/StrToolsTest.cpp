/*
 * Checks byte-level string helpers and a shell-style name matcher, each test on its own with no
 * shared state. Several tests hold a table of inputs and expected results and run it in one loop.
 * They use EXPECT, so a failed row prints its name or pattern and the later rows still run. The
 * inputs lean on the edges: empty text, zero bytes inside text, bytes beyond ASCII and separators
 * in a row.
 */
#include "ShellPattern.h"
#include "StrTools.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

struct TrimCase {
    const char* name;
    // std::string with the s suffix on the literal keeps a zero byte; a plain literal would be cut
    // at the first one.
    std::string input;
    std::string expected;
};

TEST(StrTools, TrimRemovesBytesUpTo32FromBothEnds)
{
    // "\x7f" "a" is split because a hex escape takes all hex digits that follow: "\x7fa" would be
    // one value too large for a char.
    const TrimCase cases[] = {
        {"tabs and spaces only", " \t \t ", ""},
        {"end with CR", "  end\r", "end"},
        {"control bytes and zero", "\0\x01\x1f x y \x1f\0"s, "x y"},
        {"byte 127 kept", "\x7f" "a\x7f", "\x7f" "a\x7f"},
        {"high bytes kept", "\xb1\xa3 a \xcf", "\xb1\xa3 a \xcf"},
        {"inner blanks kept", " a \t b ", "a \t b"},
        {"empty", "", ""},
    };
    for (const TrimCase& c : cases)
        EXPECT_EQ(Trim(c.input), c.expected) << c.name;
}

struct CutCase {
    const char* name;
    std::string input;
    std::string line;
    std::string rest;
};

TEST(StrTools, CutFirstLineEndsAtCrLfCrOrLf)
{
    // CR then LF is one break, LF then CR is two: "a\n\rb" leaves "\rb", from which a next call
    // would cut an empty line.
    const CutCase cases[] = {
        {"CR LF", "a\r\nb", "a", "b"},
        {"lone CR", "a\rb", "a", "b"},
        {"lone LF", "a\nb", "a", "b"},
        {"LF CR is two breaks", "a\n\rb", "a", "\rb"},
        {"only CR LF", "\r\n", "", ""},
        {"no break", "abc", "abc", ""},
        {"byte 0 is data", "a\0b\r\nc"s, "a\0b"s, "c"},
        {"empty", "", "", ""},
    };
    for (const CutCase& c : cases) {
        // rest goes in as the whole input and comes out as what follows the break, so a caller can
        // call again with it.
        std::string_view rest = c.input;
        std::string_view line;
        CutFirstLine(rest, line);
        EXPECT_EQ(line, c.line) << c.name;
        EXPECT_EQ(rest, c.rest) << c.name;
    }
}

TEST(StrTools, WordBeforeStopsAtCharOrByteZero)
{
    EXPECT_EQ(WordBefore("object Form1: TForm1", ' '), "object");
    // Without the separator the whole text comes back, so the result alone does not tell whether
    // one was found.
    EXPECT_EQ(WordBefore("object", ' '), "object");
    EXPECT_EQ(WordBefore("", ' '), "");
    // The zero byte does not end the word: all seven bytes before the blank are returned.
    EXPECT_EQ(WordBefore("ob\0ject x"s, ' '), "ob\0ject x"s);
    EXPECT_EQ(WordBefore("object\tForm1: T", ' '), "object\tForm1:");
}

struct FieldCase {
    const char* name;
    std::string input;
    int n;
    char sep;
    std::string expected;
};

TEST(StrTools, GetFieldCountsRunsBetweenSeparators)
{
    // Fields count from 1 and a run of separators counts once, so b is field 2 of "  a  b ". A
    // number past the last field gives an empty string.
    const FieldCase cases[] = {
        {"header field 1", "object Form1: TForm1", 1, ' ', "object"},
        {"header field 2", "object Form1: TForm1", 2, ' ', "Form1:"},
        {"header field 3", "object Form1: TForm1", 3, ' ', "TForm1"},
        {"no field 4", "object Form1: TForm1", 4, ' ', ""},
        {"runs of separators", "  a  b ", 2, ' ', "b"},
        {"fewer fields", "a", 2, ' ', ""},
        {"label line keeps blank", "Panel1 : TPanel : 12", 3, ':', " 12"},
        {"empty", "", 1, ' ', ""},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(GetField(c.input, c.n, c.sep), c.expected) << c.name;
}

TEST(StrTools, SmallHelpers)
{
    EXPECT_EQ(SpaceStr(0), "");
    EXPECT_EQ(SpaceStr(-3), "");
    EXPECT_EQ(SpaceStr(4), "    ");
    EXPECT_TRUE(EndsWithChar("Form1:", ':'));
    EXPECT_FALSE(EndsWithChar("", ':'));
    std::string s = "ab";
    DeleteLastChar(s);
    EXPECT_EQ(s, "a");
    s.clear();
    // Must be harmless on an empty string, where std::string::pop_back is undefined.
    DeleteLastChar(s);
    EXPECT_EQ(s, "");
}

// Names differ in case only in A to Z, and a byte beyond ASCII is part of a
// letter: the designer writes "窗体" into a text form as it is.
TEST(StrTools, OneRuleForNamesAndTheirCase)
{
    EXPECT_TRUE(SameIgnoringCase("pnlName", "PNLNAME"));
    EXPECT_FALSE(SameIgnoringCase("\xC3\xA9", "\xC3\x89"));  // é and É: no case beyond ASCII
    // @ and ` differ by 0x20, just as A and a do, so folding that bit without first testing for a
    // letter would make them equal.
    EXPECT_FALSE(SameIgnoringCase("a@", "A`"));
    EXPECT_TRUE(ContainsIgnoringCase("[akLeft, AKRIGHT]", "akRight"));
    EXPECT_FALSE(ContainsIgnoringCase("[akLeft]", "akRight"));
    EXPECT_TRUE(ContainsIgnoringCase("inline x; INHERITED y", "inherited"));  // the first letter's case differs
    EXPECT_TRUE(ContainsIgnoringCase("x: [1]", "[1]"));                      // no letter first
    EXPECT_FALSE(ContainsIgnoringCase("inherite", "inherited"));            // cut at the end
    for (const char* name : {"Button1", "_x", "\xE7\xAA\x97\xE4\xBD\x93", "\xB4\xB0\xCC\xE5" "1"})
        EXPECT_TRUE(IsIdentifier(name)) << name;
    for (const char* name : {"", "1x", "a.b", "a b", "a-b"})
        EXPECT_FALSE(IsIdentifier(name)) << name;
    EXPECT_TRUE(IsDottedIdentifier("Font.Name"));
    EXPECT_FALSE(IsDottedIdentifier(".Name"));
}

struct PatternCase {
    const char* pattern;
    const char* name;
    bool matches;
};

// One matcher on every system: bytes, with ASCII letters of either case alike.
TEST(ShellPattern, MatchesBytesFoldingAsciiOnly)
{
    // A backslash makes the next character literal, both ! and ^ negate a set, and a [ that is
    // never closed stands for itself. A dot or slash gets no special treatment.
    const PatternCase cases[] = {
        {"*er", "Outer", true},
        {"btn?", "BTN1", true},
        {"[a-c]*", "Bar", true},
        {"[!a-c]*", "Bar", false},
        {"[^a-c]*", "Dar", true},
        {"a\\*b", "a*b", true},
        {"a\\*b", "axb", false},
        {"[ab", "[ab", true},
        {".x/y", ".X/Y", true},
        {"*", "", true},
        {"?", "", false},
        {"\xE7\xAA\x97*", "\xE7\xAA\x97\xE4\xBD\x93", true},
        {"???", "\xE7\xAA\x97", true},  // one byte each
        {"\xC3\xA9", "\xC3\x89", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
    };
    for (const PatternCase& c : cases)
        EXPECT_EQ(MatchesShellPattern(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

} // namespace
