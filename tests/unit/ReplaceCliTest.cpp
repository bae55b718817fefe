// tessel-cli replace over small projects: forms with their units, a binary
// form, a mapping file, previews and wrong command lines.
#include "CliCommands.h"
#include "CliRun.h"
#include "ComponentMap.h"
#include "FormFixtures.h"
#include "TempDir.h"
#include "XmlTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

const std::string Form1 = Form({
    "object Form1: TForm1",
    "  object BitBtn1: TBitBtn",
    "    Left = 8",
    "    Kind = bkOK",
    "    Glyph.Data = {",
    "      0A0B}",
    "    Caption = 'OK'",
    "  end",
    "  object Keep: TBitBtn",
    "    NumGlyphs = 2",
    "  end",
    "end",
});

const std::string Unit1 =
    "unit Unit1;\r\n\r\ninterface\r\n\r\nuses\r\n  Forms, Buttons;\r\n\r\ntype\r\n"
    "  TForm1 = class(TForm)\r\n    BitBtn1, Keep: TBitBtn;\r\n  end;\r\n\r\nimplementation\r\n\r\nend.\r\n";

// The class is given in lower case while the form writes TBitBtn, so each run with these rules
// also relies on class names matching without regard to case. Glyph is the name before the dot in
// Glyph.Data, and dropping it takes the dotted property.
const std::vector<std::string> BitBtnRules = {"--class", "tbitbtn", "--to", "TButton", "--drop-property", "Glyph",
                                              "--drop-property", "Kind", "--drop-property", "NumGlyphs"};

// Joins the command and its paths with a shared list of options. The head is taken by value
// because it is extended and returned; the tail is only read, so constants such as BitBtnRules
// stay as they are for the next test. Calls can be nested to join three lists.
std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Only BitBtn1 matches the pattern, so the form and the unit must both end up half changed: Keep
// stays a TBitBtn with its NumGlyphs, although a rule drops that property, since rules touch
// replaced objects alone.
TEST(ReplaceCli, FormAndPascalUnitReplacedTogetherWithBackups)
{
    TempDir dir;
    const std::string form = dir.Write("Unit1.dfm", Form1);
    dir.Write("Unit1.pas", Unit1);
    // The path is the folder, so the form is found by the tool and the unit through the form. The
    // pattern bit* matches BitBtn1 despite the capital letters, and does not match Keep.
    const CliRun run = RunTool(Args({"replace", dir.Path("")}, Args(BitBtnRules, {"--name", "bit*", "--unit", "StdCtrls"})));
    ASSERT_EQ(run.status, CliOk) << run.err;
    EXPECT_EQ(ReadAll(form), Form({"object Form1: TForm1", "  object BitBtn1: TButton", "    Left = 8", "    Caption = 'OK'",
                                   "  end", "  object Keep: TBitBtn", "    NumGlyphs = 2", "  end", "end"}));
    // The shared declaration is split: Keep retains its old class and BitBtn1 gets a line of its
    // own after it. StdCtrls goes to the end of the uses clause, and Buttons stays because TBitBtn
    // is still in use.
    EXPECT_EQ(ReadAll(dir.Path("Unit1.pas")),
              "unit Unit1;\r\n\r\ninterface\r\n\r\nuses\r\n  Forms, Buttons, StdCtrls;\r\n\r\ntype\r\n"
              "  TForm1 = class(TForm)\r\n    Keep: TBitBtn;\r\n    BitBtn1: TButton;\r\n  end;\r\n\r\nimplementation\r\n\r\nend.\r\n");
    // The backup's name is the whole file name with the suffix added, so the form's and the unit's
    // backups can not collide though both files are called Unit1.
    EXPECT_EQ(ReadAll(form + ".bak.qel"), Form1);
    EXPECT_EQ(ReadAll(dir.Path("Unit1.pas.bak.qel")), Unit1);
    EXPECT_TRUE(Contains(run.out, "Unit1.dfm:2: BitBtn1 : TBitBtn -> TButton\n"));
    EXPECT_TRUE(Contains(run.err, "Unit1.pas:10: warning: TBitBtn is still named here"));
    EXPECT_TRUE(Contains(run.err, "replaced 1 object in 1 of 1 file; 1 unit updated\n"));
}

// Runs twice on one project: first with --form-only, which must not touch the header, then without
// it. The header keeps its LF breaks throughout, unlike the CR LF form beside it.
TEST(ReplaceCli, CppUnitRetypedAndFormOnlyLeavesUnitsAlone)
{
    TempDir dir;
    const std::string header = "#include <Buttons.hpp>\n"
                               "class TForm1 : public TForm\n{\n__published:\n    TBitBtn *BitBtn1;\n    TBitBtn *Keep;\n};\n";
    const std::string form = dir.Write("Unit1.dfm", Form1);
    dir.Write("Unit1.h", header);
    // A use of the class in code, not a field of the form. The tool retypes fields only, so this
    // line must stay and be warned of.
    dir.Write("Unit1.cpp", "void f() { TBitBtn *b = 0; }\n");
    const CliRun formOnly = RunTool(Args({"replace", form, "--form-only"}, BitBtnRules));
    ASSERT_EQ(formOnly.status, CliOk) << formOnly.err;
    EXPECT_EQ(ReadAll(dir.Path("Unit1.h")), header);
    EXPECT_TRUE(Contains(formOnly.err, "replaced 2 objects in 1 of 1 file; 0 units updated\n"));

    // The first run has already turned both objects into TButton. Without putting the form back,
    // the second run would find no TBitBtn to replace and the header would never be updated.
    dir.Write("Unit1.dfm", Form1);
    const CliRun run = RunTool(Args({"replace", form, "--unit", "StdCtrls"}, BitBtnRules));
    ASSERT_EQ(run.status, CliOk) << run.err;
    // The unit given as StdCtrls becomes an include of StdCtrls.hpp, placed after the existing
    // include. In C++ each field has its own declaration, so both are retyped where they stand and
    // nothing is split.
    EXPECT_EQ(ReadAll(dir.Path("Unit1.h")), "#include <Buttons.hpp>\n#include \"StdCtrls.hpp\"\n"
                                            "class TForm1 : public TForm\n{\n__published:\n    TButton *BitBtn1;\n    TButton *Keep;\n};\n");
    EXPECT_TRUE(Contains(run.err, "Unit1.cpp:1: warning: TBitBtn is still named here"));
    // The header alone no longer names TBitBtn, which could suggest that its old include is not
    // needed. The .cpp beside it still uses the class, so that hint must be held back.
    EXPECT_FALSE(Contains(run.err, "may no longer be needed")) << "the .cpp still uses TBitBtn";
}

