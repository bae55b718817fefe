#include "FormFixtures.h"
#include "FormMessages.h"
#include "FormProperties.h"
#include "LineList.h"
#include "Removal.h"
#include "StrTools.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A small form: a panel in a panel with a button, a tab sheet holding an
// edit, a label naming the inner panel, and an action bar item naming it.
const std::string Layout = Form({
    "object Form1: TForm1",                 // 1
    "  object Outer: TPanel",               // 2
    "    Left = 100",                       // 3
    "    Top = 50",                         // 4
    "    Font.Name = 'Arial'",              // 5
    "    object Inner: TPanel",             // 6
    "      Left = 10",                      // 7
    "      Top = 20",                       // 8
    "      Align = alClient",               // 9
    "      object Button1: TButton",        // 10
    "        Left = 8",                     // 11
    "        Top  =  4 ",                   // 12
    "        ExplicitLeft = 8",             // 13
    "        Anchors = [akLeft, akRight]",  // 14
    "        ParentFont = False",           // 15
    "      end",                            // 16
    "    end",                              // 17
    "  end",                                // 18
    "  object Pages: TPageControl",         // 19
    "    ActivePage = Sheet1",              // 20
    "    object Sheet1: TTabSheet",         // 21
    "      Caption = 'One'",                // 22
    "      object Edit1: TEdit",            // 23
    "        Left = 3",                     // 24
    "      end",                            // 25
    "    end",                              // 26
    "  end",                                // 27
    "  object Label1: TLabel",              // 28
    "    FocusControl = inner",             // 29
    "  end",                                // 30
    "  object Bar: TActionToolBar",         // 31
    "    Items = <",                        // 32
    "      item",                           // 33
    "        Action = Inner",               // 34
    "      end>",                           // 35
    "  end",                                // 36
    "end",                                  // 37
});

std::size_t HeaderOf(const LineList& lines, std::string_view name)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (Trim(lines[i]).substr(0, 7) == "object " && ObjectName(lines, i) == name)
            return i;
    }
    throw std::invalid_argument("no object " + std::string(name));
}

std::vector<std::string> WarningsOf(const RemovalResult& result)
{
    std::vector<std::string> texts;
    for (const RemovalWarning& w : result.warnings)
        texts.push_back(std::to_string(w.line + 1) + ": " + RemovalWarningText(w));
    return texts;
}

TEST(Removal, KeepingPlaceAddsTheRemovedObjectsPositionToItsChildren)
{
    struct Case {
        const char* name;
        std::vector<const char*> removed;
        std::map<std::size_t, std::string> lines;  // 1-based line: text afterwards
    };
    const Case cases[] = {
        {"inner panel", {"Inner"},
         {{11, "        Left = 18"}, {12, "        Top  =  24 "}, {13, "        ExplicitLeft = 18"}}},
        {"outer, then inner", {"Outer", "Inner"},
         {{11, "        Left = 118"}, {12, "        Top  =  74 "}}},
        {"inner, then outer", {"Inner", "Outer"},
         {{11, "        Left = 118"}, {12, "        Top  =  74 "}, {13, "        ExplicitLeft = 118"}}},
        {"tab sheet: nothing to add", {"Sheet1"}, {{24, "        Left = 3"}}},
    };
    for (const Case& c : cases) {
        LineList lines(Layout);
        std::vector<std::size_t> headers;
        for (const char* name : c.removed)
            headers.push_back(HeaderOf(lines, name));
        const RemovalResult result = RemoveObjects(lines, headers, RemovalOptions{true, false});
        ASSERT_TRUE(result.cleared.ok()) << c.name;
        for (const auto& [line, text] : c.lines)
            EXPECT_EQ(lines[line - 1], text) << c.name << ", line " << line;
        EXPECT_EQ(lines.size(), 37u) << c.name;
    }
}

