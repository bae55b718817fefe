/*
 * Builds outlines from form texts and compares the entries, their nesting and their facts with
 * what the headers say. BuildOutline takes a whole text and returns its number of lines; an
 * OutlineBuilder is fed line by line with AddLine and closed with Finish. Entries are numbered
 * from 0 in the order of their headers, lines from 1. A label reads name, class and header line.
 * Lines that are no headers add no entry, but those that open or close a block still decide the
 * level of what follows. The last test is about layout faults, which the builder finds from the
 * same lines.
 */
#include "FormFixtures.h"
#include "LineList.h"
#include "MyStacks.h"
#include "OutlineBuilder.h"
#include "StrTools.h"

#include <gtest/gtest.h>

#include <optional>

using namespace std::string_literals;

namespace {

// The numbers are the lines of the headers, so the gaps between them are the property and end
// lines; two blanks of indentation stand for one level.
const char* const WorkedOutline =
    "Form1 : TForm1 : 1\n"
    "  Panel1 : TPanel : 3\n"
    "    Button1 : TButton : 5\n"
    "  ListView1 : TListView : 9\n";

// The line count is expected from both BuildOutline and LineList, since an entry's line number is
// of use only if the two split a text alike.
struct BreakCase {
    const char* name;
    std::string text;
    std::size_t lineCount;
};

TEST(OutlineBuilder, WorkedExampleWithEveryLineBreak)
{
    std::string noFinalBreak = WorkedExample();
    noFinalBreak.resize(noFinalBreak.size() - 2);
    const BreakCase cases[] = {
        {"CR LF", WorkedExample("\r\n"), 18},
        {"lone LF", WorkedExample("\n"), 18},
        {"lone CR", WorkedExample("\r"), 18},
        {"no final break", noFinalBreak, 18},
        {"empty line after", WorkedExample() + "\r\n", 19},
    };
    for (const BreakCase& c : cases) {
        MemoryOutline outline;
        EXPECT_EQ(BuildOutline(c.text, outline), c.lineCount) << c.name;
        EXPECT_EQ(Indented(outline), WorkedOutline) << c.name;
        EXPECT_TRUE(outline.expanded()) << c.name;
        EXPECT_EQ(LineList(c.text).size(), c.lineCount) << c.name << ": builder and LineList disagree";
    }
}

// A header line and the label its entry should get.
struct HeaderCase {
    const char* name;
    std::string header;
    std::string label;
};

TEST(OutlineBuilder, LabelOfEveryKindOfHeader)
{
    // Without a colon the word after the keyword is the class and the name is empty, so "object
    // TLabel" gives a label that begins with a blank. The index in brackets is not part of the
    // label.
    const HeaderCase cases[] = {
        {"object", "object Form1: TForm1", "Form1 : TForm1 : 2"},
        {"inherited with index", "inherited Label1: TLabel [0]", "Label1 : TLabel : 2"},
        {"inline frame", "inline Toolbar1: TToolbarFrame", "Toolbar1 : TToolbarFrame : 2"},
        {"class without T", "object Query1: QueryBox", "Query1 : QueryBox : 2"},
        {"blank before colon", "object Form1 : TForm1", "Form1 : TForm1 : 2"},
        {"unnamed object", "object TLabel", " : TLabel : 2"},
        {"inherited alone", "inherited", " :  : 2"},
        {"indented with tabs", "\t\tobject Edit1: TEdit", "Edit1 : TEdit : 2"},
        {"tab after colon", "inherited Form2:\tTForm2", "Form2 : TForm2 : 2"},
    };
    for (const HeaderCase& c : cases) {
        MemoryOutline outline;
        BuildOutline("\r\n" + c.header + "\r\nend\r\n", outline);
        ASSERT_EQ(outline.size(), 1u) << c.name;
        EXPECT_EQ(outline.Label(0), c.label) << c.name;
    }
}

TEST(OutlineBuilder, NotHeaders)
{
    // The keywords are matched in lower case and as whole words followed by a blank: "Object",
    // "objects" and "object" with a tab after it open nothing. Tabs in front of the keyword are
    // fine, as the labels above show. A header inside a quoted value does not count either.
    const char* const lines[] = {
        "Object Form1: TForm1", "END", "object\tForm1: TForm1", "objects Form1: TForm1",
        "Caption = 'object Form1: TForm1'", "  Items.Strings = (", "item1",
    };
    for (const char* line : lines) {
        MemoryOutline outline;
        // The s suffix makes the break a std::string; a C string cannot be added to another.
        BuildOutline(line + "\r\n"s, outline);
        EXPECT_EQ(outline.size(), 0u) << line;
    }
}

TEST(OutlineBuilder, EveryOpenerNestsItsContents)
{
    // Frames, unnamed objects and odd class names each open a level, so the
    // entries after them keep their place.
    const std::string text = Form({
        "object Form1: TForm1",
        "  object Panel1: TPanel",
        "    object TLabel",
        "    end",
        "    inline Frame1: TFrame1",
        "      object Inner: TButton",
        "      end",
        "    end",
        "    object Button1: TButton",
        "    end",
        "  end",
        "  object Q: QueryBox",
        "  end",
        "  object Edit1: TEdit",
        "  end",
        "end",
    });
    MemoryOutline outline;
    EXPECT_EQ(BuildOutline(text, outline), 16u);
    // The unnamed object stands at the third level with four blanks, and the fifth one comes from
    // its label, which starts with the empty name.
    EXPECT_EQ(Indented(outline),
              "Form1 : TForm1 : 1\n"
              "  Panel1 : TPanel : 2\n"
              "     : TLabel : 3\n"
              "    Frame1 : TFrame1 : 5\n"
              "      Inner : TButton : 6\n"
              "    Button1 : TButton : 9\n"
              "  Q : QueryBox : 12\n"
              "  Edit1 : TEdit : 14\n");
}

TEST(OutlineBuilder, NestedCollectionsKeepLevels)
{
    const std::string text = Form({
        "object Bar: TActionMainMenuBar",
        "  ActionBars = <",
        "    item",
        "      Items = <",
        "        item",
        "          Caption = 'File'",
        "        end>",
        "    end>",
        "  object Inside: TPanel",
        "  end",
        "end",
        "object Second: TForm2",
        "end",
    });
    MemoryOutline outline;
    BuildOutline(text, outline);
    EXPECT_EQ(Indented(outline),
              "Bar : TActionMainMenuBar : 1\n"
              "  Inside : TPanel : 9\n"
              "Second : TForm2 : 12\n");
}

TEST(OutlineBuilder, EmptyAndBlankLinesAreNumbered)
{
    MemoryOutline outline;
    // The empty line, the line of blanks, the header and the last line without a break make four.
    EXPECT_EQ(BuildOutline("\r\n \t \r\nobject A: TA\r\nend", outline), 4u);
    EXPECT_EQ(outline.Label(0), "A : TA : 3");
}

TEST(OutlineBuilder, ByteZeroIsAnOrdinaryByte)
{
    const std::string text = "object A: TA\r\n  Data = '\0'\r\n  object B: TB\r\n  end\r\nend\r\n"s;
    MemoryOutline outline;
    EXPECT_EQ(BuildOutline(text, outline), 5u);
    EXPECT_EQ(Indented(outline), "A : TA : 1\n  B : TB : 3\n");
    EXPECT_EQ(LineList(text).size(), 5u);
}

TEST(OutlineBuilder, SurvivesDeepNestingAndStrayEnds)
{
    // 600 headers, 600 ends and the two lines of After make 1202 lines and 601 entries; depth must
    // neither lose an entry nor stop the count.
    std::string deep;
    for (int i = 0; i < 600; ++i)
        deep += "object O" + std::to_string(i) + ": TPanel\r\n";
    for (int i = 0; i < 600; ++i)
        deep += "end\r\n";
    deep += "object After: TForm\r\nend\r\n";
    MemoryOutline outline;
    EXPECT_EQ(BuildOutline(deep, outline), 1202u);
    EXPECT_EQ(outline.size(), 601u);

    // Ends with nothing open are passed over, before the object as well as after it: A stays at
    // the top level and keeps its line number, 4.
    MemoryOutline stray;
    BuildOutline("end\r\nend>\r\nend\r\nobject A: TA\r\nend\r\nend\r\n", stray);
    EXPECT_EQ(Indented(stray), "A : TA : 4\n");
}

TEST(OutlineBuilder, SecondBuildReplacesTheFirst)
{
    // The same outline is used twice, and nothing of the first, larger build may remain in it.
    MemoryOutline outline;
    BuildOutline(WorkedExample(), outline);
    BuildOutline("object Other: TForm\r\nend\r\n", outline);
    EXPECT_EQ(Indented(outline), "Other : TForm : 1\n");
}

// Each builder keeps its own open blocks: two forms outlined a line of each
// in turn (as two threads may) come out as each does alone.
TEST(OutlineBuilder, BuildersInTurnKeepTheirOwnBlocks)
{
    // The second text goes down three levels and back up to D, so a block mixed in from the other
    // form would show as a wrong level.
    const std::string texts[] = {WorkedExample("\n"), "object A: TA\n  object B: TB\n    object C: TC\n    end\n  end\n"
                                                      "  object D: TD\n  end\nend\n"};
    MemoryOutline alone[2];
    MemoryOutline inTurn[2];
    for (int k = 0; k < 2; ++k)
        BuildOutline(texts[k], alone[k]);
    OutlineBuilder builders[] = {OutlineBuilder(inTurn[0]), OutlineBuilder(inTurn[1])};
    // These are views into texts, each shortened as its lines are handed out.
    std::string_view rest[] = {texts[0], texts[1]};
    // The texts have 18 and 8 lines, so from the ninth round on only the first builder still gets
    // any.
    while (!rest[0].empty() || !rest[1].empty()) {
        for (int k = 0; k < 2; ++k) {
            std::string_view line;
            if (!rest[k].empty()) {
                CutFirstLine(rest[k], line);
                builders[k].AddLine(line);
            }
        }
    }
    for (int k = 0; k < 2; ++k) {
        // Called once after the last line, before the outline is read.
        builders[k].Finish();
        EXPECT_EQ(Indented(inTurn[k]), Indented(alone[k])) << k;
    }
}

// Entries and names lie in blocks that grow as the outline does; every
// entry reads back what its header said, in the first small blocks, across
// the huge-page ones, and after a name larger than any block.
TEST(OutlineBuilder, EveryEntryOfALargeOutlineKeepsItsFacts)
{
    constexpr int Count = 140000;
    // A name of 3 MiB, to be stored between two short ones.
    const std::string longName(3 << 20, 'N');
    std::string text = "object Form1: TForm1\n";
    for (int i = 0; i < Count; ++i)
        text += "object B" + std::to_string(i) + ": TButton\nend\n";
    text += "object " + longName + ": TLong\nend\nobject Last: TLabel\nend\nend\n";
    MemoryOutline outline;
    BuildOutline(text, outline);
    // The three beyond the buttons are Form1, the one with the long name and Last.
    ASSERT_EQ(outline.size(), std::size_t(Count) + 3);
    for (int i = 0; i < Count; ++i) {
        const auto e = static_cast<Outline::Entry>(i + 1);
        ASSERT_EQ(outline.Name(e), "B" + std::to_string(i)) << i;
        ASSERT_EQ(outline.Class(e), "TButton") << i;
        ASSERT_EQ(outline.HeaderLine(e), std::size_t(2 * i + 2)) << i;
        ASSERT_EQ(outline.Parent(e), 0) << i;
    }
    // The entry after the long name is checked too, as it shows whether storing that name upset
    // what came next.
    EXPECT_EQ(outline.Name(Count + 1), longName);
    EXPECT_EQ(outline.Name(Count + 2), "Last");
    EXPECT_EQ(outline.Class(Count + 2), "TLabel");
    // All entries but Form1 itself are its direct children.
    EXPECT_EQ(outline.Children(0).size(), std::size_t(Count) + 2);
}

// What one header should yield. An empty childOrder means no usable index and is not the same as
// index 0.
struct FactsCase {
    const char* header;
    const char* name;
    const char* type;
    ObjectKind kind;
    std::optional<std::int32_t> childOrder;
};

// The facts come from the header itself, never from the label: a name or
// class with " : " in it or a colon for a class stays what it was.
TEST(OutlineBuilder, EntryHoldsWhatItsHeaderSays)
{
    // A bracket marker is kept out of the class even when it gives no order, as "TA[x]" shows. No
    // order comes from a marker that is not a number, lacks its closing bracket or does not fit 32
    // bits: 99999999999 is above 2147483647. Blanks around the number and a minus sign are taken.
    // In "Form1: : :" the first colon ends the name and the next one is the class.
    const FactsCase cases[] = {
        {"object Panel1: TPanel", "Panel1", "TPanel", ObjectKind::Object, std::nullopt},
        {"inherited Label1: TLabel [0]", "Label1", "TLabel", ObjectKind::Inherited, 0},
        {"inline Toolbar1: TToolbarFrame [12]", "Toolbar1", "TToolbarFrame", ObjectKind::Inline, 12},
        {"inherited B: TB [ -3 ]", "B", "TB", ObjectKind::Inherited, -3},
        // Lazarus writes the marker without a blank before it.
        {"object gbSaveTo: TGroupBox[0]", "gbSaveTo", "TGroupBox", ObjectKind::Object, 0},
        {"inherited TGroupBox[7]", "", "TGroupBox", ObjectKind::Inherited, 7},
        {"object A: TA[x]", "A", "TA", ObjectKind::Object, std::nullopt},
        {"object Form1: : :", "Form1", ":", ObjectKind::Object, std::nullopt},
        {"object TLabel", "", "TLabel", ObjectKind::Object, std::nullopt},
        {"inherited", "", "", ObjectKind::Inherited, std::nullopt},
        {"object A: TA [x]", "A", "TA", ObjectKind::Object, std::nullopt},
        {"object A: TA [99999999999]", "A", "TA", ObjectKind::Object, std::nullopt},
        {"object A: TA [1", "A", "TA", ObjectKind::Object, std::nullopt},
        {"object \xE7\xAA\x97\xE4\xBD\x93: TForm", "\xE7\xAA\x97\xE4\xBD\x93", "TForm", ObjectKind::Object, std::nullopt},
    };
    for (const FactsCase& c : cases) {
        MemoryOutline outline;
        BuildOutline("\r\n\r\n"s + c.header + "\r\nend\r\n", outline);
        ASSERT_EQ(outline.size(), 1u) << c.header;
        EXPECT_EQ(outline.Name(0), c.name) << c.header;
        EXPECT_EQ(outline.Class(0), c.type) << c.header;
        EXPECT_EQ(outline.HeaderLine(0), 3u) << c.header;
        EXPECT_EQ(outline.Kind(0), c.kind) << c.header;
        EXPECT_EQ(outline.ChildOrder(0), c.childOrder) << c.header;
    }
}

TEST(OutlineBuilder, EntryAtLineFindsOnlyHeaders)
{
    MemoryOutline outline;
    BuildOutline(WorkedExample(), outline);
    EXPECT_EQ(outline.EntryAtLine(1), 0);
    EXPECT_EQ(outline.EntryAtLine(5), 2);
    EXPECT_EQ(outline.EntryAtLine(9), 3);
    for (std::size_t line : {0u, 2u, 4u, 10u, 1000u})
        EXPECT_EQ(outline.EntryAtLine(line), Outline::NoEntry) << line;
    EXPECT_EQ(MemoryOutline().EntryAtLine(1), Outline::NoEntry);
}

} // namespace