// Numbers are counted for each file on its own: the form has no backup yet and gets ~1~, while the
// unit already has a ~1~ and gets ~2~. The older backup must come through unchanged.
TEST(ReplaceCli, NumberedBackupsKeepEveryVersionOfFormAndUnit)
{
    TempDir dir;
    const std::string form = dir.Write("Unit1.dfm", Form1);
    dir.Write("Unit1.pas", Unit1);
    dir.Write("Unit1.pas.bak.qel.~1~", "an older unit\r\n");
    const CliRun run = RunTool(Args({"replace", form, "--backup", "numbered"}, BitBtnRules));
    ASSERT_EQ(run.status, CliOk) << run.err;
    EXPECT_EQ(ReadAll(form + ".bak.qel.~1~"), Form1);
    EXPECT_EQ(ReadAll(dir.Path("Unit1.pas.bak.qel.~1~")), "an older unit\r\n");
    EXPECT_EQ(ReadAll(dir.Path("Unit1.pas.bak.qel.~2~")), Unit1);
    // Numbered backups take the place of the plain one; they are not made in addition to it.
    EXPECT_FALSE(FileExists(dir.Path("Unit1.pas.bak.qel")));
}

// A Delphi and a Lazarus form beside one unit are replaced at once, by
// jobs that run side by side: the second takes the unit up once the first
// has saved it, and both fields are retyped.
TEST(ReplaceCli, TwoFormsSharingAUnitBothUpdateIt)
{
    TempDir dir;
    // Each form holds one of the two fields the unit declares together, so each job has to change
    // a different half of the same line.
    dir.Write("Unit1.dfm", Form({"object Form1: TForm1", "  object BitBtn1: TBitBtn", "  end", "end"}));
    dir.Write("Unit1.lfm", Form({"object Form1: TForm1", "  object Keep: TBitBtn", "  end", "end"}));
    dir.Write("Unit1.pas", Unit1);
    const CliRun run = RunTool({"replace", dir.Path(""), "--class", "TBitBtn", "--to", "TButton"});
    ASSERT_EQ(run.status, CliOk) << run.err;
    // The unit is counted once for each form that updated it, so one file on disk gives 2 here.
    EXPECT_TRUE(Contains(run.err, "replaced 2 objects in 2 of 2 files; 2 units updated\n")) << run.err;
    // If the .dfm job comes first, it leaves Keep: TBitBtn followed by BitBtn1: TButton, and the
    // other job then retypes Keep in place. In the other order BitBtn1 comes first. Should one job
    // overwrite the other's work, one field would still be a TBitBtn and neither order would
    // match.
    const std::string unit = ReadAll(dir.Path("Unit1.pas"));
    // In the order the jobs came to it.
    EXPECT_TRUE(Contains(unit, "    Keep: TButton;\r\n    BitBtn1: TButton;\r\n")
                || Contains(unit, "    BitBtn1: TButton;\r\n    Keep: TButton;\r\n"))
        << unit;
}

// There is no binary fixture: the test makes one from the text form with the convert command,
// replaces in it, and converts the result back to text to compare it. A fault in convert would
// therefore show here too.
TEST(ReplaceCli, BinaryFormStaysBinary)
{
    TempDir dir;
    const std::string text = dir.Write("T.dfm", Form1);
    const std::string binary = dir.Path("B.dfm");
    ASSERT_EQ(RunTool({"convert", text, "--to", "binary", "-o", binary}).status, CliOk);
    const std::string before = ReadAll(binary);
    const CliRun run = RunTool(Args({"replace", binary}, BitBtnRules));
    ASSERT_EQ(run.status, CliOk) << run.err;
    // Shows that the run really wrote something; the comparison of the first byte below would also
    // hold for a file left untouched.
    EXPECT_NE(ReadAll(binary), before);
    EXPECT_EQ(ReadAll(binary).substr(0, 1), before.substr(0, 1)) << "still a resource file";
    // The dash sends the text to the output stream, so it can be compared without another file.
    const CliRun back = RunTool({"convert", binary, "--to", "text", "-o", "-"});
    EXPECT_EQ(back.out, Form({"object Form1: TForm1", "  object BitBtn1: TButton", "    Left = 8", "    Caption = 'OK'", "  end",
                              "  object Keep: TButton", "  end", "end"}));
}

#ifndef _WIN32
// The diff, applied by patch to copies of the form and its unit, gives the
// files the replacement then saves.
TEST(ReplaceCli, DiffChangesNothingAndPatchAppliesIt)
{
    // The order matters: the preview is taken first, patch is applied to copies made from the
    // fixtures, and only then does the real run change the originals. Both runs get the same
    // rules, so any difference between copy and original comes from the diff.
    TempDir dir;
    const std::string form = dir.Write("Unit1.dfm", Form1);
    dir.Write("Unit1.pas", Unit1);
    const std::vector<std::string> rules = Args(BitBtnRules, {"--set-property", "Default=True", "--unit", "StdCtrls"});
    const CliRun diff = RunTool(Args({"replace", form, "--diff"}, rules));
    ASSERT_EQ(diff.status, CliOk) << diff.err;
    EXPECT_EQ(ReadAll(form), Form1);
    EXPECT_EQ(ReadAll(dir.Path("Unit1.pas")), Unit1);
    EXPECT_TRUE(Contains(diff.err, "would replace 2 objects in 1 of 1 file; 1 unit to update\n"));
    // The output holds the form's diff and then the unit's. It is cut at the header line of the
    // unit's part, since each copy is patched by itself.
    const std::size_t unitPart = diff.out.find("--- " + dir.Path("Unit1.pas"));
    ASSERT_NE(unitPart, std::string::npos) << diff.out;
    const std::string formCopy = dir.Write("form-copy", Form1);
    const std::string unitCopy = dir.Write("unit-copy", Unit1);
    const std::string formDiff = dir.Write("form.diff", diff.out.substr(0, unitPart));
    const std::string unitDiff = dir.Write("unit.diff", diff.out.substr(unitPart));
    // The file to patch is named outright, so the paths inside the diff, which point to the
    // originals, are not used. A result of 0 means that every hunk applied.
    ASSERT_EQ(std::system(("patch -s " + formCopy + " " + formDiff).c_str()), 0) << diff.out;
    ASSERT_EQ(std::system(("patch -s " + unitCopy + " " + unitDiff).c_str()), 0) << diff.out;
    ASSERT_EQ(RunTool(Args({"replace", form}, rules)).status, CliOk);
    EXPECT_EQ(ReadAll(formCopy), ReadAll(form));
    EXPECT_EQ(ReadAll(unitCopy), ReadAll(dir.Path("Unit1.pas")));
    // A property that is set but not yet present goes to the end of the object. Keep loses
    // NumGlyphs, its only property, and so holds just the new Default.
    EXPECT_EQ(ReadAll(form), Form({"object Form1: TForm1", "  object BitBtn1: TButton", "    Left = 8", "    Caption = 'OK'",
                                   "    Default = True", "  end", "  object Keep: TButton", "    Default = True", "  end", "end"}));
    // Both names in the declaration change class, so it stays on one line instead of being split
    // as it is when only one of them is replaced.
    EXPECT_TRUE(Contains(ReadAll(dir.Path("Unit1.pas")), "BitBtn1, Keep: TButton;"));
}