// Unnamed objects: a panel holding a named panel, which holds a button; a
// label refers to the inner panel.
const std::string Unnamed = Form({
    "object F: TF",              // 1
    "  object TPanel",           // 2
    "    object Inner: TPanel",  // 3
    "      Font.Name = 'Arial'", // 4
    "      object TButton",      // 5
    "        Align = alBottom",  // 6
    "      end",                 // 7
    "    end",                   // 8
    "  end",                     // 9
    "  object TLabel",           // 10
    "    FocusControl = Inner",  // 11
    "  end",                     // 12
    "end",                       // 13
});

// Each warning says what is true after the removal: nothing of an object
// that is gone, and an unnamed object by its class and line.
TEST(Removal, WarningsNameWhatTheRemovalMayHaveChanged)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::size_t> removed;  // header lines, from 1
        RemovalOptions options;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"references and anchors; the removed object's own alignment goes with it", Layout, {6}, {},
         {"14: Button1 is anchored ([akLeft, akRight]); its size and place now follow Outer",
          "29: Label1.FocusControl refers to Inner, which was removed",
          "34: Bar.Action refers to Inner, which was removed"}},
        {"a font given to the children", Layout, {2}, {},
         {"6: Inner took its font from Outer; it now takes Form1's",
          "9: Inner is aligned (alClient); its size and place now follow Form1"}},
        {"no position to keep", Layout, {21}, {true, false},
         {"20: Pages.ActivePage refers to Sheet1, which was removed",
          "21: Sheet1 has no Left/Top; its children keep their coordinates"}},
        {"an aligned object alone", Form({"object F: TF", "  object P: TPanel", "    Align = alClient", "  end", "end"}),
         {2}, {}, {}},
        {"a child removed as well", Layout, {2, 6}, {},
         {"14: Button1 is anchored ([akLeft, akRight]); its size and place now follow Form1",
          "29: Label1.FocusControl refers to Inner, which was removed",
          "34: Bar.Action refers to Inner, which was removed"}},
        {"unnamed objects", Unnamed, {3}, {},
         {"5: the TButton at line 5 took its font from Inner; it now takes the TPanel at line 2's",
          "6: the TButton at line 5 is aligned (alBottom); its size and place now follow the TPanel at line 2",
          "11: FocusControl of the TLabel at line 10 refers to Inner, which was removed"}},
        {"an unnamed object removed", Unnamed, {2}, {true, false},
         {"2: the TPanel at line 2 has no Left/Top; its children keep their coordinates"}},
    };
    for (const Case& c : cases) {
        LineList lines(c.text);
        std::vector<std::size_t> headers;
        for (std::size_t line : c.removed)
            headers.push_back(line - 1);
        const RemovalResult result = RemoveObjects(lines, headers, c.options);
        ASSERT_TRUE(result.cleared.ok()) << c.name;
        std::vector<std::string> warnings = WarningsOf(result);
        std::sort(warnings.begin(), warnings.end(), [](const std::string& a, const std::string& b) {
            return std::stoi(a) < std::stoi(b);
        });
        EXPECT_EQ(warnings, c.warnings) << c.name;
    }
}

// A name beyond ASCII is a name as any other: what refers to the removed
// object is reported all the same.
TEST(Removal, ReferencesToANameBeyondAsciiAreReported)
{
    for (const std::string name : {"pnlName", "\xE7\xAA\x97\xE4\xBD\x93"}) {
        LineList lines(Form({"object Form1: TForm1", "  object " + name + ": TPanel", "  end",
                             "  object Label1: TLabel", "    FocusControl = " + name, "  end", "end"}));
        const RemovalResult result = RemoveObjects(lines, {1}, {});
        ASSERT_TRUE(result.cleared.ok()) << name;
        EXPECT_EQ(WarningsOf(result),
                  std::vector<std::string>{"5: Label1.FocusControl refers to " + name + ", which was removed"})
            << name;
    }
}

