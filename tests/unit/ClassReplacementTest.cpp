/*
 * Checks how a form's text changes when objects get another class and their properties are
 * renamed, dropped or set. Most tests go through Replaced, which plans edits for objects named by
 * their header lines, counted from 0, and applies them to the same lines. The result is compared
 * with the whole expected text, so a stray change anywhere fails. SampleWithout builds expected
 * texts from line ranges of Sample, so a line added to Sample shifts the ranges and headers the
 * tests pass. The last test takes a plan through a document's undo, redo and save.
 */
#include "ClassReplacement.h"
#include "FormDocument.h"
#include "FormFixtures.h"
#include "LineList.h"
#include "OutlineBuilder.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

// A form with one TOld whose own properties cover every kind of value, a
// child TOld of its own, and a collection whose items have properties of the
// same names.
const std::string Sample = Form({
    "object Form1: TForm1",                    // 0
    "  object Old1: TOld",                     // 1
    "    Left = 8",                            // 2
    "    Caption = 'one' +",                   // 3
    "      ' two'",                            // 4
    "    Glyph.Data = {",                      // 5
    "      0A0B0C",                            // 6
    "      0D}",                               // 7
    "    Lines.Strings = (",                   // 8
    "      'a'",                               // 9
    "      'b)')",                             // 10
    "    Columns = <",                         // 11
    "      item",                              // 12
    "        Caption = 'c'",                   // 13
    "        Sub = <",                         // 14
    "          item",                          // 15
    "            Left = 1",                    // 16
    "          end>",                          // 17
    "      end",                               // 18
    "      item",                              // 19
    "        Left = 2",                        // 20
    "      end>",                              // 21
    "    Style.Font.Name = 'Arial'",           // 22
    "    StyleHot = True",                     // 23
    "    object Inner: TLabel",                // 24
    "      Left = 3",                          // 25
    "      Caption = 'inner'",                 // 26
    "    end",                                 // 27
    "    Top = 9",                             // 28
    "  end",                                   // 29
    "  inherited Old2: TOld [2]",              // 30
    "  end",                                   // 31
    "end",                                     // 32
});

// Gives the text after one set of rules is applied to the objects whose headers stand at the given
// lines. A refused plan is reported by EXPECT, as ASSERT cannot be used in a function that returns
// a value.
std::string Replaced(const std::string& text, std::vector<std::size_t> headers, const ReplacementRules& rules,
                     bool keepLineCount = false)
{
    const LineList lines(text);
    std::vector<ReplacementTarget> targets;
    // Each target points at the caller's rules, so these must live until the plan is made.
    for (std::size_t header : headers)
        targets.push_back({header, &rules});
    // The edits refer to lines of this LineList, so they are applied to the same one below.
    const ClassReplacement plan = PlanClassReplacement(lines, targets, keepLineCount);
    EXPECT_TRUE(plan.ok());
    return TextWithEdits(lines, plan.edits);
}

// The sample with lines [From, To) left out and Insert put before line At.
std::string SampleWithout(std::size_t from, std::size_t to, std::vector<std::string> header1 = {"  object Old1: TNew"})
{
    const LineList lines(Sample);
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 1) {
            for (const std::string& h : header1)
                text.append(h).append("\r\n");
            continue;
        }
        if (i >= from && i < to)
            continue;
        text.append(lines[i]).append("\r\n");
    }
    return text;
}

TEST(ClassReplacement, HeaderGetsNewClassAndEverythingElseStays)
{
    // The four parts are the new class, the renames, the drops and the sets, in that order.
    ReplacementRules rules{"TNew", {}, {}, {}};
    EXPECT_EQ(Replaced(Sample, {1}, rules), SampleWithout(0, 0));
    // inherited and the child-order marker stay.
    const std::string both = Replaced(Sample, {1, 30}, rules);
    EXPECT_NE(both.find("  inherited Old2: TNew [2]\r\n"), std::string::npos);
}