// The diff shows what the save writes, line breaks included: patch makes of
// an LF form what the save makes of it, and the warning names the breaks
// written, as chosen or as an .editorconfig says.
TEST(ReplaceCli, DiffAndWarningFollowTheLineBreaksTheSaveWrites)
{
    // LF breaks and no break after the last line: both differ from what a save with default
    // settings writes, so the diff has to carry more than the replacement itself.
    const std::string lfForm = "object Form1: TForm1\n  object B: TBitBtn\n    Kind = bkOK\n    Left = 1\n  end\nend";
    const std::vector<std::string> rules = {"--class", "TBitBtn", "--to", "TButton", "--drop-property", "Kind"};
    TempDir dir;
    const std::string form = dir.Write("F.dfm", lfForm);
    const CliRun diff = RunTool(Args({"replace", form, "--diff"}, rules));
    ASSERT_EQ(diff.status, CliOk) << diff.err;
    // A preview says what saving would do. A run that saves words it as done, as the check with
    // the .editorconfig below expects.
    EXPECT_TRUE(Contains(diff.err, "F.dfm: warning: saving would also change its line breaks to CR LF\n")) << diff.err;
    const std::string copy = dir.Write("copy", lfForm);
    ASSERT_EQ(std::system(("patch -s " + copy + " " + dir.Write("form.diff", diff.out)).c_str()), 0) << diff.out;
    ASSERT_EQ(RunTool(Args({"replace", form}, rules)).status, CliOk);
    EXPECT_EQ(ReadAll(copy), ReadAll(form));
    EXPECT_EQ(ReadAll(form), Form({"object Form1: TForm1", "  object B: TButton", "    Left = 1", "  end", "end"}));

    // The run before saved this form with CR LF. The LF text has to be written again, or keep
    // would have only CR LF to keep.
    dir.Write("F.dfm", lfForm);
    const CliRun kept = RunTool(Args({"replace", form, "--line-breaks", "keep"}, rules));
    EXPECT_FALSE(Contains(kept.err, "line breaks")) << kept.err;
    // With keep, the missing break after the last line stays missing too.
    EXPECT_EQ(ReadAll(form), "object Form1: TForm1\n  object B: TButton\n    Left = 1\n  end\nend");

    // The line root = true ends the search for settings here, so an .editorconfig in a folder
    // above the temporary one can not change the result.
    dir.Write(".editorconfig", "root = true\n[*.dfm]\nend_of_line = lf\n");
    // This time the form starts with CR LF and the settings ask for LF, so the change of line
    // breaks is tested in the other direction as well.
    dir.Write("F.dfm", Form({"object Form1: TForm1", "  object B: TBitBtn", "  end", "end"}));
    const CliRun lf = RunTool(Args({"replace", form}, rules));
    EXPECT_TRUE(Contains(lf.err, "F.dfm: warning: saving changed its line breaks to LF\n")) << lf.err;
    EXPECT_EQ(ReadAll(form), "object Form1: TForm1\n  object B: TButton\n  end\nend\n");
}

// Names as clear prints them, and a file that holds no form named as failed.
TEST(ReplaceCli, OddNamesAreQuotedAndAFileWithNoFormFails)
{
    TempDir dir;
    // One file whose name holds a line break. Printed as it is, its second half would begin a line
    // of its own and look like a report on another file, fake.dfm.
    const std::string odd = dir.Write("x.dfm\nfake.dfm", Form1);
    const std::string none = dir.Write("none.dfm", "no form here\r\n");
    const CliRun run = RunTool(Args({"replace", odd, none, "--dry-run"}, BitBtnRules));
    EXPECT_EQ(run.status, CliFailed);
    // The break is shown as a backslash and the letter n, and the whole path is put in quotes.
    const std::string quoted = "\"" + dir.Path("x.dfm\\nfake.dfm") + "\"";
    EXPECT_TRUE(Contains(run.out, quoted + ":2: BitBtn1 : TBitBtn -> TButton\n")) << run.out;
    EXPECT_FALSE(Contains(run.out, "\nfake.dfm")) << run.out;
    EXPECT_TRUE(Contains(run.err, none + " holds no form")) << run.err;
    // A file that fails still counts in the total, hence 1 of 2, and is listed again after the
    // count. The form beside it is handled all the same, but the status of the run is that of a
    // failure.
    EXPECT_TRUE(Contains(run.err, "would replace 2 objects in 1 of 2 files; 0 units to update\nfailed: " + none + "\n"))
        << run.err;
}
#endif

// Covers both ways of writing an item: values as attributes in the first group and as child
// elements in the second. For TBitBtn there is a rename from Caption to Hint, a constant 7 for
// Tag, and a disabled item that must have no effect. The second pair maps the class of the form
// itself.
const char* const Mapping = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- mappings -->
<ReplaceComponents>
  <MapGroup Name="Buttons">
    <MapItem SourceClassName="TBitBtn" DestClassName="TButton" SourcePropName="Caption" DestPropName="Hint"
             Disabled="False" BiDirEnabled="True" UseConstValue="False" ConstValue=""/>
    <MapItem SourceClassName="TBitBtn" DestClassName="TButton" SourcePropName="" DestPropName="Tag"
             UseConstValue="True" ConstValue="7"/>
    <MapItem SourceClassName="TBitBtn" DestClassName="TButton" SourcePropName="Left" DestPropName="Top" Disabled="True"/>
  </MapGroup>
  <MapGroup Name="Other">
    <MapItem>
      <SourceClassName>TForm1</SourceClassName>
      <DestClassName>TMyForm</DestClassName>
      <SourcePropName>Caption</SourcePropName>
      <DestPropName>Hint</DestPropName>
    </MapItem>
  </MapGroup>
</ReplaceComponents>
)";

TEST(ReplaceCli, MappingFileGivesPairsAndRules)
{
    TempDir dir;
    const std::string form = dir.Write("F.dfm", Form1);
    const std::string map = dir.Write("map.xml", Mapping);
    // With --class and --to only that pair's items, beside the options' rules.
    const CliRun pair = RunTool(Args({"replace", form, "--map", map}, BitBtnRules));
    ASSERT_EQ(pair.status, CliOk) << pair.err;
    // Caption has become Hint, Tag is added to both objects, and Left is still Left, as the item
    // that would make it Top is disabled. The form keeps the class TForm1, since that pair is not
    // the one asked for. Kind, Glyph and NumGlyphs are gone through the options, not the file.
    EXPECT_EQ(ReadAll(form), Form({"object Form1: TForm1", "  object BitBtn1: TButton", "    Left = 8", "    Hint = 'OK'",
                                   "    Tag = 7", "  end", "  object Keep: TButton", "    Tag = 7", "  end", "end"}));
    EXPECT_TRUE(Contains(pair.err, "1 mapping item marked BiDirEnabled replace one way only"));
    // Alone, every pair of the file.
    dir.Write("F.dfm", Form1);
    // No options drop properties here, so NumGlyphs stays in Keep and Tag is added after it. The
    // root object's class changes as any other object's would.
    const CliRun all = RunTool({"replace", form, "--map", map, "--form-only"});
    ASSERT_EQ(all.status, CliOk) << all.err;
    EXPECT_TRUE(Contains(ReadAll(form), "object Form1: TMyForm\r\n"));
    EXPECT_TRUE(Contains(ReadAll(form), "    NumGlyphs = 2\r\n    Tag = 7\r\n"));
}