TEST(Removal, AnAnchoredObjectIsToldOfOnceWhereItStandsInTheEnd)
{
    // Inner's removal moves Button1 into Outer, Outer's into Form1: it is
    // told of once, in Form1, whichever goes first. Inner itself is gone.
    for (const std::vector<const char*>& order : {std::vector<const char*>{"Outer", "Inner"}, {"Inner", "Outer"}}) {
        LineList lines(Layout);
        const RemovalResult result =
            RemoveObjects(lines, {HeaderOf(lines, order[0]), HeaderOf(lines, order[1])}, RemovalOptions());
        const std::vector<std::string> warnings = WarningsOf(result);
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                             "14: Button1 is anchored ([akLeft, akRight]); its size and place now follow Form1"),
                  1)
            << order[0] << " first";
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                                [](const std::string& w) { return w.find(": Inner is") != std::string::npos; }),
                  0)
            << order[0] << " first";
    }
}

// A form's Left and Top place it on the screen, and an inherited object's
// missing Top is its ancestor's, not 0: neither is an offset to add.
TEST(Removal, PlacesThatAreNoOffsetMoveNothing)
{
    const std::string text = Form({"object F: TF", "  Left = 300", "  Top = 200", "  inherited P: TPanel",
                                   "    Left = 10", "    object B: TButton", "      Left = 1", "      Top = 2",
                                   "    end", "  end", "end"});
    // P goes with its ancestor's object, which had no place of its own.
    RemovalOptions withAncestor{true, false};
    withAncestor.inheritedPlaces = {{3, std::nullopt, std::nullopt}};
    for (std::size_t header : {0, 3}) {
        LineList lines(text);
        const RemovalResult result = RemoveObjects(lines, {header}, withAncestor);
        ASSERT_TRUE(result.cleared.ok());
        EXPECT_EQ(lines[6], "      Left = 1") << header;
        EXPECT_EQ(lines[7], "      Top = 2") << header;
    }
    LineList lines(text);
    EXPECT_EQ(WarningsOf(RemoveObjects(lines, {3}, withAncestor)),
              std::vector<std::string>{"4: P has no Left/Top; its children keep their coordinates"});
}

// An inherited block whose object lives on in the ancestor holds this
// form's changes to it: clearing it takes those, and the blocks inside stay
// inside, where they are. A block holding none goes whole.
TEST(Removal, ClearingAnInheritedBlockKeepsTheBlocksInsideIt)
{
    const std::string text = Form({"object F: TF", "  inherited P: TPanel", "    Top = 40", "    Caption = 'x'",
                                   "    inherited B: TButton", "      Top = 2", "    end", "    object E: TEdit",
                                   "      Left = 1", "    end", "    Color = clRed", "  end", "end"});
    LineList lines(text);
    const RemovalResult result = RemoveObjects(lines, {1}, RemovalOptions{true, false});
    ASSERT_TRUE(result.cleared.ok());
    EXPECT_EQ(result.cleared.lines, (std::vector<std::size_t>{2, 3, 10}));
    const std::vector<std::string> expected{"object F: TF", "  inherited P: TPanel", std::string(12, ' '),
                                            std::string(17, ' '), "    inherited B: TButton", "      Top = 2", "    end",
                                            "    object E: TEdit", "      Left = 1", "    end", std::string(17, ' '),
                                            "  end", "end"};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << i + 1;
    EXPECT_EQ(WarningsOf(result), std::vector<std::string>{});
    LineList alone(Form({"object F: TF", "  inherited P: TPanel", "    Top = 40", "  end", "end"}));
    EXPECT_EQ(RemoveObjects(alone, {1}, {}).cleared.lines, (std::vector<std::size_t>{1, 2, 3}));
}