TEST(ClassReplacement, DropsTakeEveryLineOfTheirValueAndOnlyOwnProperties)
{
    struct Case {
        const char* drop;
        std::size_t from;
        std::size_t to;
    };
    for (const Case& c : {Case{"Caption", 3, 5},        // a string continued with +
                          Case{"Glyph", 5, 8},          // covers Glyph.Data, binary data { }
                          Case{"lines.strings", 8, 11}, // a list ( ) whose item ends with ')', any case
                          Case{"Columns", 11, 22},      // a collection with a nested one
                          Case{"Style", 22, 23},        // Style.Font.Name, not StyleHot
                          Case{"Top", 28, 29}}) {       // after a child object
        ReplacementRules rules{"TNew", {}, {c.drop}, {}};
        EXPECT_EQ(Replaced(Sample, {1}, rules), SampleWithout(c.from, c.to)) << c.drop;
    }
    ReplacementRules left{"TNew", {}, {"Left"}, {}};
    EXPECT_EQ(Replaced(Sample, {1}, left), SampleWithout(2, 3)) << "items' and Inner's Left stay";
    ReplacementRules wild{"TNew", {}, {"Style*"}, {}};
    EXPECT_EQ(Replaced(Sample, {1}, wild), SampleWithout(22, 24));
}

// The form designer writes a long string below its name, in parts joined
// by "+": a drop or a set takes every part, and nothing after the value.
TEST(ClassReplacement, ValueWrittenBelowItsNameGoesWhole)
{
    // Caption has a blank after its "=" and Hint has none; in both the value starts on the next
    // line.
    const std::string form = Form({
        "object Form1: TForm1",
        "  object B: TOld",
        "    Caption = ",
        "      'A long caption' +",
        "      'continued'",
        "    Hint =",
        "      'one part'",
        "    Top = 9",
        "  end",
        "end",
    });
    // The new class equals the old one, so the header stays as it is and the drops alone account
    // for the difference.
    ReplacementRules drop{"TOld", {}, {"Caption", "Hint"}, {}};
    EXPECT_EQ(Replaced(form, {1}, drop), Form({"object Form1: TForm1", "  object B: TOld", "    Top = 9", "  end", "end"}));
    ReplacementRules set{"TOld", {}, {}, {{"Caption", "'short'"}}};
    // The new value goes on the line of the name, and the three lines of the old Caption become
    // one. Hint, written the same way just below, must not be taken for more of it.
    EXPECT_EQ(Replaced(form, {1}, set), Form({"object Form1: TForm1", "  object B: TOld", "    Caption = 'short'",
                                              "    Hint =", "      'one part'", "    Top = 9", "  end", "end"}));
}

TEST(ClassReplacement, ChildOrderMarkerWithoutABlankStays)
{
    // In "TLabel[0]" the class name ends at the bracket, not at a blank. Taking all up to the next
    // blank as the class would lose the marker, and with it the child's place.
    const std::string form = Form({"object F: TF", "  object L: TLabel[0]", "  end", "  object M: TLabel [1]", "  end", "end"});
    ReplacementRules rules{"TStaticText", {}, {}, {}};
    EXPECT_EQ(Replaced(form, {1, 3}, rules), Form({"object F: TF", "  object L: TStaticText[0]", "  end",
                                                   "  object M: TStaticText [1]", "  end", "end"}));
}

TEST(DropCovers, MatchesUpToADot)
{
    EXPECT_TRUE(DropCovers("Glyph", "Glyph.Data"));
    EXPECT_TRUE(DropCovers("Style", "Style.Font.Name"));
    EXPECT_TRUE(DropCovers("Style.Font", "style.font.Name"));
    // A name that merely begins with the same letters is not covered: the match must end at a dot
    // or at the end of the property's name.
    EXPECT_FALSE(DropCovers("Style", "StyleHot"));
    EXPECT_FALSE(DropCovers("Style.F", "Style.Font"));
    // The star may stand for text with a dot in it, here "Style.Font".
    EXPECT_TRUE(DropCovers("*.Name", "Style.Font.Name"));
}