// Checks the program's own small XML reader against pugixml on the same documents, then holds both
// to the same depth limit. Last come texts the small reader must refuse rather than read in its
// own way. pugixml's reader is left out on Windows, and the comparison with it.
TEST(XmlReaders, SubsetReadsAsPugixmlDoesAndRefusesTheRest)
{
#ifndef _WIN32
    // The second document gathers what two readers might treat differently: a byte order mark,
    // entities and character references, both kinds of quotes, a CR LF between attributes, a
    // comment, text between elements and a tab inside a value. The references in b, for example,
    // must give AB in both.
    const std::string documents[] = {
        Mapping,
        "\xEF\xBB\xBF<a x='1 &lt; 2'\r\n b=\"&#x41;&#66;\"><!-- c --><b/>  text &amp; more  <c y=\"\t\"/></a>",
        "<root><MapGroup><MapItem SourceClassName='\xC3\xA9' DestClassName='T'/></MapGroup></root>\n\n",
    };
    for (const std::string& document : documents) {
        XmlElement subset;
        XmlElement library;
        ASSERT_TRUE(ReadXmlSubset(document, subset).ok()) << ReadXmlSubset(document, subset).reason;
        ASSERT_TRUE(ReadXmlWithPugixml(document, library).ok());
        std::vector<MapItem> fromSubset;
        std::vector<MapItem> fromLibrary;
        MapItemsOf(subset, fromSubset);
        MapItemsOf(library, fromLibrary);
        // First the items that the replace command works with are compared, then the whole trees,
        // so a difference the items do not show is found as well.
        EXPECT_EQ(fromSubset, fromLibrary) << document;
        // A std::function, because a lambda held in auto can not call itself by name. It returns
        // nothing, which ASSERT_EQ requires of the function it is used in.
        const std::function<void(const XmlElement&, const XmlElement&)> same = [&](const XmlElement& a, const XmlElement& b) {
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.attributes, b.attributes);
            EXPECT_EQ(a.text, b.text);
            EXPECT_EQ(a.line, b.line) << a.name;
            // Guards the loop below, which uses one index for both lists. On failure it leaves
            // only this level; the comparison goes on with the other elements.
            ASSERT_EQ(a.children.size(), b.children.size());
            for (std::size_t i = 0; i < a.children.size(); ++i)
                same(a.children[i], b.children[i]);
        };
        same(subset, library);
    }
#endif
    // Both readers take elements 256 deep and refuse one more, naming its line.
    const auto nested = [](int depth) {
        // Each opening tag ends its line, so the element at depth n stands on line n. That is why
        // the first element beyond the limit is expected at line MaxXmlDepth + 1, which is 257.
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<a>\n";
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return text;
    };
    for (const auto& read : {ReadXmlSubset,
#ifndef _WIN32
                             ReadXmlWithPugixml
#endif
         }) {
        XmlElement root;
        EXPECT_TRUE(read(nested(MaxXmlDepth), root).ok());
        const XmlReadStatus deeper = read(nested(MaxXmlDepth + 1), root);
        // The number is written out in the message, so changing MaxXmlDepth needs a change here
        // too.
        EXPECT_EQ(deeper.reason, "elements nested deeper than 256");
        EXPECT_EQ(deeper.line, std::size_t(MaxXmlDepth + 1));
        // Far beyond the limit the answer must be the same refusal. A reader that went down
        // through the nesting before checking could run out of stack at this depth.
        EXPECT_EQ(read(nested(50000), root).reason, deeper.reason);
    }
    // What the subset refuses, the library reads or refuses too: never read otherwise.
    for (const char* refused : {"<!DOCTYPE a><a/>", "<a><![CDATA[x]]></a>", "<a>&nbsp;</a>", "<a><b></a>", "<a x=1/>",
                                "<a/><b/>", "<a x='1' x='2'/>", "\xFF\xFE<\0a\0/\0>\0", "<?pi x?><a/>", "<a>&#0;</a>"}) {
        XmlElement root;
        EXPECT_FALSE(ReadXmlSubset(refused, root).ok()) << refused;
    }
}

TEST(ReplaceCli, HelpTellsEveryOptionAndWhatAMappingFileCanNotSay)
{
    const CliRun help = RunTool({"--help"});
    ASSERT_EQ(help.status, CliOk);
    // The search starts at the first mention of the replace command, so an option told only in an
    // earlier part of the help does not count. Were that mention missing, find would return npos
    // and substr would throw, which fails the test as well.
    for (const char* told : {"tessel-cli replace PATH... --class OLD --to NEW", "--name PATTERN", "--rename-property OLD=NEW",
                             "--drop-property NAME", "--set-property NAME=VALUE", "--map FILE", "--unit NAME", "--form-only",
                             "--check-properties", "--drop-unknown-properties", "--class-table FILE",
                             "BiDirEnabled is read and not used",
                             "give --map with --class, --to and --drop-property"})
        EXPECT_TRUE(Contains(help.out.substr(help.out.find("tessel-cli replace")), told)) << told;
}

TEST(ReplaceCli, WrongCommandLinesAndMappingFilesAreRefused)
{
    TempDir dir;
    const std::string form = dir.Write("F.dfm", Form1);
    const std::string bad = dir.Write("bad.xml", "<a><MapGroup></a>");
    // The status tells two kinds of error apart: CliUsage for a command line that makes no sense
    // by itself, CliFailed for one that reads well but names a file that can not be used. A second
    // value after --drop-property belongs to the latter, as Glyph is taken for a path.
    const struct {
        std::vector<std::string> args;
        const char* says;
        int status;
    } cases[] = {
        {{"replace", form}, "say which class to replace", CliUsage},
        {{"replace", "--class", "A", "--to", "B"}, "no file or folder given", CliUsage},
        {{"replace", form, "--class", "A"}, "--class needs --to", CliUsage},
        {{"replace", form, "--class", "A", "--to", "B", "--dry-run", "--diff"}, "do not go together", CliUsage},
        {{"replace", form, "--class", "A", "--to", "B", "--set-property", "=1"}, "needs NAME=VALUE", CliUsage},
        {{"replace", form, "--class", "A", "--to", "B", "--rename-property", "X="}, "two property names", CliUsage},
        {{"replace", form, "--class", "A", "--to", "B", "--rename-property", "X=1a"}, "--rename-property: '1a' is no name", CliUsage},
        {{"replace", form, "--class", "A b", "--to", "B"}, "--class: 'A b' is no name", CliUsage},
        {{"replace", form, "--class", "TBitBtn", "--to", "TButton", "--drop-property", "Kind", "Glyph"},
         "Glyph was read as a path: an option takes one value", CliFailed},
        {{"replace", form, "--class", "A", "--to", "B", "--map", bad}, "bad.xml:1: is no XML", CliFailed},
        {{"replace", form, "--class", "A", "--to", "B", "--map", dir.Path("none.xml")}, "none.xml: can not be read", CliFailed},
    };
    for (const auto& c : cases) {
        const CliRun run = RunTool(c.args);
        EXPECT_EQ(run.status, c.status) << c.says;
        EXPECT_TRUE(Contains(run.err, std::string("tessel-cli: replace: ")) && Contains(run.err, c.says)) << run.err;
        // The pointer to the help must appear with usage errors and must not appear with the
        // others, so both directions are checked at once.
        EXPECT_EQ(Contains(run.err, "Try tessel-cli --help."), c.status == CliUsage) << run.err;
    }
    // Most rows name a class the form does not hold. The row with the stray Glyph asks for a
    // replacement that would change this form, so it gives this check its weight: one bad path
    // stops the good one too.
    EXPECT_EQ(ReadAll(form), Form1);
}

