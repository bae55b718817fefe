// A removal from a form reaching the forms that inherit or embed it: small
// families written to a folder of their own, cleared in place by tessel-cli,
// every form's bytes and the messages compared; the family's save all or
// none; and a real source tree of inherited forms.
#include "CliRun.h"
#include "Corpus.h"
#include "FormFamily.h"
#include "FormFixtures.h"
#include "FormProject.h"
#include "SafeSave.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <map>
#include <set>

namespace {

// A Pascal unit that declares Class with Parent.
std::string Unit(const std::string& className, const std::string& parent)
{
    // The unit calls itself U whatever file it is written to, so only the file's name can tie it
    // to a form. Unit("TChildForm", "TBaseForm") declares "TChildForm = class(TBaseForm)", and its
    // lines end with LF, unlike the forms.
    return "unit U;\ninterface\ntype\n  " + className + " = class(" + parent + ")\n  end;\nimplementation\nend.\n";
}

// Text with the 1-based lines in Lines made of spaces, as a removal leaves them.
std::string Blanked(const std::string& text, const std::set<std::size_t>& lines)
{
    // Each line of the text must end with CR LF, the last one too, because the next line is taken
    // to start two characters after the end found. With "ab\r\ncd\r\n" and {2} the result is
    // "ab\r\n  \r\n".
    std::string result;
    std::size_t number = 1;
    for (std::size_t at = 0; at < text.size(); ++number) {
        const std::size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        // The spaces are as many as the characters they replace, so neither the line numbers nor
        // the size of the text change.
        result += lines.count(number) ? std::string(line.size(), ' ') : line;
        result += "\r\n";
        at = end + 2;
    }
    return result;
}

// Windows names the walked files with its own separator; the expected
// texts are written with "/".
std::string Slashes(std::string text)
{
#ifdef _WIN32
    // Applied to the expected text and to the output alike, so a comparison does not depend on
    // which side held a backslash.
    std::replace(text.begin(), text.end(), '\\', '/');
#endif
    // Elsewhere the text comes back as it is, since a backslash may be part of a name there.
    return text;
}

// DIR stands for Dir, but in the hint "--project DIR", which is the tool's.
std::string WithDir(std::string text, const std::string& dir)
{
    // The closing bracket is part of the pattern, so only the printed hint is spared. An argument
    // that is just "DIR" is replaced as usual.
    const std::string hint = "--project DIR)";
    const std::string hidden = "\x01";
    // Three passes in a fixed order: hide the hint behind a character the texts do not use,
    // replace each DIR that is left, bring the hint back. Without the first pass the hint would
    // come out with the real folder in it, which the tool does not print.
    for (std::size_t at; (at = text.find(hint)) != std::string::npos;)
        text.replace(at, hint.size(), hidden);
    // The search starts over at the beginning each time, so this relies on the folder's own name
    // not containing DIR.
    for (std::size_t at; (at = text.find("DIR")) != std::string::npos;)
        text.replace(at, 3, dir);
    for (std::size_t at; (at = text.find(hidden)) != std::string::npos;)
        text.replace(at, hidden.size(), hint);
    return text;
}

// The form most cases clear. Panel1 stands at 8, 16 and holds Button1 at 4, 4, so keep-place has
// something to add up: 12 and 20. Panel2 and Panel3 follow it to give the child-order markers an
// order. The tables below copy these constants while they are initialised, so each has to stay
// defined above its first use.
const std::string BaseForm = Form({
    "object BaseForm: TBaseForm",  // 1
    "  Left = 0",
    "  Top = 0",
    "  object Panel1: TPanel",     // 4
    "    Left = 8",
    "    Top = 16",
    "    object Button1: TButton", // 7
    "      Left = 4",
    "      Top = 4",
    "    end",
    "  end",
    "  object Panel2: TPanel",     // 12
    "  end",
    "  object Panel3: TPanel",     // 14
    "  end",
    "end",
});

// The parent TForm is no form of the family, so the chain of ancestors ends at the base.
const std::string BaseUnit = Unit("TBaseForm", "TForm");

const std::string ChildOverriding = Form({
    "inherited ChildForm: TChildForm",  // 1
    "  Caption = 'Child'",
    "  inherited Panel1: TPanel",       // 3
    "    Color = clRed",
    "  end",
    "end",
});

// The hard case for keep-place. Edit1 is the descendant's own and must survive the removal of its
// container. Button1 is repeated with a Top but no Left, so its Left keeps coming from the
// ancestor and can not be corrected in a line that exists.
const std::string ChildAddingInside = Form({
    "inherited ChildForm: TChildForm",  // 1
    "  inherited Panel1: TPanel",       // 2
    "    Left = 20",
    "    object Edit1: TEdit",          // 4
    "      Left = 1",
    "      Top = 2",
    "    end",
    "    inherited Button1: TButton",   // 8
    "      Top = 5",
    "    end",
    "  end",
    "end",
});

// Takes part in the chain without naming Panel1, so it must stay byte for byte as it is while the
// search goes on to its own descendants.
const std::string ChildCaptionOnly = Form({
    "inherited ChildForm: TChildForm",
    "  Caption = 'Child'",
    "end",
});

const std::string ChildNaming = Form({
    "inherited ChildForm: TChildForm",  // 1
    "  object Label1: TLabel",          // 2
    "    FocusControl = Panel1",        // 3
    "  end",
    "end",
});

// The base orders its panels 0, 1, 2. The markers put Panel3 at 0 and Panel1 at 2, which leaves 1
// for Panel2. Once Panel2 goes, Panel1 has to become 1 while Panel3 stays at 0.
const std::string ChildReordering = Form({
    "inherited ChildForm: TChildForm",  // 1
    "  inherited Panel1: TPanel [2]",   // 2
    "  end",
    "  inherited Panel3: TPanel [0]",   // 4
    "  end",
    "  inherited Panel2: TPanel",       // 6
    "    Color = clRed",
    "  end",
    "end",
});

// Inherits through the child form and moves Panel1 only vertically. It is used to see whether a
// removal reaches the second generation.
const std::string GrandChild = Form({
    "inherited GrandForm: TGrandForm",  // 1
    "  inherited Panel1: TPanel",       // 2
    "    Top = 40",
    "  end",
    "end",
});

// A middle form that adds an object of its own without a marker, so nothing in the text of a
// descendant says at which position Extra stands.
const std::string MidForm = Form({
    "inherited MidForm: TMidForm",  // 1
    "  object Extra: TPanel",       // 2
    "  end",
    "end",
});

// ChildAddingInside once Panel1 goes with keep-place (its lines are then
// blanked): Edit1 moved by Panel1's Left here and Top in the ancestor,
// Button1 by that Top alone.
const std::string ChildAddingInsideAfterKeepPlace = Form({
    "inherited ChildForm: TChildForm",
    "  inherited Panel1: TPanel",
    "    Left = 20",
    "    object Edit1: TEdit",
    "      Left = 21",
    "      Top = 18",
    "    end",
    "    inherited Button1: TButton",
    "      Top = 21",
    "    end",
    "  end",
    "end",
});

// ChildReordering once Panel2 goes: the marker after it moved up.
const std::string ChildReorderingMarkersMoved = Form({
    "inherited ChildForm: TChildForm",
    "  inherited Panel1: TPanel [1]",
    "  end",
    "  inherited Panel3: TPanel [0]",
    "  end",
    "  inherited Panel2: TPanel",
    "    Color = clRed",
    "  end",
    "end",
});

// Has a marker on Panel3 and repeats Extra. When Extra is removed from the middle form, the marker
// can neither be corrected nor be known to be right, so a warning is expected in place of a
// change.
const std::string LeafForm = Form({
    "inherited LeafForm: TLeafForm",  // 1
    "  inherited Panel3: TPanel [0]", // 2
    "  end",
    "  inherited Extra: TPanel",      // 4
    "    Color = clRed",
    "  end",
    "end",
});

// The frame as a form file of its own. Forms embed it by class, with an inline block, instead of
// inheriting from it.
const std::string FrameForm = Form({
    "object BaseFrame: TBaseFrame",  // 1
    "  object Panel1: TPanel",       // 2
    "  end",
    "end",
});

// Embeds the same frame twice, once directly and once inside a group box. Both blocks have to be
// found, whatever their depth, and the two Panel1 blocks are different objects with the same name.
const std::string FrameUser = Form({
    "object UserForm: TUserForm",    // 1
    "  inline Frame1: TBaseFrame",   // 2
    "    inherited Panel1: TPanel",  // 3
    "      Color = clRed",
    "    end",
    "  end",
    "  object Box: TGroupBox",       // 7
    "    inline Frame2: TBaseFrame", // 8
    "      inherited Panel1: TPanel",// 9
    "        Color = clBlue",
    "      end",
    "    end",
    "  end",
    "end",
});

// One removal from one form. The fields are filled by position in the table below, so their order
// is part of the table's format.
struct FamilyCase {
    const char* what;
    std::map<std::string, std::string> files;   // name -> bytes, beside Base.dfm and Base.pas
    std::vector<std::string> args;              // after "clear FORM"; FORM stands for the form cleared
    // Names the file whose path replaces FORM, both as the form to clear and as the target after
    // -o.
    std::string cleared = "Base.dfm";
    // A form that is not listed must keep its bytes and must get no backup, so leaving a name out
    // is a statement too.
    std::map<std::string, std::string> after;   // name -> bytes afterwards (the others stay)
    std::string err;                            // all of standard error; DIR stands for the folder
};

// The note that says where the family was looked for: the folder DIR,
// where no project file or repository stands above the forms.
std::string LookedIn(std::size_t forms, const std::string& folder = "DIR")
{
    // The text holds only as long as nothing above the temporary folder is a project file or a
    // repository root; otherwise the tool would look there and say something else. The hint in it
    // is the one WithDir spares.
    return "tessel-cli: note: the forms that inherit or embed its objects were looked for in " + folder + " ("
           + std::to_string(forms) + (forms == 1 ? " form" : " forms") + ") only, the form's folder: no project file or repository root stands "
             "above it (name the project with --project DIR).\n";
}

// The first argument is the 1-based header line of the object. In the keep-place case Edit1 goes
// to 20 + 1 = 21 and 16 + 2 = 18, with the Left of this form and the Top of the ancestor.
// Button1's own Top becomes 5 + 16 = 21. Its Left comes out as 4 + 8 = 12 in the ancestor, but
// this form showed it at 20 + 4 = 24, hence the warning with that number.
const FamilyCase FamilyCases[] = {
    {"a descendant's block of the removed object goes with it",
     {{"Child.dfm", ChildOverriding}, {"Child.pas", Unit("TChildForm", "TBaseForm")}},
     {"4", "-o", "FORM"}, "Base.dfm",
     {{"Child.dfm", Blanked(ChildOverriding, {3, 4, 5})}},
     LookedIn(2) + "DIR/Child.dfm:3: note: Panel1 removed here too (inherited from DIR/Base.dfm)\n"},
    {"what the descendant added inside stays, moved by the descendant's Left and the ancestor's Top",
     {{"Child.dfm", ChildAddingInside}, {"Child.pas", Unit("TChildForm", "TBaseForm")}},
     {"4", "-o", "FORM", "--keep-place"}, "Base.dfm",
     {{"Child.dfm", Blanked(ChildAddingInsideAfterKeepPlace, {2, 3, 11})}},
     LookedIn(2) + "DIR/Child.dfm:2: note: Panel1 removed here too (inherited from DIR/Base.dfm)\n"
     "DIR/Child.dfm:8: warning: Button1 has its Left from the ancestor form, where it moved by Panel1's place there; "
     "this form places Panel1 elsewhere, so Button1 needs a Left line of its own to keep its place (Left = 24)\n"},
    {"a grandchild is reached through a child that does not repeat the object",
     {{"Child.dfm", ChildCaptionOnly}, {"Child.pas", Unit("TChildForm", "TBaseForm")},
      {"sub/Grand.dfm", GrandChild}, {"sub/GRAND.PAS", Unit("TGrandForm", "Base.TChildForm")}},
     {"4", "-o", "FORM"}, "Base.dfm",
     {{"sub/Grand.dfm", Blanked(GrandChild, {2, 3, 4})}},
     LookedIn(3) + "DIR/sub/Grand.dfm:2: note: Panel1 removed here too (inherited from DIR/Base.dfm)\n"},
    {"a descendant that names the removed object is told, and with --drop-references loses the line",
     {{"Child.dfm", ChildNaming}, {"Child.pas", Unit("TChildForm", "TBaseForm")}},
     {"4", "-o", "FORM", "--drop-references"}, "Base.dfm",
     {{"Child.dfm", Blanked(ChildNaming, {3})}},
     LookedIn(2) + "DIR/Child.dfm:3: warning: Label1.FocusControl referred to Panel1, which was removed; the reference was "
     "removed too\n"},
    {"child-order markers after the removed object move up; one before it stays",
     {{"Child.dfm", ChildReordering}, {"Child.pas", Unit("TChildForm", "TBaseForm")}},
     {"12", "-o", "FORM"}, "Base.dfm",
     {{"Child.dfm", Blanked(ChildReorderingMarkersMoved, {6, 7, 8})}},
     LookedIn(2) + "DIR/Child.dfm:6: note: Panel2 removed here too (inherited from DIR/Base.dfm)\n"},
    {"a marker is named where the removed object's place in the order is not known",
     {{"Mid.dfm", MidForm}, {"Mid.pas", Unit("TMidForm", "TBaseForm")}, {"Leaf.dfm", LeafForm},
      {"Leaf.pas", Unit("TLeafForm", "TMidForm")}},
     {"2", "-o", "FORM"}, "Mid.dfm",
     {{"Mid.dfm", Blanked(MidForm, {2, 3})}, {"Leaf.dfm", Blanked(LeafForm, {4, 5, 6})}},
     LookedIn(3) + "DIR/Leaf.dfm:4: note: Extra removed here too (inherited from DIR/Mid.dfm)\n"
     "DIR/Leaf.dfm:2: warning: the child-order marker [0] of Panel3 may no longer be right now that Extra is gone: "
     "where Extra stood in the order is not known here\n"},
    {"a frame's object goes from each inline block that repeats it",
     {{"Frame.dfm", FrameForm}, {"Frame.pas", Unit("TBaseFrame", "TFrame")}, {"User.dfm", FrameUser},
      {"User.pas", Unit("TUserForm", "TForm")}},
     {"2", "-o", "FORM"}, "Frame.dfm",
     {{"Frame.dfm", Blanked(FrameForm, {2, 3})}, {"User.dfm", Blanked(FrameUser, {3, 4, 5, 9, 10, 11})}},
     LookedIn(3) + "DIR/User.dfm:3: note: Panel1 removed here too (inherited from DIR/Frame.dfm)\n"
     "DIR/User.dfm:9: note: Panel1 removed here too (inherited from DIR/Frame.dfm)\n"},
    {"clearing a repeated block in a descendant removes its changes only, and says so",
     {{"Child.dfm", ChildOverriding}, {"Child.pas", Unit("TChildForm", "TBaseForm")}},
     {"3", "-o", "FORM"}, "Child.dfm",
     {{"Child.dfm", Blanked(ChildOverriding, {3, 4, 5})}},
     LookedIn(2) + "DIR/Child.dfm:3: warning: Panel1 is inherited from TBaseForm (DIR/Base.dfm); only this form's changes to it "
     "were removed\n"},
    {"clearing a repeated block that holds blocks keeps them in it: only its own properties go, nothing moves",
     {{"Child.dfm", ChildAddingInside}, {"Child.pas", Unit("TChildForm", "TBaseForm")}},
     {"2", "-o", "FORM", "--keep-place"}, "Child.dfm",
     {{"Child.dfm", Blanked(ChildAddingInside, {3})}},
     LookedIn(2) + "DIR/Child.dfm:2: warning: Panel1 is inherited from TBaseForm (DIR/Base.dfm); only this form's "
     "changes to it were removed\n"},
    {"an object inside an inline block comes from the frame",
     {{"Frame.dfm", FrameForm}, {"Frame.pas", Unit("TBaseFrame", "TFrame")}, {"User.dfm", FrameUser},
      {"User.pas", Unit("TUserForm", "TForm")}},
     {"9", "-o", "FORM"}, "User.dfm",
     {{"User.dfm", Blanked(FrameUser, {9, 10, 11})}},
     LookedIn(3) + "DIR/User.dfm:9: warning: Panel1 is inherited from TBaseFrame (DIR/Frame.dfm); only this form's changes to it "
     "were removed\n"},
    {"a form saved elsewhere takes no family along",
     {{"Child.dfm", ChildOverriding}, {"Child.pas", Unit("TChildForm", "TBaseForm")}},
     {"4", "-o", "DIR/Other.dfm"}, "Base.dfm", {}, ""},
};

TEST(FormFamily, ARemovalReachesTheFormsThatInheritOrEmbedTheObject)
{
    for (const FamilyCase& c : FamilyCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string folder = dir.Path("");
        // The path of the folder itself ends with a separator, which goes because the expected
        // texts put their own "/" after DIR.
        folder.pop_back();
        std::map<std::string, std::string> files = c.files;
        // Emplace does not replace an entry that is there already, so a case may bring its own
        // Base.dfm or Base.pas.
        files.emplace("Base.dfm", BaseForm);
        files.emplace("Base.pas", BaseUnit);
        for (const auto& [name, bytes] : files) {
            // Some names contain a subfolder, as "sub/Grand.dfm" does, and it has to exist before
            // the file can be written.
            std::filesystem::create_directories(FsPath(dir.Path(name)).parent_path());
            dir.Write(name, bytes);
        }
        const std::string form = dir.Path(c.cleared);
        std::vector<std::string> args{"clear", form};
        for (const std::string& arg : c.args)
            args.push_back(arg == "FORM" ? form : WithDir(arg, folder));
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        // The whole of standard error is compared, so an extra, missing or reordered message fails
        // the case.
        EXPECT_EQ(Slashes(run.err), Slashes(WithDir(c.err, folder)));
        for (const auto& [name, bytes] : files) {
            // This loop looks at the other forms only; the form that was cleared and the units are
            // passed over.
            if (name == c.cleared || name.size() < 4 || name.substr(name.size() - 4) != ".dfm")
                continue;
            const auto changed = c.after.find(name);
            EXPECT_EQ(ReadAll(dir.Path(name)), changed == c.after.end() ? bytes : changed->second) << name;
            // A backup must exist exactly where the file changed. One beside an untouched form
            // would mean it was rewritten for nothing.
            EXPECT_EQ(FileExists(dir.Path(name + ".bak.qel")), changed != c.after.end()) << name;
        }
    }
}

// Text with the 1-based lines in Written replaced, and those in Blank made
// of spaces, as a removal with keep place leaves them.
std::string Rewritten(const std::string& text, const std::set<std::size_t>& blank,
                      const std::map<std::size_t, std::string>& written)
{
    // The same walk as in Blanked, with the same need for CR LF after each line. New lines are
    // given without their line break, and the count of lines stays the same, which is why the
    // numbers in the tables all refer to the original text.
    std::string result;
    std::size_t number = 1;
    for (std::size_t at = 0; at < text.size(); ++number) {
        const std::size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        const auto replaced = written.find(number);
        // A replacement wins over blanking, so a line named in both comes out as the replacement.
        result += replaced != written.end() ? replaced->second : blank.count(number) ? std::string(line.size(), ' ') : line;
        result += "\r\n";
        at = end + 2;
    }
    return result;
}

// A base whose Panel1 holds two labels; the descendants below move Panel1.
const std::string PlacedBase = Form({
    "object BaseForm: TBaseForm",  // 1
    "  object Panel1: TPanel",     // 2
    "    Left = 0",
    "    Top = 100",
    "    object Label1: TLabel",   // 5
    "      Left = 8",
    "      Top = 8",
    "    end",
    "    object Label2: TLabel",   // 9
    "      Top = 30",
    "    end",
    "  end",
    "end",
});

// Moves Panel1 down only; its Left of 0 still comes from the base. The block takes six lines,
// exactly enough for two blocks of three lines: Label1 with Top = 300 + 8 = 308 and Label2 with
// Top = 300 + 30 = 330.
const std::string MovedDown = Form({
    "inherited ChildForm: TChildForm",  // 1
    "  inherited Panel1: TPanel",       // 2
    "    Top = 300",
    "    Caption = 'x'",
    "    Color = clRed",
    "    Width = 40",
    "  end",
    "end",
});

// Moves both ways, so a new block needs a Left and a Top and takes four lines. The removed block
// has just four, which Label1 uses up with 50 + 8 = 58 and 300 + 8 = 308. Label2 is left without
// room and can only be warned about.
const std::string MovedBothWays = Form({
    "inherited ChildForm: TChildForm",  // 1
    "  inherited Panel1: TPanel",       // 2
    "    Left = 50",
    "    Top = 300",
    "  end",
    "end",
});

const std::string RepeatsLabel1 = Form({
    "inherited ChildForm: TChildForm",  // 1
    "  inherited Panel1: TPanel",       // 2
    "    Left = 50",
    "    Top = 300",
    "    Caption = 'x'",
    "    inherited Label1: TLabel",     // 6
    "      Caption = 'y'",
    "    end",
    "  end",
    "end",
});

// Label1 has a Top of its own, which is changed in place to 300 + 20 = 320. It needs no Left, as
// Panel1's Left is the same here as in the base. The two free lines in a row above it are too few
// for a block for Label2.
const std::string RepeatsLabel1WithTop = Form({
    "inherited ChildForm: TChildForm",  // 1
    "  inherited Panel1: TPanel",       // 2
    "    Top = 300",
    "    inherited Label1: TLabel",     // 4
    "      Top = 20",
    "    end",
    "  end",
    "end",
});

const std::string RepeatsLabel1WithLeft = Form({
    "inherited ChildForm: TChildForm",  // 1
    "  inherited Panel1: TPanel",       // 2
    "    Left = 50",
    "    Top = 300",
    "    Caption = 'x'",
    "    inherited Label1: TLabel",     // 6
    "      Left = 2",
    "    end",
    "  end",
    "end",
});

// Does not move Panel1, so the places the labels get in the base are right here too. A new block
// would only repeat them.
const std::string RecolouredOnly = Form({
    "inherited ChildForm: TChildForm",  // 1
    "  inherited Panel1: TPanel",       // 2
    "    Color = clRed",
    "  end",
    "end",
});

// Leaves the place to its parent form. Once the parent has blocks for the two labels, this form
// inherits those and needs none itself.
const std::string LeafRecoloured = Form({
    "inherited LeafForm: TLeafForm",  // 1
    "  inherited Panel1: TPanel",     // 2
    "    Color = clRed",
    "  end",
    "end",
});

// Moves Panel1 once more. Its block has four lines: three hold Label1 with Top = 500 + 8 = 508,
// and the one that remains is too little for Label2. That one should stand at 500 + 30 = 530 but
// gets 330 from the form between.
const std::string LeafMovingAgain = Form({
    "inherited LeafForm: TLeafForm",  // 1
    "  inherited Panel1: TPanel",     // 2
    "    Top = 500",
    "    Width = 10",
    "  end",
    "end",
});

// One set of descendants for the same removal, that of Panel1 from PlacedBase with keep-place.
struct PlaceCase {
    const char* what;
    std::map<std::string, std::string> files;  // beside Base.dfm (PlacedBase) and Base.pas
    std::map<std::string, std::string> after;  // name -> bytes afterwards (the others stay)
    // An empty text asks for the absence of any warning, and is not simply a case that goes
    // unchecked.
    std::string told;                          // a line standard error holds; empty: no warning at all
};

const PlaceCase PlaceCases[] = {
    {"a child the descendant does not repeat gets an inherited block with its place there",
     {{"Child.dfm", MovedDown}},
     {{"Child.dfm", Rewritten(MovedDown, {6, 7}, {{2, "  inherited Label1: TLabel"}, {3, "    Top = 308"}, {4, "  end"},
                                                  {5, "  inherited Label2: TLabel"}, {6, "    Top = 330"}, {7, "  end"}})}},
     ""},
    {"a child whose block finds no room in the removed block's lines is named with both places",
     {{"Child.dfm", MovedBothWays}},
     {{"Child.dfm", Rewritten(MovedBothWays, {5}, {{2, "  inherited Label1: TLabel"}, {3, "    Left = 58"},
                                                   {4, "    Top = 308"}, {5, "  end"}})}},
     "DIR/Child.dfm:2: warning: Label2 (inherited, not repeated in this form) now takes Left 0 from the ancestor "
     "form, where it moved by Panel1's place there; it stood at Left 50 here: it needs an inherited block with "
     "Left = 50\n"},
    {"a repeated child without a place gets its lines, its header moved up into the removed block's",
     {{"Child.dfm", RepeatsLabel1}},
     {{"Child.dfm", Rewritten(RepeatsLabel1, {2, 6, 9}, {{3, "    inherited Label1: TLabel"}, {4, "      Left = 58"},
                                                       {5, "      Top = 308"}})}},
     "Label2 (inherited, not repeated in this form) now takes Left 0"},
    {"a repeated child's own Top moves with the removed object's place here",
     {{"Child.dfm", RepeatsLabel1WithTop}},
     {{"Child.dfm", Rewritten(RepeatsLabel1WithTop, {2, 3, 7}, {{5, "      Top = 320"}})}},
     "Label2 (inherited, not repeated in this form) now takes Top 130"},
    {"a repeated child with its Left alone gets the Top it lacks",
     {{"Child.dfm", RepeatsLabel1WithLeft}},
     {{"Child.dfm", Rewritten(RepeatsLabel1WithLeft, {2, 3, 6, 9}, {{4, "    inherited Label1: TLabel"},
                                                                  {5, "      Top = 308"}, {7, "      Left = 52"}})}},
     "Label2 (inherited, not repeated in this form) now takes Left 0"},
    {"a descendant that leaves the object's place as it was gets no block",
     {{"Child.dfm", RecolouredOnly}},
     {{"Child.dfm", Blanked(RecolouredOnly, {2, 3, 4})}},
     ""},
    {"a grandchild that does not repeat the object inherits the block its parent got",
     {{"Child.dfm", MovedDown}, {"Leaf.dfm", LeafRecoloured}, {"Leaf.pas", Unit("TLeafForm", "TChildForm")}},
     {{"Child.dfm", Rewritten(MovedDown, {6, 7}, {{2, "  inherited Label1: TLabel"}, {3, "    Top = 308"}, {4, "  end"},
                                                  {5, "  inherited Label2: TLabel"}, {6, "    Top = 330"}, {7, "  end"}})},
      {"Leaf.dfm", Blanked(LeafRecoloured, {2, 3, 4})}},
     ""},
    {"a grandchild that moves the object again gets blocks with its own places",
     {{"Child.dfm", MovedDown}, {"Leaf.dfm", LeafMovingAgain}, {"Leaf.pas", Unit("TLeafForm", "TChildForm")}},
     {{"Child.dfm", Rewritten(MovedDown, {6, 7}, {{2, "  inherited Label1: TLabel"}, {3, "    Top = 308"}, {4, "  end"},
                                                  {5, "  inherited Label2: TLabel"}, {6, "    Top = 330"}, {7, "  end"}})},
      {"Leaf.dfm", Rewritten(LeafMovingAgain, {}, {{2, "  inherited Label1: TLabel"}, {3, "    Top = 508"}, {4, "  end"},
                                                   {5, "     "}})}},
     "DIR/Leaf.dfm:2: warning: Label2 (inherited, not repeated in this form) now takes Top 330 from the ancestor "
     "form, where it moved by Panel1's place there; it stood at Top 530 here: it needs an inherited block with "
     "Top = 530\n"},
};

// Clearing Panel1 from the base with keep place: each descendant that moved
// it keeps its children where it showed them.
TEST(FormFamily, KeepingPlaceKeepsTheInheritedChildrenWhereEachDescendantPlacedThem)
{
    for (const PlaceCase& c : PlaceCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string folder = dir.Path("");
        folder.pop_back();
        std::map<std::string, std::string> files = c.files;
        files.emplace("Base.dfm", PlacedBase);
        files.emplace("Base.pas", BaseUnit);
        // Each case has a Child.dfm, so its unit is added here. A Leaf.dfm has to bring its own.
        files.emplace("Child.pas", Unit("TChildForm", "TBaseForm"));
        for (const auto& [name, bytes] : files)
            dir.Write(name, bytes);
        const std::string base = dir.Path("Base.dfm");
        const CliRun run = RunTool({"clear", base, "2", "-o", base, "--keep-place"});
        EXPECT_EQ(run.status, 0) << run.err;
        // The base comes out the same in every case: Label1 at 0 + 8 = 8 and 100 + 8 = 108, Label2
        // at 100 + 30 = 130. Label2 gets no Left line, since it had none and Panel1's Left is 0.
        EXPECT_EQ(ReadAll(base), Rewritten(PlacedBase, {2, 3, 4, 12}, {{6, "      Left = 8"}, {7, "      Top = 108"},
                                                                     {10, "      Top = 130"}}));
        // Standard error also holds notes about the search and the removed blocks, so it is
        // searched for the warning and not compared as a whole.
        if (c.told.empty())
            EXPECT_FALSE(Contains(run.err, "warning:")) << run.err;
        else
            EXPECT_TRUE(Contains(Slashes(run.err), Slashes(WithDir(c.told, folder)))) << run.err;
        for (const auto& [name, bytes] : files) {
            if (name == "Base.dfm" || name.substr(name.size() - 4) != ".dfm")
                continue;
            const auto changed = c.after.find(name);
            EXPECT_EQ(ReadAll(dir.Path(name)), changed == c.after.end() ? bytes : changed->second) << name;
            // The new blocks are put together from single lines, so each result is loaded again to
            // show that headers and ends still match.
            FormDocument reloaded;
            EXPECT_TRUE(reloaded.Load(dir.Path(name)).ok()) << name;
        }
    }
}

// A family of a base and two descendants in a folder.
struct SmallFamily {
    // Declared before the paths, because their initialisers write into this folder.
    TempDir dir;
    std::string base = dir.Write("Base.dfm", BaseForm);
    std::string child = dir.Write("Child.dfm", ChildOverriding);
    std::string grand = dir.Write("Grand.dfm", GrandChild);