TEST(ClassReplacement, RenamesSetsAndAdds)
{
    const std::string form = Form({
        "object Form1: TForm1",
        "  object Edit1: TcxTextEdit",
        "    Left = 8",
        "    Properties.ReadOnly = True",
        "    Properties.Items = (",
        "      'a'",
        "      'b')",
        "    Text = 'x'",
        "  end",
        "  object Edit2: TcxTextEdit",
        "  end",
        "end",
    });
    // The rename wins over the drop: Properties.ReadOnly becomes ReadOnly and survives, while the
    // drop of Properties takes the three lines of Properties.Items. A set of a property the object
    // has changes it in place, as with Left and Text; one it lacks, as TabOrder, is added after
    // the others.
    ReplacementRules rules{"TEdit",
                           {{"properties.readonly", "ReadOnly"}},
                           {"Properties"},
                           {{"Text", "'y'"}, {"Left", "1"}, {"TabOrder", "3"}}};
    EXPECT_EQ(Replaced(form, {1, 9}, rules), Form({
                                                 "object Form1: TForm1",
                                                 "  object Edit1: TEdit",
                                                 "    Left = 1",
                                                 "    ReadOnly = True",
                                                 "    Text = 'y'",
                                                 "    TabOrder = 3",
                                                 "  end",
                                                 "  object Edit2: TEdit",
                                                 "    Text = 'y'",
                                                 "    Left = 1",
                                                 "    TabOrder = 3",
                                                 "  end",
                                                 "end",
                                             }));
    // A set of a value over several lines takes them all; the rest stays.
    ReplacementRules list{"TEdit", {}, {}, {{"Properties.Items", "('c')"}}};
    EXPECT_EQ(Replaced(form, {1}, list), Form({
                                             "object Form1: TForm1",
                                             "  object Edit1: TEdit",
                                             "    Left = 8",
                                             "    Properties.ReadOnly = True",
                                             "    Properties.Items = ('c')",
                                             "    Text = 'x'",
                                             "  end",
                                             "  object Edit2: TcxTextEdit",
                                             "  end",
                                             "end",
                                         }));
}

TEST(ClassReplacement, KeptLineCountLeavesEmptyLinesAndKeepsBreaks)
{
    // The breaks are mixed on purpose, "\n", "\r\n" and a lone "\r", and the last line has none,
    // so a rewrite to one kind of break would show.
    const std::string form = "object F: TF\n  object B: TBitBtn\r\n    Glyph.Data = {\r    00}\n  end\nend";
    ReplacementRules rules{"TButton", {}, {"Glyph"}, {}};
    // The two lines of Glyph are emptied but keep their own breaks: the second "\r\n" here is the
    // "\r" of the first line followed by the "\n" of the second.
    EXPECT_EQ(Replaced(form, {1}, rules, true), "object F: TF\n  object B: TButton\r\n\r\n  end\nend");
    // Without the line count kept, the dropped lines go together with their breaks.
    EXPECT_EQ(Replaced(form, {1}, rules, false), "object F: TF\n  object B: TButton\r\n  end\nend");
}

TEST(ClassReplacement, RefusesAnObjectWithoutItsEnd)
{
    const LineList lines(Form({"object F: TF", "  object B: TOld", "    Left = 1", "  end"}));
    ReplacementRules rules{"TNew", {}, {}, {}};
    const ClassReplacement plan = PlanClassReplacement(lines, {{1, &rules}, {0, &rules}});
    EXPECT_FALSE(plan.ok());
    EXPECT_TRUE(plan.edits.empty());
}

TEST(FormDocumentReplaceText, IsOneStepThatUndoes)
{
    TempDir dir;
    const std::string before = Form({"object F: TF", "  object B: TOld", "    Kind = bkOK", "  end", "end"});
    FormDocument document;
    ASSERT_TRUE(document.Load(dir.Write("F.dfm", before)).ok());
    const ReplacementRules rules{"TNew", {}, {"Kind"}, {}};
    const ClassReplacement plan = PlanClassReplacement(document.Lines(), {{1, &rules}});
    // The new text is worked out in full from the lines the plan was made for, before ReplaceText
    // changes the document.
    document.ReplaceText(TextWithEdits(document.Lines(), plan.edits));
    // The five lines became four, as Kind was dropped.
    EXPECT_EQ(document.Lines().size(), 4u);
    EXPECT_EQ(document.Outline().Class(1), "TNew");
    // One Undo must bring back both the class and the dropped line, and the outline must follow
    // the text.
    document.Undo();
    EXPECT_EQ(document.Lines().Joined(), before);
    EXPECT_EQ(document.Outline().Class(1), "TOld");
    document.Redo();
    // Redo comes before the save, so the file must hold the replaced text and not the one Undo
    // restored.
    document.Save(dir.Path("F.dfm"));
    EXPECT_EQ(ReadAll(dir.Path("F.dfm")), Form({"object F: TF", "  object B: TNew", "  end", "end"}));
}

} // namespace