// Every name and value written into the form or unit is checked before any
// file is touched: text that would add lines, objects or code refuses the run.
TEST(ReplaceCli, NamesAndValuesThatWouldAddTextRefuseTheRun)
{
    TempDir dir;
    const std::string form = dir.Write("Unit1.dfm", Form1);
    const std::string unit = dir.Write("Unit1.pas", Unit1);
    const std::string map = dir.Path("map.xml");
    const auto item = [](const std::string& attributes, const std::string& children = std::string()) {
        return "<?xml version=\"1.0\"?>\n<MapGroup>\n  <MapItem SourceClassName=\"TBitBtn\" " + attributes + ">" + children
               + "</MapItem>\n</MapGroup>\n";
    };
    // Turns the text into UTF-16 with the low byte first: the mark, then each character followed
    // by a zero byte. This works because the text is plain ASCII. The zero is added as a
    // character; as a string literal it would end at once and add nothing.
    std::string utf16 = "\xFF\xFE";
    for (char c : item("DestClassName=\"TButton\""))
        utf16 += std::string(1, c) + '\0';
    std::string deep;
    for (int i = 0; i < 50000; ++i)
        deep += "<MapGroup>";
    for (int i = 0; i < 50000; ++i)
        deep += "</MapGroup>";
    const std::vector<std::string> pair = {"--class", "TBitBtn", "--to", "TButton"};
    const struct {
        const char* name;
        std::vector<std::string> options;  // after the form, or none with a mapping file's text
        std::string mapText;
        const char* says;
    } rows[] = {
        {"value adding an object", Args(pair, {"--set-property", "Tag=7\r\nend\r\nobject Evil: TEdit"}), "",
         "--set-property Tag: the value holds a line break"},
        {"value closing the form", Args(pair, {"--set-property", "Caption='x'\r\nend\r\nend"}), "",
         "--set-property Caption: the value holds a line break"},
        {"unterminated string", Args(pair, {"--set-property", "Hint='unterminated"}), "",
         "--set-property Hint: the value opens a string"},
        {"two values", Args(pair, {"--set-property", "Tag=1 Left = 2"}), "",
         "--set-property Tag: the value goes on after one whole value"},
        {"property end", Args(pair, {"--set-property", "end=1"}), "", "--set-property: 'end' is a reserved word"},
        {"rename to object", Args(pair, {"--rename-property", "Caption=Object"}), "",
         "--rename-property: 'Object' is a reserved word"},
        {"class with code", {"--class", "TBitBtn", "--to", "TButton; end; procedure Evil; begin end; type X = class"}, "",
         "--to: 'TButton; end; procedure Evil; begin end; type X = class' is no name"},
        {"class with a line break", {"--class", "TBitBtn", "--to", "TButton\nend"}, "", "--to: \"TButton\\nend\" is no name"},
        {"unit with code", Args(pair, {"--unit", "StdCtrls; procedure X"}), "", "--unit: 'StdCtrls; procedure X' is no name"},
        {"map value adding an object", {},
         item("DestClassName=\"TButton\" DestPropName=\"Tag\" UseConstValue=\"True\"",
              "<ConstValue>7\r\nend\r\nobject Evil: TEdit</ConstValue>"),
         "map.xml:3: the ConstValue of a MapItem holds a line break"},
        {"map value with character references", {},
         item("DestClassName=\"TButton\" DestPropName=\"Tag\" UseConstValue=\"True\" ConstValue=\"7&#13;&#10;end\""),
         "map.xml:3: the ConstValue of a MapItem holds a line break"},
        {"map value unterminated", {},
         item("DestClassName=\"TButton\" DestPropName=\"Hint\" UseConstValue=\"True\" ConstValue=\"'x\""),
         "map.xml:3: the ConstValue of a MapItem opens a string"},
        {"map class with code", {}, item("DestClassName=\"TButton; end; procedure Evil; begin end; type X = class\""),
         "map.xml:3: the DestClassName of a MapItem is no name"},
        {"map property end", {},
         item("DestClassName=\"TButton\" DestPropName=\"end\" UseConstValue=\"True\" ConstValue=\"1\""),
         "map.xml:3: the DestPropName of a MapItem is a reserved word"},
        {"map rename to no name", {},
         item("DestClassName=\"TButton\" SourcePropName=\"Caption\" DestPropName=\"Title &amp; name\""),
         "map.xml:3: the DestPropName of a MapItem is no name"},
        {"map nested 50,000 deep", {}, deep, "map.xml:1: is no XML this program reads: elements nested deeper than 256"},
        {"map in UTF-16", {}, utf16, "map.xml: is UTF-16 text; save the mapping file as UTF-8"},
    };
    // The rows share one form and one unit, and no run is to change either, so they are not
    // written again between rows. A row with a mapping text puts it into the same map.xml, over
    // the text of the row before.
    for (const auto& row : rows) {
        if (!row.mapText.empty())
            WriteAll(map, row.mapText);
        // A row uses either its options or the mapping file alone, so the second kind gets its
        // classes from the file and shows that values from there are checked as strictly as those
        // from the command line.
        const CliRun run = RunTool(Args({"replace", form}, row.mapText.empty() ? row.options : std::vector<std::string>{"--map", map}));
        EXPECT_NE(run.status, CliOk) << row.name;
        EXPECT_TRUE(Contains(run.err, "tessel-cli: replace: ") && Contains(run.err, row.says)) << row.name << ": " << run.err;
        // Compared after each row, so a failure names the row that let something through. The unit
        // is checked too, as these runs do not say --form-only and would otherwise update it.
        EXPECT_EQ(ReadAll(form), Form1) << row.name;
        EXPECT_EQ(ReadAll(unit), Unit1) << row.name;
    }
    // A value that reads as one string is written as it was given.
    const CliRun run = RunTool({"replace", form, "--class", "TBitBtn", "--to", "TButton", "--form-only", "--name", "BitBtn1",
                                "--set-property", "Caption='a'#13#10'b' + 'c'"});
    ASSERT_EQ(run.status, CliOk) << run.err;
    // The codes #13#10 stand for a line break inside the string but are themselves plain text on
    // one line, so this value is accepted where one with a real break is refused. The spelling is
    // kept, with no joining of the parts.
    EXPECT_TRUE(Contains(ReadAll(form), "    Caption = 'a'#13#10'b' + 'c'\r\n")) << ReadAll(form);
}

