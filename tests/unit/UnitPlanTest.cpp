// Planning a unit's change from a small form and its unit: which fields go,
// which stay and why, and what is said about the code, at its lines in the
// unit as saved.
#include "FormFixtures.h"
#include "FormObjectFacts.h"
#include "OutlineBuilder.h"
#include "UnitMessages.h"
#include "UnitPlan.h"

#include <gtest/gtest.h>

namespace {

// The form's facts with the objects named in Removed taken by the removal.
FormObjectFacts FactsOf(const std::string& form, const std::vector<std::string>& removed)
{
    // Only objects whose names are given are marked as removed. Children are not added by
    // themselves, which is why a test that removes Panel1 also names btnOld inside it.
    MemoryOutline outline;
    LineList lines(form);
    BuildOutline(form, outline);
    std::vector<std::size_t> headers;
    for (std::size_t e = 0; e < outline.size(); ++e) {
        const auto entry = static_cast<Outline::Entry>(e);
        // The outline counts header lines from 1 and the list passed on counts from 0, hence the -
        // 1.
        if (std::find(removed.begin(), removed.end(), outline.Name(entry)) != removed.end())
            headers.push_back(outline.HeaderLine(entry) - 1);
    }
    return ReadFormObjectFacts(lines, outline, headers);
}

// "LINE:kind:names" for each warning, "cpp" before the line of the source's.
std::string Warnings(const UnitPlan& plan)
{
    // Indexed by the value of the warning's kind, so the order here must follow that enumeration,
    // and a kind added to it needs a text here.
    static const char* const kinds[] = {"used", "unbound", "conditional", "class", "named"};
    std::string out;
    for (const UnitWarning& w : plan.warnings) {
        out += (out.empty() ? "" : " ") + std::string(w.file == UnitWarningFile::Source ? "cpp" : "")
               + std::to_string(w.line) + ":" + kinds[static_cast<int>(w.kind)] + ":";
        for (std::size_t i = 0; i < w.names.size(); ++i)
            out += (i ? "," : "") + w.names[i];
    }
    return out;
}

// Both panels share PanelClick, so that handler becomes unbound only when both go, while
// btnOldClick hangs on btnOld alone. The unnamed TPanel at the end is an object that no field can
// stand for.
const std::string TwoPanelForm = Form({
    "object Form1: TForm1",
    "  OnShow = FormShow",
    "  object Panel1: TPanel",
    "    OnClick = PanelClick",
    "    object btnOld: TButton",
    "      OnClick = btnOldClick",
    "    end",
    "  end",
    "  object Panel2: TPanel",
    "    OnClick = PanelClick",
    "    Align = alClient",
    "    PopupMenu = Menu1",
    "  end",
    "  object TPanel",  // unnamed: no field
    "  end",
    "end",
});

const std::string TwoPanelUnit = "unit Unit1;\n"         // 1
                                 "interface\n"
                                 "type\n"
                                 "  TForm1 = class(TForm)\n"
                                 "    Panel1: TPanel;\n"  // 5
                                 "    btnOld: TButton;\n"
                                 "    Panel2: TPanel;\n"
                                 "    procedure FormShow(Sender: TObject);\n"
                                 "    procedure PanelClick(Sender: TObject);\n"
                                 "    procedure btnOldClick(Sender: TObject);\n"  // 10
                                 "  end;\n"
                                 "implementation\n"
                                 "procedure TForm1.btnOldClick(Sender: TObject);\n"
                                 "begin\n"
                                 "  BTNOLD.Caption := 'btnOld'; Panel1.Hide; btnOld.Show; { Panel1 }\n"  // 15
                                 "end;\n"
                                 "end.\n";

TEST(UnitPlan, RemovesTheFieldsOfRemovedObjectsAndWarnsAboutTheCode)
{
    const UnitPlan plan = PlanUnitChange(FactsOf(TwoPanelForm, {"Panel1", "btnOld"}), TwoPanelUnit, UnitLanguage::Pascal);
    ASSERT_TRUE(plan.classFound);
    std::string expected = TwoPanelUnit;
    // The lengths 20 and 21 are those of the two declaration lines with indentation and line
    // break, so whole lines leave the expected text.
    expected.erase(expected.find("    Panel1: TPanel;\n"), 20);
    expected.erase(expected.find("    btnOld: TButton;\n"), 21);
    EXPECT_EQ(plan.text, expected);
    ASSERT_EQ(plan.removed.size(), 2u);
    EXPECT_EQ(plan.removed[0].line, 5u);
    EXPECT_EQ(plan.removed[1].line, 6u);
    // PanelClick stays bound by Panel2; the uses are at their lines after
    // the two removed lines, each name once, the comment and string not.
    EXPECT_EQ(Warnings(plan), "8:unbound:btnOldClick 13:used:btnOld,Panel1");
    // The warnings are also checked as the sentences a user reads, one for each kind that occurs
    // here.
    EXPECT_EQ(UnitWarningText(plan.warnings[0]), "btnOldClick is no longer bound to any object of the form; its method stays");
    EXPECT_EQ(UnitWarningText(plan.warnings[1]), "btnOld and Panel1 were removed from the form, but the code still uses them");
}

TEST(UnitPlan, KeepsTheLastFieldOfAClassAnObjectWithoutAFieldNeeds)
{
    // The unnamed TPanel stays: the last TPanel field stays with it.
    const UnitPlan plan =
        PlanUnitChange(FactsOf(TwoPanelForm, {"Panel1", "Panel2"}), TwoPanelUnit, UnitLanguage::Pascal);
    ASSERT_EQ(plan.kept.size(), 1u);
    EXPECT_EQ(plan.kept[0].name, "Panel1");
    EXPECT_EQ(plan.kept[0].reason, FieldKeptBecause::LastOfNeededClass);
    EXPECT_EQ(Warnings(plan), "5:class:Panel1 8:unbound:PanelClick");
    EXPECT_EQ(UnitWarningText(plan.warnings[0]),
              "the field Panel1 stays: it is the last field of class TPanel, and the form still holds a TPanel without a "
              "field; without it the class TPanel would not be found when the form loads");
}

// The unit declares all four names, but only the fields of objects that this form itself adds may
// go. Panel1 is inherited from the ancestor form and Button1 belongs to the frame, so both
// declarations stay although their objects are in the list.
TEST(UnitPlan, FieldsOfInheritedAndFramedObjectsAreNotTheFormClasss)
{
    const std::string form = Form({
        "inherited Form2: TForm2",
        "  inherited Panel1: TPanel",
        "  end",
        "  inline Frame1: TFrame1",
        "    inherited Button1: TButton",
        "    end",
        "  end",
        "  object Button2: TButton",
        "  end",
        "end",
    });
    const std::string unit = "type\n  TForm2 = class(TForm1)\n    Panel1: TPanel;\n    Frame1: TFrame1;\n"
                             "    Button1: TButton;\n    Button2: TButton;\n  end;\n";
    const UnitPlan plan =
        PlanUnitChange(FactsOf(form, {"Panel1", "Frame1", "Button1", "Button2"}), unit, UnitLanguage::Pascal);
    // Frame1 goes: the frame itself counts as the form's object, and only what is inside it does
    // not.
    EXPECT_EQ(plan.text, "type\n  TForm2 = class(TForm1)\n    Panel1: TPanel;\n    Button1: TButton;\n  end;\n");
}

TEST(UnitPlan, CppBuilderUsesInTheHeaderAndTheSourceInTheirExactCase)
{
    const std::string form = Form({"object Form1: TForm1", "  object Panel1: TPanel", "    OnClick = Panel1Click",
                                   "  end", "end"});
    const std::string header = "#ifndef Unit1H\n#define Unit1H\nclass TForm1 : public TForm\n{\n__published:\n"
                               "  TPanel *Panel1;\n  void __fastcall Panel1Click(TObject *Sender);\n"
                               "};\n#endif\n";
    const std::string source = "#include \"Unit1.h\"\nvoid __fastcall TForm1::Panel1Click(TObject *Sender)\n{\n"
                               "  panel1->Hide(); // Panel1\n  Panel1->Hide();\n}\n";
    const UnitPlan plan = PlanUnitChange(FactsOf(form, {"Panel1"}), header, UnitLanguage::Cpp, source);
    EXPECT_EQ(plan.text.find("TPanel *Panel1;"), std::string::npos);
    // Only the source's exact-case use is named.
    EXPECT_EQ(Warnings(plan), "6:unbound:Panel1Click cpp5:used:Panel1");
}

// The object SynMemo is named like the unit that SynMemoUnit lists in its uses clause. The two
// must not be confused when uses of removed names are sought.
const std::string SynMemoForm = Form({"object Form1: TForm1", "  object SynMemo: TSynMemo", "  end",
                                      "  object Panel1: TPanel", "  end", "end"});

// A Pascal unit of Form1 whose form class holds Body, used units SynMemo and
// ExtCtrls.
std::string SynMemoUnit(const std::string& body)
{
    return "unit Unit1;\ninterface\nuses\n  SynMemo, ExtCtrls;\ntype\n" + body + "implementation\nend.\n";
}

// One shape of a form class, with both objects of SynMemoForm removed from the form each time.
struct FieldCase {
    const char* what;
    std::string body;   // of the unit, from its form class to its end (from line 6)
    std::string after;  // the body as planned
    const char* warnings;
};

// Every field of a removed object goes, or its line is named.
const FieldCase FieldCases[] = {
    {"an object named like a unit the uses clause names: its field goes, the uses clause is no use of it",
     "  TForm1 = class(TForm)\n    SynMemo: TSynMemo;\n    Panel1: TPanel;\n  end;\n",
     "  TForm1 = class(TForm)\n  end;\n", ""},
    {"fields of a published section after a nested type", 
     "  TForm1 = class(TForm)\n  type\n    TInner = class\n      X: Integer;\n    end;\n  published\n"
     "    SynMemo: TSynMemo;\n  public\n    Panel1: TPanel;\n  end;\n",
     "  TForm1 = class(TForm)\n  type\n    TInner = class\n      X: Integer;\n    end;\n  published\n"
     "  public\n    Panel1: TPanel;\n  end;\n",
     "13:named:Panel1"},
    {"fields after a nested type without \"var\"",
     "  TForm1 = class(TForm)\n  type\n    TInner = class end;\n    [Weak] SynMemo: TSynMemo;\n    Panel1: TPanel;\n  end;\n",
     "  TForm1 = class(TForm)\n  type\n    TInner = class end;\n  end;\n", ""},
    {"a field after a record field",
     "  TForm1 = class(TForm)\n    R: record\n      A: Integer;\n    end;\n    Panel1: TPanel;\n  end;\n",
     "  TForm1 = class(TForm)\n    R: record\n      A: Integer;\n    end;\n  end;\n", ""},
    {"the class header in both branches of a conditional",
     "{$IFDEF FPC}\n  TForm1 = class(TForm)\n{$ELSE}\n  TForm1 = class(TCustomForm)\n{$ENDIF}\n"
     "    Panel1: TPanel;\n    Other: TLabel;\n  end;\n",
     "{$IFDEF FPC}\n  TForm1 = class(TForm)\n{$ELSE}\n  TForm1 = class(TCustomForm)\n{$ENDIF}\n"
     "    Other: TLabel;\n  end;\n", ""},
    {"an escaped name, and an attribute that goes with its field, on its line or the line before",
     "  TForm1 = class(TForm)\n    [Weak] &SynMemo: TSynMemo;\n    [Weak]\n    Panel1: TPanel;\n"
     "    [Weak] Other: TLabel;\n  end;\n",
     "  TForm1 = class(TForm)\n    [Weak] Other: TLabel;\n  end;\n", ""},
};

TEST(UnitPlan, EveryFieldOfARemovedObjectGoesOrIsNamed)
{
    for (const FieldCase& c : FieldCases) {
        SCOPED_TRACE(c.what);
        // The form has no objects left after this, so no class is needed for loading and no field
        // may be held back for that reason.
        const UnitPlan plan = PlanUnitChange(FactsOf(SynMemoForm, {"SynMemo", "Panel1"}), SynMemoUnit(c.body),
                                             UnitLanguage::Pascal);
        ASSERT_TRUE(plan.classFound);
        // The whole unit is compared, so the uses clause must come through unchanged too.
        EXPECT_EQ(plan.text, SynMemoUnit(c.after));
        EXPECT_EQ(Warnings(plan), c.warnings);
    }
}

// The form lost Panel1, but with no class TForm1 in the unit there is nothing to tie its fields
// to. The plan then offers neither a change nor a warning, and classFound tells the caller why.
TEST(UnitPlan, LeavesAUnitWithoutTheFormClassAlone)
{
    const UnitPlan plan = PlanUnitChange(FactsOf(TwoPanelForm, {"Panel1"}), "unit X;\ntype TOther = class end;\n",
                                         UnitLanguage::Pascal);
    EXPECT_FALSE(plan.classFound);
    // Changes is given the text that was planned from, as the plan is judged against it.
    EXPECT_FALSE(plan.Changes("unit X;\ntype TOther = class end;\n"));
    EXPECT_TRUE(plan.warnings.empty());
}

} // namespace