namespace {

// A text with the first fault expected in it and the line of that fault, counted from 1; line is 0
// when there is none.
struct LayoutCase {
    const char* name;
    std::string text;
    LayoutFault fault;
    std::size_t line;
};

// Block lines that do not stand alone, as the designer never writes them,
// are named with their line; every other layout the designer writes, and the
// words that only look like block lines, pass.
TEST(OutlineBuilder, LayoutsOtherThanTheDesignersAreNamed)
{
    const LayoutCase cases[] = {
        {"header split over lines", Form({"object", "", "", "", "  Form1: TForm1", "  Left = 0", "end"}),
         LayoutFault::Header, 1},
        {"class on the next line", Form({"object Form1", "", "  : TForm1", "end"}), LayoutFault::Header, 1},
        {"colon without class", Form({"object Form1:", "  TForm1", "end"}), LayoutFault::Header, 1},
        {"property after the header", Form({"object Form1: TForm1 Left = 0", "end"}), LayoutFault::Header, 1},
        {"header after other text", Form({"object Form1: TForm1", "  Font.Name = 'MS Sans Serif' Font.Style = [] object Image1: TImage",
                                          "    Left = 8", "  end", "end"}),
         LayoutFault::NoBlock, 5},
        {"end before a header", Form({"object A: TA", "  object B: TB", "  end object C: TC", "  end", "end"}),
         LayoutFault::BlockEnd, 3},
        {"end after a value", Form({"object A: TA", "  object B: TB", "    Left = 0 end", "end"}), LayoutFault::BlockEnd, 3},
        {"end after a set", Form({"object A: TA", "  object B: TB", "    Font.Style = []end", "end"}), LayoutFault::BlockEnd, 3},
        {"item end after a value", Form({"object A: TA", "  Columns = <", "    item", "      Width = 5 end>", "end"}),
         LayoutFault::BlockEnd, 4},
        {"item with a property", Form({"object A: TA", "  Columns = <", "    item Width = 5", "    end>", "end"}),
         LayoutFault::Item, 3},
        {"designer's layout", Form({"object Form1: TForm1", "  End = 5", "  Item = 3", "  Caption = 'the end'",
                                    "  BevelKind = bkSoftEnd", "  Items = <>", "  object TLabel", "    Left = 0", "  end",
                                    "  inherited L1: TLabel [0]", "  end", "  object G: TGroupBox[1]", "  end",
                                    "  object \xE7\xAA\x97: TForm", "  end", "  Columns = <", "    item", "    end>",
                                    "  Lines.Strings = (", "    'end')", "end"}),
         LayoutFault::None, 0},
        {"cut short", Form({"object Form1: TForm1", "  object A: TA", "    Left = 0"}), LayoutFault::None, 0},
        {"first of two faults", Form({"object A: TA", "  X = 1 end", "  object B", "  : TB", "end"}), LayoutFault::BlockEnd, 2},
    };
    for (const LayoutCase& c : cases) {
        const LayoutProblem problem = LayoutOfText(c.text);
        EXPECT_EQ(problem.fault, c.fault) << c.name;
        EXPECT_EQ(problem.line, c.line) << c.name;
        // The builder that makes the outline finds the same.
        MemoryOutline outline;
        OutlineBuilder builder(outline);
        // This LineList is made for its callback, which hands each line to the builder as the text
        // is split.
        LineList(c.text, [&builder](std::string_view line) { builder.AddLine(line); });
        // Asked without a call to Finish: the fault is known once the lines have been added.
        EXPECT_EQ(builder.Layout().fault, c.fault) << c.name;
    }
}

} // namespace