const std::string LfmBitBtn = Form({
    "object Form1: TForm1",
    "  object OK: TBitBtn",
    "    Left = 8",
    "    Cancel = True",
    "    Default = True",
    "    Kind = bkOK",
    "    Glyph.Data = {",
    "      0A0B}",
    "    OnClick = OKClick",
    "  end",
    "  object No: TBitBtn",
    "    Kind = bkNo",
    "  end",
    "end",
});

// Three runs over the same form: one that only reports, one that drops, and one in a folder where
// another form speaks against the class table.
TEST(ReplaceCli, UnknownPropertiesOfAnLfmFormGoByTheLclTable)
{
    TempDir dir;
    const std::string form = dir.Write("F.lfm", LfmBitBtn);
    const std::vector<std::string> rules = {"--class", "TBitBtn", "--to", "TButton", "--form-only"};
    const CliRun check = RunTool(Args({"replace", form, "--check-properties", "--dry-run"}, rules));
    ASSERT_EQ(check.status, CliOk) << check.err;
    EXPECT_TRUE(Contains(check.err, "F.lfm:6: warning: OK.Kind: TButton has no property Kind; the form will not load with it\n"))
        << check.err;
    // The dotted name is reported in full, but the table is asked for the part before the dot.
    EXPECT_TRUE(Contains(check.err, "F.lfm:7: warning: OK.Glyph.Data: TButton has no property Glyph;"));
    // The three are Kind and Glyph of OK and Kind of No: here each place counts, even if the
    // property is the same.
    EXPECT_TRUE(Contains(check.err, "; 3 unknown properties; 0 not checked"));
    EXPECT_EQ(ReadAll(form), LfmBitBtn);

    const CliRun drop = RunTool(Args({"replace", form, "--drop-unknown-properties"}, rules));
    ASSERT_EQ(drop.status, CliOk) << drop.err;
    // A dropped property has no line in the saved form, so the warning names the line of its
    // object, 2. A property that is kept is named by its own line, as in the check above.
    EXPECT_TRUE(Contains(drop.err, "F.lfm:2: warning: OK.Kind: TButton has no property Kind, so it was dropped\n")) << drop.err;
    EXPECT_FALSE(Contains(drop.err, "Cancel")) << drop.err;
    EXPECT_EQ(ReadAll(form), Form({"object Form1: TForm1", "  object OK: TButton", "    Left = 8", "    Cancel = True",
                                   "    Default = True", "    OnClick = OKClick", "  end", "  object No: TButton", "  end",
                                   "end"}));

    // A TButton of the project that sets Kind shows the project's TButton has it: kept, with a warning.
    TempDir project;
    const std::string again = project.Write("F.lfm", LfmBitBtn);
    project.Write("A.lfm", Form({"object A: TA", "  object B: TButton", "    Kind = bkOK", "  end", "end"}));
    const CliRun kept = RunTool(Args({"replace", project.Path(""), "--drop-unknown-properties"}, rules));
    ASSERT_EQ(kept.status, CliOk) << kept.err;
    EXPECT_TRUE(Contains(kept.err, "F.lfm:6: warning: OK.Kind: the class table says TButton has no Kind, but another TButton in "
                                   "these forms sets it; it was kept\n")) << kept.err;
    // Kind is followed directly by OnClick, so both lines of Glyph.Data between them are gone. The
    // other form vouches for Kind alone, and Glyph still goes by the table.
    EXPECT_TRUE(Contains(ReadAll(again), "    Kind = bkOK\r\n    OnClick"));
    EXPECT_TRUE(Contains(ReadAll(again), "    Kind = bkNo\r\n"));
    EXPECT_FALSE(Contains(ReadAll(again), "Glyph"));
}

// The same objects in a .dfm form, for which no built-in table knows TButton. Not knowing a
// property is no reason to drop it, so the whole of the object's contents must survive the change
// of class.
TEST(ReplaceCli, UnknownPropertiesOfAClassNoTableKnowsAreKeptWithOneWarning)
{
    TempDir dir;
    // Another TButton of the project sets Left: reason enough to keep it without a word.
    dir.Write("A.dfm", Form({"object A: TA", "  object B: TButton", "    Left = 1", "  end", "end"}));
    const std::string dfm = LfmBitBtn;
    const std::string form = dir.Write("F.dfm", dfm);
    const CliRun drop = RunTool({"replace", dir.Path(""), "--class", "TBitBtn", "--to", "TButton", "--form-only",
                                 "--drop-unknown-properties"});
    ASSERT_EQ(drop.status, CliOk) << drop.err;
    EXPECT_TRUE(Contains(drop.err, "F.dfm:6: warning: OK.Kind: Kind may not exist in TButton: no class table knows TButton; "
                                   "it was kept\n")) << drop.err;
    // The first and the last place of the text are the same, so it occurs once, although both OK
    // and No set Kind. The check above has already shown that it occurs at all.
    EXPECT_EQ(drop.err.find("Kind may not"), drop.err.rfind("Kind may not")) << "once a class and property";
    EXPECT_TRUE(Contains(drop.err, "OK.Cancel: Cancel may not exist"));
    EXPECT_FALSE(Contains(drop.err, "OK.Left")) << drop.err;
    // The five are Cancel, Default, Kind, Glyph and OnClick. Left is left out because A.dfm sets
    // it on a TButton, and Kind counts once for both objects, since it is the same class and
    // property.
    EXPECT_TRUE(Contains(drop.err, "; 0 unknown properties dropped; 5 not checked: no class table knows their class\n"));
    EXPECT_TRUE(Contains(ReadAll(form), "    Kind = bkOK\r\n    Glyph.Data = {\r\n      0A0B}\r\n"));
    EXPECT_TRUE(Contains(ReadAll(form), "    Kind = bkNo\r\n"));
}