    // Runs after the three forms have been written and adds the units, without which no form would
    // be known as a descendant of another.
    SmallFamily()
    {
        dir.Write("Base.pas", BaseUnit);
        dir.Write("Child.pas", Unit("TChildForm", "TBaseForm"));
        dir.Write("Grand.pas", Unit("TGrandForm", "TChildForm"));
    }
    // The folder without its trailing separator, the form in which the messages print it.
    std::string Folder() const
    {
        std::string folder = dir.Path("");
        folder.pop_back();
        return folder;
    }
};

TEST(FormFamily, DryRunAndDiffShowTheWholeFamilyAndChangeNothing)
{
    SmallFamily family;
    const std::string f = family.Folder();
    const CliRun dry = RunTool({"clear", family.base, "4", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    // Each form lists the object with its own header line, 4, 3 and 2, in the order from the
    // ancestor down. The grandchild is included although it does not inherit from the base
    // directly.
    EXPECT_EQ(Slashes(dry.out), Slashes(f) + "/Base.dfm:4: Panel1 : TPanel\n" + Slashes(f) + "/Child.dfm:3: Panel1 : TPanel\n"
                                    + Slashes(f) + "/Grand.dfm:2: Panel1 : TPanel\n");
    const CliRun diff = RunTool({"clear", family.base, "4", "--diff"});
    const std::string shown = Slashes(f);
    EXPECT_TRUE(Contains(Slashes(diff.out), "--- " + shown + "/Child.dfm\n+++ " + shown + "/Child.dfm\n")) << diff.out;
    // The hunk has five lines on both sides, since a removal blanks lines and does not delete
    // them. The CR is part of each line shown, so the diff has to carry the file's own line
    // breaks.
    EXPECT_TRUE(Contains(Slashes(diff.out), "--- " + shown + "/Grand.dfm\n+++ " + shown + "/Grand.dfm\n@@ -1,5 +1,5 @@\n inherited GrandForm: TGrandForm\r\n"
                                       "-  inherited Panel1: TPanel\r\n"))
        << diff.out;
    EXPECT_EQ(ReadAll(family.base), BaseForm);
    EXPECT_EQ(ReadAll(family.child), ChildOverriding);
    EXPECT_EQ(ReadAll(family.grand), GrandChild);
}

TEST(FormFamily, TwoFormsOfOneClassRefuseTheRemovalUntilTheProjectIsNamed)
{
    SmallFamily family;
    std::filesystem::create_directories(FsPath(family.dir.Path("copy")));
    // The copy declares the same class as the first base. Nothing in the child's unit says which
    // of the two it inherits from, so any choice could change the wrong family.
    family.dir.Write("copy/Base.dfm", BaseForm);
    family.dir.Write("copy/Base.pas", BaseUnit);
    const CliRun refused = RunTool({"clear", family.base, "4", "-o", family.base});
    EXPECT_EQ(refused.status, 1);
    const std::string f = family.Folder();
    // Four forms are counted: the three of the family and the copy. The note about the search
    // comes first, then the refusal.
    EXPECT_EQ(Slashes(refused.err), Slashes(LookedIn(4, f) + "tessel-cli: both " + f + "/Base.dfm and " + f + "/copy/Base.dfm declare TBaseForm, so the "
                               "forms that inherit from it can not be told apart; nothing was changed (name the "
                               "project with --project DIR).\n"));
    EXPECT_EQ(ReadAll(family.base), BaseForm);
    EXPECT_EQ(ReadAll(family.child), ChildOverriding);
    // A project folder that does not exist is an error of its own. Falling back to a search would
    // answer a question the user did not ask.
    const CliRun missing = RunTool({"clear", family.base, "4", "-o", family.base, "--project", family.dir.Path("none")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "tessel-cli: --project " + family.dir.Path("none") + ": no such folder; nothing was changed.\n");
    EXPECT_EQ(ReadAll(family.base), BaseForm);
    // The copy's folder alone is a project of its own.
    const std::string copy = family.dir.Path("copy/Base.dfm");
    // With the search narrowed to the copy's folder the class is unique again, so the removal goes
    // through. Only one form is found there, and the child outside it stays as it was.
    const CliRun narrowed = RunTool({"clear", copy, "4", "-o", copy, "--project", family.dir.Path("copy")});
    EXPECT_EQ(narrowed.status, 0) << narrowed.err;
    EXPECT_EQ(narrowed.err, "tessel-cli: note: the forms that inherit or embed its objects were looked for in "
                                + family.dir.Path("copy") + " (1 form), the project named.\n");
    EXPECT_EQ(ReadAll(family.child), ChildOverriding);
}

TEST(FormFamily, TheProjectIsTheNearestFolderWithAProjectFile)
{
    TempDir dir;
    std::filesystem::create_directories(FsPath(dir.Path("app/forms")));
    // The extension is in capitals on purpose: a project file counts whatever the case of its
    // letters.
    dir.Write("app/App.DPR", "program App;\n");
    const std::string form = dir.Write("app/forms/Base.dfm", BaseForm);
    // Compared as folders on disk and not as text, since two spellings can name the same place.
    EXPECT_TRUE(std::filesystem::equivalent(FsPath(FindProjectFolder(form)), FsPath(dir.Path("app"))));
    TempDir lone;
    const std::string loneForm = lone.Write("Base.dfm", BaseForm);
    std::string folder = lone.Path("");
    folder.pop_back();
    // With nothing to mark a project, the form's own folder is the answer, so the result is not
    // empty.
    EXPECT_EQ(FindProjectFolder(loneForm), folder);
}

TEST(FormFamily, TheProjectReadsClassesFromUnitsOfAnyCase)
{
    SmallFamily family;
    // The child's unit in other letters, declaring nothing; a name that only begins as a unit's is none.
    std::filesystem::remove(FsPath(family.dir.Path("Child.pas")));
    // This unit belongs to Child.dfm in spite of its capitals. The file with .old after its name
    // holds the declaration one would expect, and reading it by mistake would give the class a
    // parent.
    family.dir.Write("CHILD.PAS", "unit Child;\ninterface\nimplementation\nend.\n");
    family.dir.Write("Child.pas.old", Unit("TChildForm", "TBaseForm"));
    const FormProject project = FormProject::Read(family.Folder());
    // Has to be an assertion: the map below answers an empty string for a class it does not hold,
    // so a missing child form would look just like one without a parent.
    ASSERT_EQ(project.Forms().size(), 3u);
    std::map<std::string, std::string> parents;
    for (const ProjectForm& form : project.Forms())
        parents[form.rootClass] = form.parentClass;
    EXPECT_EQ(parents["TBaseForm"], "TForm");
    EXPECT_EQ(parents["TChildForm"], "") << "its unit declares no class";
    EXPECT_EQ(parents["TGrandForm"], "TChildForm");
    // Class names are compared without regard to case, as Pascal does. The one child found is the
    // grandchild form, whose own unit names TChildForm as its parent.
    EXPECT_EQ(project.ChildrenOfClass("tchildform").size(), 1u);
}

TEST(FormFamily, AFailedSaveOfTheFamilyPutsEveryFormBack)
{
    SmallFamily family;
    FormDocument base;
    ASSERT_TRUE(base.Load(family.base).ok());
    // The planner counts lines from 0, so 3 is the header the command line calls 4.
    FamilyPlan plan = PlanFamilyRemoval(base, {3}, {}, family.Folder());
    ASSERT_TRUE(plan.status.ok());
    // The members are the descendants only, the child and the grandchild. The form being cleared
    // is saved by the callback handed to SaveFormFamily.
    ASSERT_EQ(plan.members.size(), 2u);
    // The form is edited with the options the plan worked out for it, so that its own change fits
    // those planned for the descendants.
    base.Remove({3}, plan.ownOptions);
    // The form's own save fails after the descendants were saved: they go back.
    EXPECT_THROW(SaveFormFamily(plan.members, [] { return false; }, nullptr), FamilySaveError);
    EXPECT_EQ(ReadAll(family.child), ChildOverriding);
    EXPECT_EQ(ReadAll(family.grand), GrandChild);
    // A descendant written by another program meanwhile: nothing is written.
    FormDocument again;
    ASSERT_TRUE(again.Load(family.base).ok());
    // A new plan is needed, made while the files are as they should be. The change that follows
    // then falls between planning and saving.
    FamilyPlan second = PlanFamilyRemoval(again, {3}, {}, family.Folder());
    ASSERT_EQ(second.members.size(), 2u);
    // Only the grandchild is altered, yet the child must stay untouched as well: the files are
    // checked before the first of them is replaced, or what was written is put back.
    WriteAll(family.grand, GrandChild + "\r\n");
    bool formSaved = false;
    try {
        // The callback notes that it ran. It must not be reached, as the form may not be saved
        // once a descendant has been refused.
        SaveFormFamily(second.members, [&] { return formSaved = true; }, nullptr);
        // Records the failure without leaving the test, so the checks of the files below still
        // run.
        ADD_FAILURE() << "saved over a changed file";
    } catch (const FamilySaveError& e) {
        EXPECT_EQ(Slashes(e.FileName()), Slashes(family.grand));
    }
    EXPECT_FALSE(formSaved);
    EXPECT_EQ(ReadAll(family.child), ChildOverriding);
}

// Repeats one object from each of two ancestors, Panel1 of the base and Extra of the middle form.
// When both are cleared in one run, the two removals have to be joined into a single change of
// this file.
const std::string LeafOfTwo = Form({
    "inherited LeafForm: TLeafForm",  // 1
    "  inherited Panel1: TPanel",     // 2
    "    Color = clRed",
    "  end",
    "  inherited Extra: TPanel",      // 5
    "    Color = clRed",
    "  end",
    "end",
});

// The note that says the family was looked for in the project named, DIR.
std::string Named(std::size_t forms)
{
    // Written for the plural only, so a case with a single form needs another text.
    return "tessel-cli: note: the forms that inherit or embed its objects were looked for in DIR ("
           + std::to_string(forms) + " forms), the project named.\n";
}

// The note that says the family was looked for in the folder given.
std::string GivenFolder(std::size_t forms, const std::string& folder)
{
    // Differs from LookedIn in that the search covers a folder the user gave as a path, and the
    // note says so.
    return "tessel-cli: note: the forms that inherit or embed its objects were looked for in " + folder + " ("
           + std::to_string(forms) + (forms == 1 ? " form" : " forms")
           + "), the folder given: no project file or repository root stands above the form.\n";
}

// A clear over paths: "in" is the path given, "out" beside it is not.
struct PathsCase {
    const char* what;
    std::map<std::string, std::string> files;  // name -> bytes
    // Unlike the cases for one form, these have no FORM to stand for a file; each path is written
    // out from DIR.
    std::vector<std::string> args;             // after "clear"; DIR stands for the folder
    // Units belong in here too if they change, because the test compares every file of the case.
    std::map<std::string, std::string> after;  // name -> bytes afterwards (the others stay)
    std::string out;                           // DIR stands for the folder
    std::string err;
};

// The grandchild lies outside the path most cases clear. Its parent is inside, so reaching it
// takes the project and not just the paths.
const std::map<std::string, std::string> BaseAndChildIn = {
    {"in/Base.dfm", BaseForm},
    {"in/Base.pas", BaseUnit},
    {"in/Child.dfm", ChildOverriding},
    {"in/Child.pas", Unit("TChildForm", "TBaseForm")},
    {"out/Grand.dfm", GrandChild},
    {"out/Grand.pas", Unit("TGrandForm", "TChildForm")},
};

// The summary counts by the paths given. In the first case the selector matches Panel1 in the base
// and the child, which makes 2 objects in 2 files, and the grandchild is counted apart as 1 form
// outside. Given the base alone, the child becomes the form outside. With keep-place the base's
// Button1 moves to 4 + 8 = 12 and 4 + 16 = 20. A form without relatives still has its markers
// corrected: with Added [0] gone, Panel1 [1] becomes [0].
const PathsCase PathsCases[] = {
    {"a base reaches descendants in and outside the paths; the one the selector matches changes once",
     BaseAndChildIn,
     {"DIR/in", "--name", "Panel1", "--project", "DIR"},
     {{"in/Base.dfm", Blanked(BaseForm, {4, 5, 6, 11})},
      {"in/Child.dfm", Blanked(ChildOverriding, {3, 4, 5})},
      {"out/Grand.dfm", Blanked(GrandChild, {2, 3, 4})}},
     "DIR/in/Base.dfm:4: Panel1 : TPanel\nDIR/in/Child.dfm:3: Panel1 : TPanel\nDIR/out/Grand.dfm:2: Panel1 : TPanel\n",
     Named(3) + "DIR/in/Child.dfm:3: note: Panel1 removed here too (inherited from DIR/in/Base.dfm)\n"
     "DIR/out/Grand.dfm:2: note: Panel1 removed here too (inherited from DIR/in/Base.dfm)\n"
     "cleared 2 objects in 2 of 2 files and 1 form outside them that inherits a removed object; 0 units updated\n"},
    {"a preview shows the whole family and changes nothing",
     BaseAndChildIn,
     {"DIR/in", "--name", "Panel1", "--project", "DIR", "--dry-run"},
     {},
     "DIR/in/Base.dfm:4: Panel1 : TPanel\nDIR/in/Child.dfm:3: Panel1 : TPanel\nDIR/out/Grand.dfm:2: Panel1 : TPanel\n",
     Named(3) + "DIR/in/Child.dfm:3: note: Panel1 removed here too (inherited from DIR/in/Base.dfm)\n"
     "DIR/out/Grand.dfm:2: note: Panel1 removed here too (inherited from DIR/in/Base.dfm)\n"
     "would clear 2 objects in 2 of 2 files and 1 form outside them that inherits a removed object; 0 units would "
     "be updated\n"},
    {"without --project the family is looked for upward from the form",
     BaseAndChildIn,
     {"DIR/in/Base.dfm", "--name", "Panel1", "--dry-run"},
     {},
     "DIR/in/Base.dfm:4: Panel1 : TPanel\nDIR/in/Child.dfm:3: Panel1 : TPanel\n",
     LookedIn(2, "DIR/in") + "DIR/in/Child.dfm:3: note: Panel1 removed here too (inherited from DIR/in/Base.dfm)\n"
     "would clear 1 object in 1 of 1 file and 1 form outside them that inherits a removed object; 0 units would be "
     "updated\n"},
    {"clearing only the descendant's block removes its changes and says so",
     BaseAndChildIn,
     {"DIR/in/Child.dfm", "--name", "Panel1", "--project", "DIR"},
     {{"in/Child.dfm", Blanked(ChildOverriding, {3, 4, 5})}},
     "DIR/in/Child.dfm:3: Panel1 : TPanel\n",
     Named(3) + "DIR/in/Child.dfm:3: warning: Panel1 is inherited from TBaseForm (DIR/in/Base.dfm); only this form's changes to "
     "it were removed\n"
     "cleared 1 object in 1 of 1 file; 0 units updated\n"},
    {"two bases reach one descendant outside the paths, which changes once",
     {{"in/Base.dfm", BaseForm}, {"in/Base.pas", BaseUnit}, {"in/Mid.dfm", MidForm},
      {"in/Mid.pas", Unit("TMidForm", "TBaseForm")}, {"out/Leaf.dfm", LeafOfTwo},
      {"out/Leaf.pas", Unit("TLeafForm", "TMidForm")}},
     {"DIR/in", "--class", "TPanel", "--project", "DIR"},
     {{"in/Base.dfm", Blanked(BaseForm, {4, 5, 6, 11, 12, 13, 14, 15})},
      {"in/Mid.dfm", Blanked(MidForm, {2, 3})},
      {"out/Leaf.dfm", Blanked(LeafOfTwo, {2, 3, 4, 5, 6, 7})}},
     "DIR/in/Base.dfm:4: Panel1 : TPanel\nDIR/in/Base.dfm:12: Panel2 : TPanel\nDIR/in/Base.dfm:14: Panel3 : TPanel\n"
     "DIR/in/Mid.dfm:2: Extra : TPanel\nDIR/out/Leaf.dfm:2: Panel1 : TPanel\nDIR/out/Leaf.dfm:5: Extra : TPanel\n",
     Named(3) + "DIR/out/Leaf.dfm:2: note: Panel1 removed here too (inherited from DIR/in/Base.dfm)\n"
     "DIR/out/Leaf.dfm:5: note: Extra removed here too (inherited from DIR/in/Mid.dfm)\n"
     "cleared 4 objects in 2 of 2 files and 1 form outside them that inherits a removed object; 0 units updated\n"},
    {"keep-place moves what a descendant added inside as for one form",
     {{"in/Base.dfm", BaseForm}, {"in/Base.pas", BaseUnit}, {"out/Child.dfm", ChildAddingInside},
      {"out/Child.pas", Unit("TChildForm", "TBaseForm")}},
     {"DIR/in", "--name", "Panel1", "--project", "DIR", "--keep-place"},
     {{"in/Base.dfm", Blanked(Form({
                                  "object BaseForm: TBaseForm",
                                  "  Left = 0",
                                  "  Top = 0",
                                  "  object Panel1: TPanel",
                                  "    Left = 8",
                                  "    Top = 16",
                                  "    object Button1: TButton",
                                  "      Left = 12",
                                  "      Top = 20",
                                  "    end",
                                  "  end",
                                  "  object Panel2: TPanel",
                                  "  end",
                                  "  object Panel3: TPanel",
                                  "  end",
                                  "end",
                              }),
                              {4, 5, 6, 11})},
      {"out/Child.dfm", Blanked(ChildAddingInsideAfterKeepPlace, {2, 3, 11})}},
     "DIR/in/Base.dfm:4: Panel1 : TPanel\nDIR/out/Child.dfm:2: Panel1 : TPanel\n",
     Named(2) + "DIR/out/Child.dfm:2: note: Panel1 removed here too (inherited from DIR/in/Base.dfm)\n"
     "DIR/out/Child.dfm:8: warning: Button1 has its Left from the ancestor form, where it moved by Panel1's place "
     "there; this form places Panel1 elsewhere, so Button1 needs a Left line of its own to keep its place (Left = 24)\n"
     "cleared 1 object in 1 of 1 file and 1 form outside them that inherits a removed object; 0 units updated\n"},
    {"a marker after the removed object moves up in a descendant of the paths",
     {{"in/Base.dfm", BaseForm}, {"in/Base.pas", BaseUnit}, {"in/Child.dfm", ChildReordering},
      {"in/Child.pas", Unit("TChildForm", "TBaseForm")}},
     {"DIR/in", "--name", "Panel2", "--project", "DIR"},
     {{"in/Base.dfm", Blanked(BaseForm, {12, 13})},
      {"in/Child.dfm", Blanked(ChildReorderingMarkersMoved, {6, 7, 8})}},
     "DIR/in/Base.dfm:12: Panel2 : TPanel\nDIR/in/Child.dfm:6: Panel2 : TPanel\n",
     Named(2) + "DIR/in/Child.dfm:6: note: Panel2 removed here too (inherited from DIR/in/Base.dfm)\n"
     "cleared 2 objects in 2 of 2 files; 0 units updated\n"},
    {"a marker after an object removed from a form no other form inherits moves up too",
     {{"in/Lone.dfm", Form({"inherited LoneForm: TLoneForm", "  object Added: TPanel [0]", "  end",
                            "  inherited Panel1: TPanel [1]", "  end", "end"})}},
     {"DIR/in", "--name", "Added"},
     {{"in/Lone.dfm", Blanked(Form({"inherited LoneForm: TLoneForm", "  object Added: TPanel [0]", "  end",
                                    "  inherited Panel1: TPanel [0]", "  end", "end"}),
                              {2, 3})}},
     "DIR/in/Lone.dfm:2: Added : TPanel\n",
     GivenFolder(1, "DIR/in") + "DIR/in/Lone.dfm: note: no unit beside it; only the form was changed\n"
     "cleared 1 object in 1 of 1 file; 0 units updated\n"},
    {"a marker after unmarked objects of a form's own parent moves up by those before it in the text",
     {{"in/Lone.dfm", Form({"object LoneForm: TLoneForm", "  object A: TPanel", "  end", "  object B: TPanel", "  end",
                            "  inline Frame1: TFrame1 [1]", "  end", "end"})}},
     {"DIR/in", "--class", "TPanel"},
     {{"in/Lone.dfm", Blanked(Form({"object LoneForm: TLoneForm", "  object A: TPanel", "  end", "  object B: TPanel",
                                    "  end", "  inline Frame1: TFrame1 [0]", "  end", "end"}),
                              {2, 3, 4, 5})}},
     "DIR/in/Lone.dfm:2: A : TPanel\nDIR/in/Lone.dfm:4: B : TPanel\n",
     GivenFolder(1, "DIR/in") + "DIR/in/Lone.dfm: note: no unit beside it; only the form was changed\n"
     "cleared 2 objects in 1 of 1 file; 0 units updated\n"},
    {"an inherited object chosen after a declared one is still told where it comes from",
     {{"in/Frame.dfm", FrameForm}, {"in/Frame.pas", Unit("TBaseFrame", "TFrame")},
      {"in/Own.dfm", Form({"object OwnForm: TOwnForm", "  object Own: TPanel", "  end", "  inline Frame1: TBaseFrame",
                           "    inherited Panel1: TPanel", "      Color = clRed", "    end", "  end", "end"})}},
     {"DIR/in/Own.dfm", "--class", "TPanel", "--project", "DIR", "--dry-run"},
     {},
     "DIR/in/Own.dfm:2: Own : TPanel\nDIR/in/Own.dfm:5: Panel1 : TPanel\n",
     Named(2) + "DIR/in/Own.dfm:5: warning: Panel1 is inherited from TBaseFrame (DIR/in/Frame.dfm); only this form's changes to it "
     "were removed\n"
     "DIR/in/Own.dfm: note: no unit beside it; only the form would change\n"
     "would clear 2 objects in 1 of 1 file; 0 units would be updated\n"},
    {"a frame's object goes once from each inline block the selector matches too",
     {{"in/Frame.dfm", FrameForm}, {"in/Frame.pas", Unit("TBaseFrame", "TFrame")}, {"in/User.dfm", FrameUser},
      {"in/User.pas", Unit("TUserForm", "TForm")}},
     {"DIR/in", "--name", "Panel1", "--project", "DIR"},
     {{"in/Frame.dfm", Blanked(FrameForm, {2, 3})}, {"in/User.dfm", Blanked(FrameUser, {3, 4, 5, 9, 10, 11})}},
     "DIR/in/Frame.dfm:2: Panel1 : TPanel\nDIR/in/User.dfm:3: Panel1 : TPanel\nDIR/in/User.dfm:9: Panel1 : TPanel\n",
     Named(2) + "DIR/in/User.dfm:3: note: Panel1 removed here too (inherited from DIR/in/Frame.dfm)\n"
     "DIR/in/User.dfm:9: note: Panel1 removed here too (inherited from DIR/in/Frame.dfm)\n"
     "cleared 3 objects in 2 of 2 files; 0 units updated\n"},
};

TEST(FormFamily, AClearOverPathsReachesEveryFormOfTheFamilyOnce)
{
    for (const PathsCase& c : PathsCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string folder = dir.Path("");
        folder.pop_back();
        for (const auto& [name, bytes] : c.files) {
            std::filesystem::create_directories(FsPath(dir.Path(name)).parent_path());
            dir.Write(name, bytes);
        }
        std::vector<std::string> args{"clear"};
        // DIR is replaced inside longer arguments as well, so "DIR/in" becomes a path below the
        // temporary folder.
        for (const std::string& arg : c.args)
            args.push_back(WithDir(arg, folder));
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        // Both streams are compared in full: the list of removed objects goes to standard output,
        // the notes and the summary to standard error.
        EXPECT_EQ(Slashes(run.out), Slashes(WithDir(c.out, folder)));
        EXPECT_EQ(Slashes(run.err), Slashes(WithDir(c.err, folder)));
        // Units are checked here along with the forms: none may change or get a backup, which
        // agrees with the "0 units updated" in the summaries.
        for (const auto& [name, bytes] : c.files) {
            const auto changed = c.after.find(name);
            EXPECT_EQ(ReadAll(dir.Path(name)), changed == c.after.end() ? bytes : changed->second) << name;
            // One backup name per file is enough only if each file is saved once. A second save
            // would put the already cleared text in its place, which the bytes alone would not
            // show.
            EXPECT_EQ(FileExists(dir.Path(name + ".bak.qel")), changed != c.after.end()) << name;
        }
    }
}

TEST(FormFamily, AFamilyOverPathsIsSavedAllOrNothing)
{
    TempDir dir;
    std::filesystem::create_directories(FsPath(dir.Path("in")));
    std::filesystem::create_directories(FsPath(dir.Path("out")));
    const std::string base = dir.Write("in/Base.dfm", BaseForm);
    dir.Write("in/Base.pas", BaseUnit);
    const std::string child = dir.Write("in/Child.dfm", ChildOverriding);
    dir.Write("in/Child.pas", Unit("TChildForm", "TBaseForm"));
    const std::string grand = dir.Write("out/Grand.dfm", GrandChild);
    dir.Write("out/Grand.pas", Unit("TGrandForm", "TChildForm"));
    // A folder where its backup would go keeps the descendant outside the
    // paths from being saved.
    std::filesystem::create_directories(FsPath(grand + ".bak.qel"));
    std::string folder = dir.Path("");
    folder.pop_back();
    // Checked first, while no file has been touched: a wrong project name stops the run before any
    // planning.
    const CliRun missing = RunTool({"clear", dir.Path("in"), "--name", "Panel1", "--project", dir.Path("none")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "tessel-cli: --project " + dir.Path("none") + ": no such folder; nothing was changed.\n");
    const CliRun run = RunTool({"clear", dir.Path("in"), "--name", "Panel1", "--project", folder});
    EXPECT_EQ(run.status, 1);
    // The message has to name the backup that could not be made, since that is what the user must
    // look at.
    EXPECT_TRUE(Contains(Slashes(run.err), "/out/Grand.dfm.bak.qel\"")) << run.err;
    EXPECT_TRUE(Contains(run.err, "; the file was not changed. No other form of the family was changed either.\n"))
        << run.err;
    // The forms that could have been saved are listed as failed too, because they were given up
    // for the sake of the third.
    EXPECT_TRUE(Contains(Slashes(run.err), Slashes("failed: " + base + "\nfailed: " + child + "\n"))) << run.err;
    // The notes describe removals, so they may be printed only once the files are really saved.
    // The same goes for the list on standard output, which stays empty.
    EXPECT_FALSE(Contains(run.err, "removed here too")) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadAll(base), BaseForm);
    EXPECT_EQ(ReadAll(child), ChildOverriding);
    EXPECT_EQ(ReadAll(grand), GrandChild);
    // Putting the base back includes taking away the backup made for it, or a later run would find
    // one that belongs to no change.
    EXPECT_FALSE(FileExists(base + ".bak.qel"));
}

// The folder a test works in, left when it ends.
class InFolder {
public:
    // The old folder is remembered before the change, in the initialiser, as it could not be found
    // out afterwards. The working folder belongs to the whole process, so leaving it changed would
    // affect the tests that follow.
    explicit InFolder(const std::string& folder) : home_(std::filesystem::current_path())
    {
        std::filesystem::current_path(FsPath(folder));
    }
    // Declare an object of this class after the TempDir it enters. It is then destroyed first, and
    // the process has left the folder by the time that is cleaned up.
    ~InFolder() { std::filesystem::current_path(home_); }
    // A copy would switch the folder back a second time, possibly after another change, so copying
    // is ruled out.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path home_;
};

std::string Lf(const std::string& crlf)
{
    // Drops each CR, wherever it stands. That is enough here, as the forms contain CR only in
    // front of LF.
    std::string lf;
    for (char c : crlf) {
        if (c != '\r')
            lf += c;
    }
    return lf;
}

// A descendant with LF line breaks that repeats two of the base's panels.
const std::string ChildOfTwoLf = Lf(Form({
    "inherited ChildForm: TChildForm",  // 1
    "  inherited Panel1: TPanel",       // 2
    "    Color = clRed",
    "  end",
    "  inherited Panel2: TPanel",       // 5
    "    Color = clBlue",
    "  end",
    "end",
}));

// Every form a command writes is written as the command says: a descendant
// keeps its LF lines and gets a numbered backup at each pass, so that the
// second pass keeps the first one's original. Without --line-breaks it
// takes CR LF and is told so.
TEST(FormFamily, TheFamilysFormsAreWrittenAsTheCommandSays)
{
    // Added to each pass below. The run at the end of the test leaves them out to show the
    // defaults.
    const std::vector<std::string> keep{"--line-breaks", "keep", "--backup", "numbered"};
    struct Pass {
        std::vector<std::string> args;  // after "clear BASE"; BASE stands for the base form
    };
    const std::vector<std::vector<Pass>> commands{
        {{{"4", "-o", "BASE"}}, {{"12", "-o", "BASE"}}},
        {{{"--name", "Panel1"}}, {{"--name", "Panel2"}}},
    };
    for (const auto& passes : commands) {
        SCOPED_TRACE(passes[0].args[0]);
        TempDir dir;
        const std::string base = dir.Write("Base.dfm", BaseForm);
        dir.Write("Base.pas", BaseUnit);
        const std::string child = dir.Write("Child.dfm", ChildOfTwoLf);
        dir.Write("Child.pas", Unit("TChildForm", "TBaseForm"));
        // Collects the child's text over time: index 0 is the original, 1 the text after the first
        // pass and 2 the final one.
        std::vector<std::string> texts{ChildOfTwoLf};
        for (std::size_t pass = 0; pass < passes.size(); ++pass) {
            std::vector<std::string> args{"clear", base};
            for (const std::string& arg : passes[pass].args)
                args.push_back(arg == "BASE" ? base : arg);
            args.insert(args.end(), keep.begin(), keep.end());
            const CliRun run = RunTool(args);
            EXPECT_EQ(run.status, 0) << run.err;
            // With "keep" there is nothing to tell about line breaks, so the phrase must not turn
            // up at all.
            EXPECT_FALSE(Contains(run.err, "line breaks")) << run.err;
            texts.push_back(ReadAll(child));
        }
        // Both blocks are blank after the two passes, and the LF endings have survived both saves.
        EXPECT_EQ(texts.back(), Lf(Blanked(Form({"inherited ChildForm: TChildForm", "  inherited Panel1: TPanel",
                                                 "    Color = clRed", "  end", "  inherited Panel2: TPanel",
                                                 "    Color = clBlue", "  end", "end"}),
                                            {2, 3, 4, 5, 6, 7})));
        // Backup 1 has to hold the original and backup 2 the text between the passes. If the
        // second pass reused the first name, the original would be lost.
        EXPECT_EQ(ReadAll(NumberedBackupName(child, 1)), texts[0]);
        EXPECT_EQ(ReadAll(NumberedBackupName(child, 2)), texts[1]);
        // The numbered kind replaces the plain one; no file under the plain backup name may appear
        // beside it.
        EXPECT_FALSE(FileExists(BackupName(child)));
        EXPECT_TRUE(FileExists(NumberedBackupName(base, 2)));
    }
    // Saved by default, the descendant ends its lines with CR LF, as the form does, and is told so.
    TempDir dir;
    const std::string base = dir.Write("Base.dfm", BaseForm);
    dir.Write("Base.pas", BaseUnit);
    const std::string child = dir.Write("Child.dfm", ChildOfTwoLf);
    dir.Write("Child.pas", Unit("TChildForm", "TBaseForm"));
    const CliRun run = RunTool({"clear", base, "4", "-o", base});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(Slashes(run.err), Slashes(child) + ": warning: saving changed its line breaks to CR LF\n")) << run.err;
    // The first CR LF must start one character before the first LF, which means that the first
    // line break of the file is a CR LF.
    EXPECT_EQ(ReadAll(child).find("\r\n"), ReadAll(child).find('\n') - 1);
    // The backup keeps the LF endings, so the change of line breaks can be undone from it.
    EXPECT_EQ(ReadAll(BackupName(child)), ChildOfTwoLf);
}

// A base in a shared folder with no project file above it, inherited by
// forms in the modules' folders beside it: they are looked for up to the
// repository's root, which is said, and named as the user named the base.
TEST(FormFamily, WithoutAProjectFileTheFamilyIsLookedForUpToTheRepositorysRoot)
{
    // Each of the three folder names marks a repository's root. An empty folder of that name will
    // do for the test.
    for (const std::string mark : {".git", ".hg", ".svn"}) {
        SCOPED_TRACE(mark);
        TempDir dir;
        std::filesystem::create_directories(FsPath(dir.Path("repo/" + mark)));
        std::filesystem::create_directories(FsPath(dir.Path("repo/Common/Screens")));
        std::filesystem::create_directories(FsPath(dir.Path("repo/Sales")));
        std::filesystem::create_directories(FsPath(dir.Path("repo/Stock/Forms")));
        dir.Write("repo/Common/Screens/Base.dfm", BaseForm);
        dir.Write("repo/Common/Screens/Base.pas", BaseUnit);
        const std::string child = dir.Write("repo/Sales/Child.dfm", ChildOverriding);
        dir.Write("repo/Sales/Child.pas", Unit("TChildForm", "TBaseForm"));
        const std::string grand = dir.Write("repo/Stock/Forms/Grand.dfm", GrandChild);
        dir.Write("repo/Stock/Forms/Grand.pas", Unit("TGrandForm", "TChildForm"));
        // From here on the paths are relative to the base's folder. The absolute paths of the
        // child and the grandchild were taken before and stay valid.
        const InFolder inBase(dir.Path("repo/Common/Screens"));
        const CliRun run = RunTool({"clear", "Base.dfm", "4", "-o", "Base.dfm"});
        EXPECT_EQ(run.status, 0) << run.err;
        // Going up from Common/Screens takes two steps, so the root is printed as "../.." and the
        // descendants are named from there. The base appears just as it was typed.
        EXPECT_EQ(Slashes(run.err),
                  "tessel-cli: note: the forms that inherit or embed its objects were looked for in ../.. (3 forms), "
                  "the repository's root (" + mark + "): no project file stands above the form.\n"
                  "../../Sales/Child.dfm:3: note: Panel1 removed here too (inherited from Base.dfm)\n"
                  "../../Stock/Forms/Grand.dfm:2: note: Panel1 removed here too (inherited from Base.dfm)\n");
        EXPECT_EQ(ReadAll(child), Blanked(ChildOverriding, {3, 4, 5}));
        EXPECT_EQ(ReadAll(grand), Blanked(GrandChild, {2, 3, 4}));
    }
}

// A clear over a folder with neither above it plans the forms of the
// folders inside together: the base's object goes from its descendants
// beside it once, and none of them is told it only lost its own changes.
TEST(FormFamily, AClearOverAFolderLooksForTheFamilyInTheWholeFolder)
{
    TempDir dir;
    std::filesystem::create_directories(FsPath(dir.Path("repo/Common")));
    std::filesystem::create_directories(FsPath(dir.Path("repo/Sales")));
    dir.Write("repo/Common/Base.dfm", BaseForm);
    dir.Write("repo/Common/Base.pas", BaseUnit);
    const std::string child = dir.Write("repo/Sales/Child.dfm", ChildAddingInside);
    dir.Write("repo/Sales/Child.pas", Unit("TChildForm", "TBaseForm"));
    // Entered so that the path can be given as the plain word "repo" and the messages can be
    // compared without a temporary folder's name in them.
    const InFolder inDir(dir.Path(""));
    // The base and the child lie in sibling folders, so looking only in each form's own folder
    // would miss that they belong together. The child would then lose its block without its own
    // objects being moved.
    const CliRun run = RunTool({"clear", "repo", "--name", "Panel1", "--keep-place"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The exact text shows that the child is treated as a descendant: it is told about the removal
    // in the base, not that only its own changes went. The Left of 24 is the panel's 20 here plus
    // the button's 4 from the ancestor.
    EXPECT_EQ(Slashes(run.err),
              "tessel-cli: note: the forms that inherit or embed its objects were looked for in repo (2 forms), the "
              "folder given: no project file or repository root stands above the form.\n"
              "repo/Sales/Child.dfm:2: note: Panel1 removed here too (inherited from repo/Common/Base.dfm)\n"
              "repo/Sales/Child.dfm:8: warning: Button1 has its Left from the ancestor form, where it moved by Panel1's "
              "place there; this form places Panel1 elsewhere, so Button1 needs a Left line of its own to keep its "
              "place (Left = 24)\n"
              "cleared 2 objects in 2 of 2 files; 0 units updated\n");
    EXPECT_EQ(ReadAll(child), Blanked(ChildAddingInsideAfterKeepPlace, {2, 3, 11}));
}

// An ancestor cleared in the same run but outside the project where a
// descendant's family is looked for can not reach it: that is said, and
// naming a project that holds both plans them together.
TEST(FormFamily, AnAncestorOutsideTheDescendantsProjectIsNamed)
{
    TempDir dir;
    std::filesystem::create_directories(FsPath(dir.Path("Common")));
    std::filesystem::create_directories(FsPath(dir.Path("Sales")));
    const std::string base = dir.Write("Common/Base.dfm", BaseForm);
    dir.Write("Common/Base.pas", BaseUnit);
    const std::string child = dir.Write("Sales/Child.dfm", ChildAddingInside);
    dir.Write("Sales/Child.pas", Unit("TChildForm", "TBaseForm"));
    // This project file makes Sales the limit of the child's search, so the base in Common is not
    // seen from there.
    dir.Write("Sales/App.dpr", "program App;\n");
    // A preview, so that the second command starts from the same untouched files.
    const CliRun apart = RunTool({"clear", base, child, "--name", "Panel1", "--dry-run"});
    EXPECT_EQ(apart.status, 0) << apart.err;
    EXPECT_TRUE(Contains(Slashes(apart.err), Slashes(child + ": warning: its ancestor " + base
                                                     + " (TBaseForm) is cleared too but lies outside " + dir.Path("Sales")
                                                     + ", where this form's family was looked for")))
        << apart.err;
    std::string folder = dir.Path("");
    folder.pop_back();
    // Naming the folder above both overrules the project file in Sales, and the two forms are
    // planned as one family.
    const CliRun together = RunTool({"clear", base, child, "--name", "Panel1", "--project", folder});
    EXPECT_EQ(together.status, 0) << together.err;
    EXPECT_FALSE(Contains(together.err, "its ancestor")) << together.err;
    // Without --keep-place the descendant's own objects keep their numbers. Only the three lines
    // that belong to Panel1 itself, its header, Left and end, become blank.
    EXPECT_EQ(ReadAll(child), Blanked(ChildAddingInside, {2, 3, 11}));
}

// A project file nearer than the repository's root bounds the family.
TEST(FormFamily, TheNearestProjectFileBoundsTheFamilyBeforeTheRepository)
{
    TempDir dir;
    std::filesystem::create_directories(FsPath(dir.Path("repo/.git")));
    std::filesystem::create_directories(FsPath(dir.Path("repo/app/forms")));
    dir.Write("repo/app/App.dpr", "program App;\n");
    const std::string base = dir.Write("repo/app/forms/Base.dfm", BaseForm);
    dir.Write("repo/Other.dfm", ChildOverriding);
    // Two marks lie above the form, the project file one folder up and the repository two. The
    // nearer one wins, and mark gives the name of the file that decided it.
    const ProjectLocation found = LocateProject(base);
    EXPECT_EQ(found.bound, ProjectBound::ProjectFile);
    EXPECT_EQ(found.mark, "App.dpr");
    EXPECT_TRUE(std::filesystem::equivalent(FsPath(found.folder), FsPath(dir.Path("repo/app"))));
    std::filesystem::remove(FsPath(dir.Path("repo/app/App.dpr")));
    // The same form with its project file gone: the search goes on upward and stops at the
    // repository.
    EXPECT_EQ(LocateProject(base).bound, ProjectBound::Repository);
    EXPECT_TRUE(std::filesystem::equivalent(FsPath(LocateProject(base).folder), FsPath(dir.Path("repo"))));
}

#ifndef _WIN32
// What a command run as another user than root (who reads every folder)
// did: its exit status and standard error.
CliRun RunAsNobody(const std::vector<std::string>& args)
{
    // The child's results live in its own memory, so the text has to come back through a pipe and
    // the status as an exit code.
    int pipeEnds[2];
    // A status of -1 tells that the helper failed; the tool never ran.
    if (::pipe(pipeEnds) != 0)
        return {-1, "", "no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The id commonly given to the user nobody. The test that calls this hands its files to
        // the same id.
        constexpr uid_t Nobody = 65534;
        // The group has to be changed first: once the user id is no longer root's, the process may
        // not change its group any more.
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(99);
        const CliRun run = RunTool(args);
        // Codes 98 and 99 mark a failure of the helper, apart from the 1 the caller expects. The
        // child ends with _exit, so that it does not run the test program's exit handlers or flush
        // its buffers a second time.
        const bool told = ::write(pipeEnds[1], run.err.data(), run.err.size()) == static_cast<ssize_t>(run.err.size());
        ::_exit(told ? run.status : 98);
    }
    ::close(pipeEnds[1]);
    // The parent has closed its own writing end above. While that was open, the reads below would
    // never see the end of the data.
    std::string err;
    char piece[4096];
    // Read to the end before waiting. A child with more to say than the pipe holds would otherwise
    // block in its write while the parent waits for it to finish.
    for (ssize_t got; (got = ::read(pipeEnds[0], piece, sizeof piece)) > 0;)
        err.append(piece, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit status and gives -1. Standard output is not brought
    // back and stays empty.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", err};
}

// A folder of the project that can not be listed may hold a descendant,
// and so may a form that can not be read: the clear is refused and no file
// changes.
TEST(FormFamily, AProjectFolderOrFormThatCanNotBeReadRefusesTheClear)
{
    // Root may read a folder whatever its mode, so the refusal could not be seen when the tests
    // run as root.
    const bool root = ::geteuid() == 0;
    TempDir dir;
    std::filesystem::create_directories(FsPath(dir.Path("locked")));
    const std::string base = dir.Write("Base.dfm", BaseForm);
    dir.Write("Base.pas", BaseUnit);
    const std::string child = dir.Write("Child.dfm", ChildOverriding);
    dir.Write("Child.pas", Unit("TChildForm", "TBaseForm"));
    const std::string hidden = dir.Write("locked/Grand.dfm", GrandChild);
    dir.Write("locked/Grand.pas", Unit("TGrandForm", "TChildForm"));
    if (root) {
        // Nobody owns the files, as the user who runs the command would.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(FsPath(dir.Path(""))))
            ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
        // The iteration above gives what lies in the folder but not the folder itself, which the
        // command needs to own to write there.
        ASSERT_EQ(::chown(dir.Path("").c_str(), 65534, 65534), 0);
    }
    // Mode 0 takes away the right to list the folder. It comes after the files inside have been
    // written and given away.
    ASSERT_EQ(::chmod(dir.Path("locked").c_str(), 0), 0);
    std::string folder = dir.Path("");
    folder.pop_back();
    // The clear by line and the clear by selector plan their families in different ways, and both
    // have to refuse.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"clear", base, "4", "-o", base}, {"clear", base, "--name", "Panel1"}}) {
        SCOPED_TRACE(args[2]);
        const CliRun run = root ? RunAsNobody(args) : RunTool(args);
        EXPECT_EQ(run.status, 1) << run.err;
        // The message names the folder that stands in the way; the system's reason follows in the
        // brackets and is not compared, as its wording varies.
        EXPECT_TRUE(Contains(run.err, "tessel-cli: the project's folder " + folder + "/locked can not be read ("))
            << run.err;
        EXPECT_TRUE(Contains(run.err, "), and a form that inherits or embeds what is removed may stand in it; nothing "
                                      "was changed"))
            << run.err;
        EXPECT_EQ(ReadAll(base), BaseForm);
        EXPECT_EQ(ReadAll(child), ChildOverriding);
        // No backup either: the refusal has to come before the first save begins.
        EXPECT_FALSE(FileExists(BackupName(base)));
        EXPECT_FALSE(FileExists(BackupName(child)));
    }
    ::chmod(dir.Path("locked").c_str(), 0755);
    // Readable again since the mode was put back, which also lets the temporary folder be cleaned
    // up.
    EXPECT_EQ(ReadAll(hidden), GrandChild);
    // A form of the project that can not be read may be a descendant too.
    ASSERT_EQ(::chmod(hidden.c_str(), 0), 0);
    // The folder can be listed now and only the form is closed, so this reaches the second
    // message: the tool knows of the file but not what it inherits.
    const std::vector<std::string> args{"clear", base, "4", "-o", base};
    const CliRun run = root ? RunAsNobody(args) : RunTool(args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "tessel-cli: the project's form " + hidden + " can not be read (")) << run.err;
    EXPECT_TRUE(Contains(run.err, "), and it may inherit or embed what is removed; nothing was changed")) << run.err;
    EXPECT_EQ(ReadAll(base), BaseForm);
    EXPECT_EQ(ReadAll(child), ChildOverriding);
    ::chmod(hidden.c_str(), 0644);
}
#endif

// The real source tree of inherited forms and frames in the shared corpus.
std::string RealTree()
{
    // May be absent on a machine without the corpus, which is why each test that uses it looks
    // first and skips itself.
    return CorpusDir() + "/families/cnwizards/Source";
}

// A copy of it in Dir, to be changed.
std::string CopyOfRealTree(const TempDir& dir)
{
    // The corpus is shared and must stay as it is, so every command that writes works on a copy.
    const std::string tree = dir.Path("Source");
    std::filesystem::copy(FsPath(RealTree()), FsPath(tree), std::filesystem::copy_options::recursive);
    return tree;
}

// The real tree: no project file above it, so --project names it.
TEST(FormFamily, RealInheritedFormsAndFramesFollowTheirAncestor)
{
    const std::string corpus = RealTree();
    if (!std::filesystem::is_directory(FsPath(corpus)))
        GTEST_SKIP() << "the corpus of inherited forms is not at " << corpus;
    TempDir dir;
    const std::string tree = CopyOfRealTree(dir);
    const FormProject project = FormProject::Read(tree);
    // The count guards the test's base: another number means that the corpus or the search has
    // changed, and the figures below have to be looked at again.
    EXPECT_EQ(project.Forms().size(), 128u);
    struct Removal {
        std::string form;
        std::string object;
        // Counts files, not blocks. A form that embeds the frame six times gives six notes and
        // still counts as 1.
        std::size_t reached;  // forms whose block of it goes
    };
    const Removal removals[] = {
        {"ProjectExtWizard/CnProjectViewBaseFrm.dfm", "pnlHeader", 8},
        {"ReopenWizard/CnRoFrmFileList.dfm", "lvFile", 1},  // six inline blocks of one form
    };
    for (const Removal& removal : removals) {
        SCOPED_TRACE(removal.form);
        const std::string form = tree + "/" + removal.form;
        FormDocument document;
        ASSERT_TRUE(document.Load(form).ok());
        // Line numbers start at 1, so 0 can stand for "not found". The line is looked up by name
        // and not written down as a number.
        std::size_t header = 0;
        for (std::size_t e = 0; e < document.Outline().size(); ++e) {
            if (document.Outline().Name(static_cast<Outline::Entry>(e)) == removal.object)
                header = document.Outline().HeaderLine(static_cast<Outline::Entry>(e));
        }
        ASSERT_NE(header, 0u);
        const CliRun run = RunTool({"clear", form, std::to_string(header), "-o", form, "--project", tree});
        EXPECT_EQ(run.status, 0) << run.err;
        std::set<std::string> noted;
        // Walks from note to note. Moving one character on after each hit keeps the search from
        // finding the same one again.
        for (std::size_t at = 0; (at = run.err.find(": note: " + removal.object + " removed here too", at)) != std::string::npos; ++at) {
            // For a note in the first line no line break is found, and npos + 1 wraps to 0, the
            // start of the text.
            const std::size_t start = run.err.rfind('\n', at) + 1;
            const std::string where = run.err.substr(start, at - start);
            // What stands before the note is FILE:LINE. Cutting at the last colon leaves the file
            // even if its path holds a colon, as with a Windows drive, and the set joins several
            // notes of one file.
            noted.insert(where.substr(0, where.rfind(':')));
        }
        EXPECT_EQ(noted.size(), removal.reached) << run.err;
        for (const std::string& descendant : noted) {
            FormDocument changed;
            ASSERT_TRUE(changed.Load(descendant).ok()) << descendant;
            // Checked over the whole outline, so a second block of the object deeper in the form
            // would be found too.
            for (std::size_t e = 0; e < changed.Outline().size(); ++e)
                EXPECT_NE(changed.Outline().Name(static_cast<Outline::Entry>(e)), removal.object) << descendant;
            EXPECT_TRUE(FileExists(descendant + ".bak.qel")) << descendant;
        }
    }
}

// The object at Path (names from the root's child down) in an outline, any
// letters' case alike.
bool HoldsPath(const MemoryOutline& outline, const std::vector<std::string>& path)
{
    // Starts at the first root of the outline, so the outline must have one. The root's own name
    // is not part of the path, and it usually differs between an ancestor and its descendant.
    Outline::Entry at = outline.Children(Outline::NoEntry)[0];
    for (const std::string& name : path) {
        Outline::Entry found = Outline::NoEntry;
        for (std::uint32_t child : outline.Children(at)) {
            if (SameIgnoringCase(outline.Name(static_cast<Outline::Entry>(child)), name))
                found = static_cast<Outline::Entry>(child);
        }
        // One missing name ends the search, as what follows it could only stand inside it.
        if (found == Outline::NoEntry)
            return false;
        at = found;
    }
    return true;
}

// Every "inherited" block of the project's forms whose object no ancestor
// form (or frame) of the project holds, as "FILE:LINE": such a form does not
// load, unless an ancestor outside the project holds it.
std::set<std::string> BlocksWithoutAncestor(const std::string& folder)
{
    const FormProject project = FormProject::Read(folder);
    // Climbs from a class to its parents until a form holds the path. The class name is taken by
    // value because it changes on the way up.
    const auto holds = [&](std::string className, const std::vector<std::string>& path) {
        // A bound on the climb, so that units which name each other as parents can not keep it
        // going for ever.
        for (int step = 0; step < 64; ++step) {
            const std::vector<std::size_t> forms = project.FormsOfClass(className);
            // The chain has left the project without finding the object, which is what the caller
            // wants to know.
            if (forms.empty())
                return false;
            const PreparedForm ancestor = PrepareForm(project.Forms()[forms[0]].path);
            // An ancestor that can not be read counts as holding the object, since its content is
            // unknown. The form itself is reported when its own turn comes.
            if (!ancestor.status.ok() || HoldsPath(ancestor.outline, path))
                return true;
            className = project.Forms()[forms[0]].parentClass;
        }
        return false;
    };
    std::set<std::string> missing;
    for (const ProjectForm& form : project.Forms()) {
        const PreparedForm read = PrepareForm(form.path);
        if (!read.status.ok()) {
            missing.insert(form.path + ": can not be read");
            continue;
        }
        const MemoryOutline& outline = read.outline;
        for (std::size_t e = 0; e < outline.size(); ++e) {
            const auto entry = static_cast<Outline::Entry>(e);
            // The root of a descendant is inherited as well, but it stands for the form and not
            // for an object to look up in it.
            if (outline.Kind(entry) != ObjectKind::Inherited || outline.Parent(entry) == Outline::NoEntry)
                continue;
            std::vector<std::string> path{std::string(outline.Name(entry))};
            Outline::Entry above = outline.Parent(entry);
            while (outline.Parent(above) != Outline::NoEntry && outline.Kind(above) != ObjectKind::Inline) {
                path.insert(path.begin(), std::string(outline.Name(above)));
                above = outline.Parent(above);
            }
            // The class in which to look: that of the frame if the walk ended at an inline block,
            // otherwise the parent of the form.
            const std::string owner =
                outline.Kind(above) == ObjectKind::Inline ? std::string(outline.Class(above)) : form.parentClass;
            // A form whose unit names no parent gives nothing to look in, so its blocks are not
            // reported.
            if (!owner.empty() && !holds(owner, path))
                missing.insert(form.path + ":" + std::to_string(outline.HeaderLine(entry)));
        }
    }
    return missing;
}

// The real tree in a repository, with no project file: a base in one
// folder is cleared in place from its own folder, named as a user names it.
// Its descendants in the folders beside it are all reached, as with the
// project named, each named from there and saved with the options given.
TEST(FormFamily, ARealBaseReachesItsDescendantsBesideItUpToTheRepositorysRoot)
{
    const std::string corpus = RealTree();
    if (!std::filesystem::is_directory(FsPath(corpus)))
        GTEST_SKIP() << "the corpus of inherited forms is not at " << corpus;
    TempDir dir;
    const std::string tree = CopyOfRealTree(dir);
    // Stands beside the copied tree and so one folder above it, which makes the way up from the
    // base's folder two steps long.
    std::filesystem::create_directories(FsPath(dir.Path(".git")));
    const InFolder inBase(tree + "/ProjectExtWizard");
    const std::string base = "CnProjectViewBaseFrm.dfm";
    // The object is given by its line, 28, which is the header of pnlHeader in this form. The
    // expected notes below name it.
    const CliRun run = RunTool({"clear", base, "28", "-o", base, "--backup", "numbered", "--line-breaks", "keep"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "tessel-cli: note: the forms that inherit or embed its objects were looked for in "
                                  "../.. (128 forms), the repository's root (.git)"))
        << run.err;
    std::set<std::string> noted;
    for (std::size_t at = 0; (at = run.err.find(": note: pnlHeader removed here too", at)) != std::string::npos; ++at) {
        const std::size_t start = run.err.rfind('\n', at) + 1;
        const std::string where = run.err.substr(start, at - start);
        // The names are relative to the base's folder, so they can be opened as they are for as
        // long as inBase lives.
        noted.insert(Slashes(where.substr(0, where.rfind(':'))));
    }
    // The same eight forms as when the project is named, three of them in other folders. The full
    // list shows more than a count would if one form took another's place.
    EXPECT_EQ(noted, (std::set<std::string>{"../DesignWizard/CnListCompFrm.dfm", "../SimpleWizard/CnProcListWizard.dfm",
                                            "../UsesWizard/CnUsesIdentFrm.dfm", "CnProjectFramesFrm.dfm",
                                            "CnProjectListUsedFrm.dfm", "CnProjectUseUnitsFrm.dfm",
                                            "CnProjectViewFormsFrm.dfm", "CnProjectViewUnitsFrm.dfm"}))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "(inherited from CnProjectViewBaseFrm.dfm)\n")) << run.err;
    for (const std::string& descendant : noted) {
        FormDocument changed;
        ASSERT_TRUE(changed.Load(descendant).ok()) << descendant;
        for (std::size_t e = 0; e < changed.Outline().size(); ++e)
            EXPECT_NE(changed.Outline().Name(static_cast<Outline::Entry>(e)), "pnlHeader") << descendant;
        // The options given for the base apply to the descendants: each has a numbered backup and
        // none has the plain one.
        EXPECT_TRUE(FileExists(NumberedBackupName(descendant, 1))) << descendant;
        EXPECT_FALSE(FileExists(BackupName(descendant))) << descendant;
    }
}

// A clear over one folder of the real tree reaches descendants in four
// others; every form still finds the ancestor of each inherited block.
TEST(FormFamily, ARealClearOverPathsLeavesEveryFormLoadable)
{
    const std::string corpus = RealTree();
    if (!std::filesystem::is_directory(FsPath(corpus)))
        GTEST_SKIP() << "the corpus of inherited forms is not at " << corpus;
    TempDir dir;
    const std::string tree = CopyOfRealTree(dir);
    // Taken before the change, because some blocks may lack an ancestor from the start, with one
    // that lies outside this tree.
    const std::set<std::string> before = BlocksWithoutAncestor(tree);
    // The bytes of every file, units included, so that any change can be seen. Backups made by the
    // run are not in it and are not taken for changed files.
    std::map<std::string, std::string> bytes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FsPath(tree))) {
        if (entry.is_regular_file())
            bytes[entry.path().u8string()] = ReadAll(entry.path().u8string());
    }
    const CliRun run = RunTool({"clear", tree + "/ProjectExtWizard", "--class", "TPanel", "--project", tree});
    EXPECT_EQ(run.status, 0) << run.err;
    std::size_t changedOutside = 0;
    for (const auto& [path, was] : bytes) {
        if (ReadAll(path) == was)
            continue;
        EXPECT_TRUE(FileExists(path + ".bak.qel")) << path;
        // Tells the files apart by the folder's name in their path. Units would be counted as
        // well, so the 4 below also says that nothing but the four forms changed outside.
        if (path.find("ProjectExtWizard") == std::string::npos)
            ++changedOutside;
        if (path.size() > 4 && path.substr(path.size() - 4) == ".dfm") {
            FormDocument changed;
            EXPECT_TRUE(changed.Load(path).ok()) << path;
        }
    }
    EXPECT_EQ(changedOutside, 4u) << run.err;
    EXPECT_TRUE(Contains(run.err, "and 4 forms outside them that inherit a removed object")) << run.err;
    // The entries are FILE:LINE and can be compared across the run only because a removal leaves
    // the line numbers alone. Only blocks that were not in the first list fail the test: those
    // lost their ancestor through this clear.
    const std::set<std::string> after = BlocksWithoutAncestor(tree);
    for (const std::string& block : after)
        EXPECT_TRUE(before.count(block)) << "no ancestor holds the object of " << block;
}

} // namespace