// A repeated block whose object an ancestor's removal takes, in a form that
// placed the object elsewhere than the ancestor: the children the ancestor
// gives it keep their place here. The first repeated child gets the lines it
// lacks (its header moves up into the block's blank lines); a child not
// repeated gets a block where room is left, else it is named with both
// places; a later repeated child is told the line it needs; a child removed
// too gets nothing. Undoing the changes gives the text back.
TEST(Removal, InheritedChildrenKeepThePlaceThisFormGaveThem)
{
    const std::string text = Form({"object F: TF",             // 1
                                   "  inherited P: TPanel",    // 2
                                   "    Left = 50",
                                   "    Top = 300",
                                   "    Caption = 'x'",
                                   "    inherited A: TLabel",  // 6
                                   "      Caption = 'a'",
                                   "    end",
                                   "    inherited B: TLabel",  // 9
                                   "      Caption = 'b'",
                                   "    end",
                                   "    inherited D: TLabel",  // 12
                                   "    end",
                                   "  end",
                                   "end"});
    LineList lines(text);
    RemovalOptions options{true, false};
    options.inheritedPlaces = {{1, 0, 100, {{"A", "TLabel", 8, 8}, {"B", "TLabel", 4, std::nullopt},
                                            {"C", "TLabel", 2, 2}, {"D", "TLabel", 1, 1}}}};
    const RemovalResult result = RemoveObjects(lines, {1, 11}, options);
    ASSERT_TRUE(result.cleared.ok());
    const std::vector<std::string> expected{"object F: TF", std::string(21, ' '), "    inherited A: TLabel",
                                            "      Left = 58", "      Top = 308", std::string(23, ' '),
                                            "      Caption = 'a'", "    end", "    inherited B: TLabel",
                                            "      Caption = 'b'", "    end", std::string(23, ' '), std::string(7, ' '),
                                            std::string(5, ' '), "end"};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << i + 1;
    EXPECT_EQ(result.cleared.lines, (std::vector<std::size_t>{1, 13, 11, 12, 5}));
    EXPECT_EQ(WarningsOf(result),
              (std::vector<std::string>{
                  "2: C (inherited, not repeated in this form) now takes Left 2 from the ancestor form, where it moved "
                  "by P's place there; it stood at Left 52 here: it needs an inherited block with Left = 52",
                  "2: C (inherited, not repeated in this form) now takes Top 102 from the ancestor form, where it moved "
                  "by P's place there; it stood at Top 302 here: it needs an inherited block with Top = 302",
                  "9: B has its Left from the ancestor form, where it moved by P's place there; this form places P "
                  "elsewhere, so B needs a Left line of its own to keep its place (Left = 54)",
                  "9: B has its Top from the ancestor form, where it moved by P's place there; this form places P "
                  "elsewhere, so B needs a Top line of its own to keep its place"}));
    for (std::size_t k = result.changes->size(); k-- > 0;)
        result.changes->Apply(lines, k, false);
    EXPECT_EQ(std::string(lines.Joined()), text);
}

// An embedded frame's blocks that repeat the frame's objects stand for
// nothing without it: they go whole with it, and what this form added
// inside them is named. What it added directly inside the frame stays.
TEST(Removal, AnEmbeddedFrameTakesTheBlocksOfItsObjectsAlong)
{
    const std::vector<std::string> form{"object F: TF",                  // 1
                                        "  inline Frame1: TBaseFrame",   // 2
                                        "    Left = 10",
                                        "    Top = 20",
                                        "    inherited Panel1: TPanel",  // 5
                                        "      Color = clRed",
                                        "      object Added: TLabel",    // 7
                                        "      end",
                                        "    end",
                                        "    object Own: TButton",       // 10
                                        "      Left = 4",
                                        "      Top = 5",
                                        "    end",
                                        "  end",
                                        "end"};
    for (const std::vector<std::size_t>& headers : {std::vector<std::size_t>{1}, {1, 4}, {4, 1}}) {
        std::string text;
        for (const std::string& line : form)
            text += line + "\r\n";
        LineList lines(text);
        const RemovalResult result = RemoveObjects(lines, headers, RemovalOptions{true, false});
        ASSERT_TRUE(result.cleared.ok());
        for (std::size_t i = 0; i < form.size(); ++i) {
            const bool gone = (i >= 1 && i <= 8) || i == 13;
            const std::string kept = i == 10 ? "      Left = 14" : i == 11 ? "      Top = 25" : form[i];
            EXPECT_EQ(std::string(lines[i]), gone ? std::string(form[i].size(), ' ') : kept) << i + 1;
        }
        EXPECT_EQ(WarningsOf(result),
                  std::vector<std::string>{"7: Added was added inside the frame Frame1 embeds, and was removed with it"});
    }
}