TEST(ReplaceCli, ClassTableFileKnowsOtherClassesAndExtendsTheLcl)
{
    TempDir dir;
    const std::string dfm = dir.Write("F.dfm", LfmBitBtn);
    const std::string lfm = dir.Write("G.lfm", LfmBitBtn);
    // Fields are split by tabs: class, ancestor, properties. TMyBase has no ancestor and ends its
    // chain, so TMyButton2 can be resolved from this file alone. TMyButton leads to TButton, which
    // the file does not describe.
    const std::string table = dir.Write("classes.tsv",
                                        "# my controls\nTMyBase\t\tName Left Cancel Default OnClick\n"
                                        "TMyButton\tTButton\tFlat\nTMyButton2\tTMyBase\tGlyph\n");
    const std::vector<std::string> rules = {"--class", "TBitBtn", "--to", "TMyButton", "--form-only", "--drop-unknown-properties",
                                            "--class-table", table};
    // In the .lfm form TMyButton's ancestor TButton is the LCL's.
    const CliRun lcl = RunTool(Args({"replace", lfm}, rules));
    ASSERT_EQ(lcl.status, CliOk) << lcl.err;
    // Left, Cancel, Default and OnClick are known through TButton. Kind and Glyph are in neither
    // TButton nor TMyButton's own list, so they are dropped.
    EXPECT_TRUE(Contains(ReadAll(lfm), "  object OK: TMyButton\r\n    Left = 8\r\n    Cancel = True\r\n    Default = True\r\n"
                                       "    OnClick = OKClick\r\n  end\r\n"));
    // In the .dfm form only the table counts: TMyButton's ancestor is unknown there.
    const CliRun vcl = RunTool({"replace", dfm, "--class", "TBitBtn", "--to", "TMyButton2", "--form-only",
                                "--drop-unknown-properties", "--class-table", table});
    ASSERT_EQ(vcl.status, CliOk) << vcl.err;
    // TMyButton2 lists Glyph itself and takes the other four from TMyBase, so Kind is the only
    // property that goes.
    EXPECT_TRUE(Contains(ReadAll(dfm), "  object OK: TMyButton2\r\n    Left = 8\r\n    Cancel = True\r\n    Default = True\r\n"
                                       "    Glyph.Data = {\r\n      0A0B}\r\n    OnClick = OKClick\r\n  end\r\n"));
    EXPECT_TRUE(Contains(vcl.err, "OK.Kind: TMyButton2 has no property Kind, so it was dropped"));

    // A malformed table refuses the run before any file changes.
    const std::string bad = dir.Write("bad.tsv", "TMyButton\tTButton\tFlat\nTMyButton2 TMyBase Glyph\n");
    // The form holds TMyButton objects since the first run above, and the refused run asks for
    // just that class. It would have something to change, so an unchanged file shows that the bad
    // table stopped it.
    const std::string before = ReadAll(lfm);
    const CliRun refused = RunTool({"replace", lfm, "--class", "TMyButton", "--to", "TButton", "--drop-unknown-properties",
                                    "--class-table", bad});
    EXPECT_EQ(refused.status, CliFailed);
    EXPECT_TRUE(Contains(refused.err, "bad.tsv:2: has 1 field; a line is CLASS, ANCESTOR and the properties, split by tabs"))
        << refused.err;
    EXPECT_EQ(ReadAll(lfm), before);
}


// A frame with its unit and a form that embeds it; a base form and a form
// that inherits it, each with its unit. Every repeating block sets Flat.
struct FamilyTree {
    TempDir dir;
    // Only frSearch and Derived get a .pas file here, and of these only frSearch.pas declares a
    // field of the replaced class. This is why the runs over this tree count one updated unit.
    FamilyTree()
    {
        dir.Write("frSearch.lfm", Form({"object frSearch: TfrSearch", "  object SpeedButtonSearchFwd: TSpeedButton",
                                        "    Flat = True", "  end", "end"}));
        dir.Write("frSearch.pas", "unit frSearch;\r\ninterface\r\nuses Forms, Buttons, StdCtrls;\r\ntype\r\n"
                                  "  TfrSearch = class(TFrame)\r\n    SpeedButtonSearchFwd: TSpeedButton;\r\n  end;\r\n"
                                  "implementation\r\nend.\r\n");
        // The block repeats the frame's button with a Flat of its own, which has to be dropped
        // along with the frame's, and a Left, which has to stay.
        dir.Write("Form1.lfm", Form({"object Form1: TForm1", "  inline frSearch: TfrSearch",
                                     "    inherited SpeedButtonSearchFwd: TSpeedButton", "      Flat = True",
                                     "      Left = 10", "    end", "  end", "end"}));
        dir.Write("Base.lfm", Form({"object Base: TBase", "  object Btn: TSpeedButton", "    Flat = True", "  end", "end"}));
        // Derived sets its own Caption. The rules set Caption too, so this shows that a value
        // given in a descendant is not overwritten.
        dir.Write("Derived.lfm", Form({"inherited Derived: TDerived", "  inherited Btn: TSpeedButton", "    Flat = False",
                                       "    Caption = 'x'", "  end", "end"}));
        dir.Write("Derived.pas", DerivedUnit);
    }
    // Kept as a constant so that a test can compare the file with exactly what was written. As it
    // declares no field for Btn, no run should change it.
    static constexpr const char* DerivedUnit =
        "unit Derived;\r\ninterface\r\nuses Base;\r\ntype\r\n  TDerived = class(TBase)\r\n  end;\r\n"
        "implementation\r\nend.\r\n";
};

const std::vector<std::string> SpeedButtonRules = {"--class", "TSpeedButton", "--to", "TButton", "--drop-property",
                                                   "Flat", "--set-property", "Caption='z'"};

// Named alone, or with the forms that repeat their objects among the
// paths: either way the blocks follow, without the values set (they are
// inherited), and a descendant's unit, which declares no field for them,
// stays as it was.
TEST(ReplaceCli, ReplacedObjectsOfFramesAndBaseFormsFollowIntoTheFormsThatRepeatThem)
{
    // A fresh tree for each round, as the first one changes its files. The expected files are the
    // same both ways; only the count at the end differs.
    for (const bool wholeFolder : {false, true}) {
        SCOPED_TRACE(wholeFolder ? "the folder" : "the frame and the base form");
        FamilyTree tree;
        const std::vector<std::string> paths = wholeFolder ? std::vector<std::string>{tree.dir.Path("")}
                                                           : std::vector<std::string>{tree.dir.Path("frSearch.lfm"),
                                                                                      tree.dir.Path("Base.lfm")};
        const CliRun run = RunTool(Args(Args({"replace"}, paths), SpeedButtonRules));
        ASSERT_EQ(run.status, CliOk) << run.err;
        EXPECT_EQ(ReadAll(tree.dir.Path("frSearch.lfm")), Form({"object frSearch: TfrSearch",
                                                                "  object SpeedButtonSearchFwd: TButton",
                                                                "    Caption = 'z'", "  end", "end"}));
        // The block follows its class and loses Flat, but gets no Caption: the value 'z' is set
        // where the object is declared, and the block inherits it from there.
        EXPECT_EQ(ReadAll(tree.dir.Path("Form1.lfm")),
                  Form({"object Form1: TForm1", "  inline frSearch: TfrSearch",
                        "    inherited SpeedButtonSearchFwd: TButton", "      Left = 10", "    end", "  end", "end"}));
        EXPECT_EQ(ReadAll(tree.dir.Path("Derived.lfm")), Form({"inherited Derived: TDerived", "  inherited Btn: TButton",
                                                               "    Caption = 'x'", "  end", "end"}));
        EXPECT_EQ(ReadAll(tree.dir.Path("Derived.pas")), FamilyTree::DerivedUnit);
        EXPECT_TRUE(Contains(run.out, "Form1.lfm:3: SpeedButtonSearchFwd : TSpeedButton -> TButton\n")) << run.out;
        EXPECT_TRUE(Contains(run.err, "were looked for in ")) << run.err;
        // The same four objects either way. With the folder all four forms are among the paths;
        // otherwise Form1 and Derived are found as forms that repeat the objects and are counted
        // apart.
        EXPECT_TRUE(Contains(run.err, wholeFolder ? "replaced 4 objects in 4 of 4 files; 1 unit updated"
                                                  : "replaced 4 objects in 2 of 2 files and 2 forms outside them that "
                                                    "inherit a replaced object; 1 unit updated"))
            << run.err;
    }
}

// A form of the family that can not be changed stops the whole family:
// the form named is left as it was too, and so is every other.
TEST(ReplaceCli, AFamilyFormThatCanNotBeReadChangesNoFile)
{
    FamilyTree tree;
    // Neither object is closed with an end, so the blocks can not be read. Derived is not among
    // the paths: it comes in only because it inherits Base.
    const std::string broken = Form({"inherited Derived: TDerived", "  inherited Btn: TSpeedButton", "    Flat = False"});
    tree.dir.Write("Derived.lfm", broken);
    const std::string base = ReadAll(tree.dir.Path("Base.lfm"));
    const CliRun run = RunTool(Args({"replace", tree.dir.Path("Base.lfm")}, SpeedButtonRules));
    EXPECT_EQ(run.status, CliFailed);
    // Base.lfm could be changed by itself, but then Derived would repeat a TSpeedButton that its
    // ancestor declares as a TButton. So the whole family is held back.
    EXPECT_EQ(ReadAll(tree.dir.Path("Base.lfm")), base);
    EXPECT_EQ(ReadAll(tree.dir.Path("Derived.lfm")), broken);
    EXPECT_TRUE(Contains(run.err, "Derived.lfm")) << run.err;
    EXPECT_TRUE(Contains(run.err, "the forms of its family were left as they were too")) << run.err;
    EXPECT_TRUE(Contains(run.err, "Base.lfm")) << run.err;
}

// A form outside the paths changes only the blocks that repeat a replaced
// object: one of another frame it embeds stays with that frame's class.
TEST(ReplaceCli, BlocksOfAFrameNotReplacedStayInTheFormsThatEmbedIt)
{
    FamilyTree tree;
    tree.dir.Write("frOther.lfm", Form({"object frOther: TfrOther", "  object Other: TSpeedButton", "  end", "end"}));
    tree.dir.Write("frOther.pas", "unit frOther;\r\ninterface\r\ntype\r\n  TfrOther = class(TFrame)\r\n  end;\r\n"
                                  "implementation\r\nend.\r\n");
    // Two frames embedded in one form, each with a button of the same class. The class alone can
    // not tell the blocks apart, only the frame each stands in. The Flat of the second block must
    // stay as well, since the rules do not apply to it.
    const std::string form1 = Form({"object Form1: TForm1", "  inline frSearch: TfrSearch",
                                    "    inherited SpeedButtonSearchFwd: TSpeedButton", "    end", "  end",
                                    "  inline frOther: TfrOther", "    inherited Other: TSpeedButton", "      Flat = True",
                                    "    end", "  end", "end"});
    tree.dir.Write("Form1.lfm", form1);
    const CliRun run = RunTool(Args({"replace", tree.dir.Path("frSearch.lfm")}, SpeedButtonRules));
    ASSERT_EQ(run.status, CliOk) << run.err;
    // The expected text is the original with that single class name exchanged, so any other change
    // to the form, such as in the block of frOther, makes the comparison fail.
    std::string expected = form1;
    const std::string old = "SpeedButtonSearchFwd: TSpeedButton";
    expected.replace(expected.find(old), old.size(), "SpeedButtonSearchFwd: TButton");
    EXPECT_EQ(ReadAll(tree.dir.Path("Form1.lfm")), expected);
    EXPECT_EQ(ReadAll(tree.dir.Path("frOther.lfm")),
              Form({"object frOther: TfrOther", "  object Other: TSpeedButton", "  end", "end"}));
}

// Named without the forms whose objects they repeat, the blocks change as
// asked, with a warning that those forms keep the class.
TEST(ReplaceCli, BlocksRepeatingObjectsOfFormsLeftAloneAreWarnedOf)
{
    // The reverse of the other family tests: the forms that repeat the objects are named, and
    // those that declare them are not. The run still ends with CliOk, as this is only warned of.
    FamilyTree tree;
    const CliRun run = RunTool(
        Args({"replace", tree.dir.Path("Derived.lfm"), tree.dir.Path("Form1.lfm"), "--dry-run"}, SpeedButtonRules));
    ASSERT_EQ(run.status, CliOk) << run.err;
    EXPECT_TRUE(Contains(run.err, "Derived.lfm:2: warning: Btn repeats an object of the form of TBase, which this run "
                                  "leaves with its class"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "Form1.lfm:3: warning: SpeedButtonSearchFwd repeats an object of the form of "
                                  "TfrSearch"))
        << run.err;
}

// A preview lists the blocks of the forms outside the paths, and changes
// nothing.
TEST(ReplaceCli, APreviewOfAFamilyListsItsFormsAndChangesNothing)
{
    FamilyTree tree;
    const std::string form1 = ReadAll(tree.dir.Path("Form1.lfm"));
    const CliRun dry = RunTool(Args({"replace", tree.dir.Path("frSearch.lfm"), "--dry-run"}, SpeedButtonRules));
    ASSERT_EQ(dry.status, CliOk) << dry.err;
    EXPECT_TRUE(Contains(dry.out, "Form1.lfm:3: SpeedButtonSearchFwd : TSpeedButton -> TButton\n")) << dry.out;
    // The two objects are the button in the frame and the block that repeats it in Form1. Derived
    // and Base do not count, as they have nothing to do with this frame.
    EXPECT_TRUE(Contains(dry.err, "would replace 2 objects in 1 of 1 file and 1 form outside them")) << dry.err;
    // Uses the same tree as the dry run, which wrote nothing, so there is still something to
    // replace. The diff covers the form outside the paths too.
    const CliRun diff = RunTool(Args({"replace", tree.dir.Path("frSearch.lfm"), "--diff"}, SpeedButtonRules));
    ASSERT_EQ(diff.status, CliOk) << diff.err;
    EXPECT_TRUE(Contains(diff.out, "+    inherited SpeedButtonSearchFwd: TButton")) << diff.out;
    EXPECT_EQ(ReadAll(tree.dir.Path("Form1.lfm")), form1);
    EXPECT_FALSE(FileExists(tree.dir.Path("Form1.lfm.bak.qel")));
}

} // namespace