// Several properties on one line ("Left = 8 Top = 9"), which the form
// designer never writes but a hand may: a place that can not be read is
// neither read as 0 nor rewritten, and the warning names its line.
TEST(Removal, PlacesWrittenWithOtherPropertiesOnTheirLineAreLeftAndNamed)
{
    struct Case {
        const char* name;
        std::vector<std::string> panel;   // P's own lines
        std::vector<std::string> button;  // B's own lines
        std::vector<std::string> buttonAfter;
        std::vector<std::string> warnings;  // "LINE: text", LINE 1-based
    };
    const std::string unread = " shares its line with another property; ";
    const Case cases[] = {
        {"the panel's place on one line", {"Left = 10 Top = 20"}, {"Left = 1", "Top = 2"}, {"Left = 1", "Top = 2"},
         {"3: P's Left" + unread + "its children keep their coordinates"}},
        {"the panel's Top after its Width", {"Left = 10", "Width = 5 Top = 20"}, {"Left = 1", "Top = 2"},
         {"Left = 1", "Top = 2"}, {"4: P's Top" + unread + "its children keep their coordinates"}},
        {"the button's place on one line", {"Left = 10", "Top = 20"}, {"Left = 1 Top = 2"}, {"Left = 1 Top = 2"},
         {"6: B's Left" + unread + "it was not moved by P's place"}},
        {"the button's Top after its Width: its Left still moves", {"Left = 10", "Top = 20"}, {"Left = 1", "Width = 3 Top = 2"},
         {"Left = 11", "Width = 3 Top = 2"}, {"7: B's Top" + unread + "it was not moved by P's place"}},
        {"quoted text is no property", {"Left = 10", "Top = 20", "Caption = 'Left = 5 '' Top = 6'"}, {"Left = 1", "Top = 2"},
         {"Left = 11", "Top = 22"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> form = {"object F: TF", "  object P: TPanel"};
        for (const std::string& line : c.panel)
            form.push_back("    " + line);
        form.push_back("    object B: TButton");
        const std::size_t buttonFirst = form.size();
        for (const std::string& line : c.button)
            form.push_back("      " + line);
        for (const char* line : {"    end", "  end", "end"})
            form.push_back(line);
        std::string text;
        for (const std::string& line : form)
            text += line + "\r\n";
        LineList lines(text);
        const RemovalResult result = RemoveObjects(lines, {1}, RemovalOptions{true, false});
        ASSERT_TRUE(result.cleared.ok()) << c.name;
        for (std::size_t k = 0; k < c.buttonAfter.size(); ++k)
            EXPECT_EQ(Trim(lines[buttonFirst + k]), c.buttonAfter[k]) << c.name;
        EXPECT_EQ(WarningsOf(result), c.warnings) << c.name;
    }
}

TEST(Removal, DroppedReferencesAreBlankedAndTheFormStillReads)
{
    LineList lines(Layout);
    const RemovalResult result = RemoveObjects(lines, {HeaderOf(lines, "Inner")}, RemovalOptions{false, true});
    ASSERT_TRUE(result.cleared.ok());
    EXPECT_EQ(Trim(lines[28]), "");
    EXPECT_EQ(Trim(lines[33]), "");
    EXPECT_EQ(lines[33].size(), std::string("        Action = Inner").size());
    EXPECT_EQ(WarningsOf(result)[1], "29: Label1.FocusControl referred to Inner, which was removed; the reference was removed too");
    // Every block still closes: the root clears cleanly.
    EXPECT_TRUE(ClearableLines(lines, lines.size(), 0).ok());
}

TEST(Removal, ARefusedObjectLeavesEveryLineAsItWas)
{
    const std::string text = Form({"object F: TF", "  object A: TA", "    Left = 5", "    object B: TB",
                                   "      Left = 1", "    end", "  end", "  object C: TC", "end"});
    LineList lines(text);
    const RemovalResult result = RemoveObjects(lines, {1, 0}, RemovalOptions{true, true});  // F has no end
    EXPECT_EQ(result.cleared.failure, ClearFailure::Unclosed);
    EXPECT_EQ(result.refusedHeader, 0u);
    EXPECT_EQ(lines.Joined(), text);
}

} // namespace
