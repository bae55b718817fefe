// tessel-cli clearing forms with their units beside them: a table of small
// form + unit pairs, each cleared in a folder of its own, the unit's bytes
// and the messages compared whole.
#include "BinaryFixtures.h"
#include "CliRun.h"
#include "FormFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Panel1Click is bound to Panel1 alone while Changed is shared by Edit1 and Edit2, so the objects
// a row clears decide which handler loses its last binding. The line numbers matter too: rows
// select objects by them, 2 for Panel1 and 8 for Edit2.
const std::string PanelForm = Form({
    "object Form1: TForm1",      // 1
    "  object Panel1: TPanel",   // 2
    "    OnClick = Panel1Click", // 3
    "    object Edit1: TEdit",   // 4
    "      OnChange = Changed",  // 5
    "    end",
    "  end",
    "  object Edit2: TEdit",     // 8
    "    OnChange = Changed",
    "  end",
    "end",
});

// A Pascal unit of Form1 whose form class declares Fields (lines with
// their breaks), and whose code is Code.
std::string Pascal(const std::string& fields, const std::string& code = "", const std::string& br = "\n")
{
    return "unit Unit1;" + br + "interface" + br + "type" + br + "  TForm1 = class(TForm)" + br + fields
           + "    procedure Panel1Click(Sender: TObject);" + br + "    procedure Changed(Sender: TObject);" + br
           + "  end;" + br + "implementation" + br + code + "end." + br;
}

// The form is the same PanelForm in each row; a row varies the unit, the optional source file and
// the arguments. An empty file name means that file is not written.
struct PairCase {
    const char* what;
    std::string unitName;  // beside Unit1.dfm; empty for none
    std::string unit;
    std::string sourceName; // a .cpp beside a header
    std::string source;
    // FORM is recognised only as a whole argument, DIR also inside one, as in DIR/Other.dfm.
    std::vector<std::string> args;  // after "clear"; DIR stands for the folder, FORM for the form
    // Equal to unit when the run must leave it alone, and then no backup may appear either.
    std::string unitAfter;
    std::string err;        // every line of standard error, the folder's path as DIR
};

const PairCase PairCases[] = {
    {"a declaration alone goes with its line; the handler only it was bound to is told",
     "Unit1.pas", Pascal("    Panel1: TPanel;\n    Edit1: TEdit;\n    Edit2: TEdit;\n"), "", "",
     {"DIR", "--name", "Panel1"}, Pascal("    Edit1: TEdit;\n    Edit2: TEdit;\n"),
     "DIR/Unit1.pas:7: warning: Panel1Click is no longer bound to any object of the form; its method stays\n"
     "cleared 1 object in 1 of 1 file; 1 unit updated\n"},
    {"from a list only the name and its comma; CR LF and a byte-order mark kept; a shared handler not told",
     "Unit1.pas", "\xEF\xBB\xBF" + Pascal("    Panel1: TPanel;\r\n    Edit1, Edit2: TEdit;\r\n", "", "\r\n"), "", "",
     {"DIR", "--name", "Edit1"}, "\xEF\xBB\xBF" + Pascal("    Panel1: TPanel;\r\n    Edit2: TEdit;\r\n", "", "\r\n"),
     "cleared 1 object in 1 of 1 file; 1 unit updated\n"},
    {"comments and strings that name the field are neither fields nor uses; code that uses it is told",
     "Unit1.pas",
     Pascal("    Panel1: TPanel; // Panel1: TPanel;\n    { Edit2: TEdit; }\n    Edit1: TEdit;\n    Edit2: TEdit;\n",
            "procedure TForm1.Changed(Sender: TObject);\nbegin\n  Edit2.Text := 'Edit2'; edit2.Clear; { Edit2 }\nend;\n"),
     "", "", {"DIR", "--name", "Edit2"},
     Pascal("    Panel1: TPanel; // Panel1: TPanel;\n    { Edit2: TEdit; }\n    Edit1: TEdit;\n",
            "procedure TForm1.Changed(Sender: TObject);\nbegin\n  Edit2.Text := 'Edit2'; edit2.Clear; { Edit2 }\nend;\n"),
     "DIR/Unit1.pas:14: warning: Edit2 was removed from the form, but the code still uses it\n"
     "cleared 1 object in 1 of 1 file; 1 unit updated\n"},
    {"a field inside {$IFDEF} stays, told", "Unit1.pas",
     Pascal("    Panel1: TPanel;\n  {$IFDEF EDITS}\n    Edit1: TEdit;\n  {$ENDIF}\n    Edit2: TEdit;\n"), "", "",
     {"DIR", "--class", "TEdit"}, Pascal("    Panel1: TPanel;\n  {$IFDEF EDITS}\n    Edit1: TEdit;\n  {$ENDIF}\n"),
     "DIR/Unit1.pas:7: warning: the field Edit1 stays: it is declared inside a conditional; remove it by hand if "
     "it should go\n"
     "DIR/Unit1.pas:10: warning: Changed is no longer bound to any object of the form; its method stays\n"
     "cleared 2 objects in 1 of 1 file; 1 unit updated\n"},
    {"C++Builder: a pointer list, uses in the .cpp", "Unit1.h",
     "#ifndef Unit1H\r\n#define Unit1H\r\nclass TForm1 : public TForm\r\n{\r\n__published:\r\n"
     "  TPanel *Panel1;\r\n  TEdit *Edit1, *Edit2;\r\n  void __fastcall Panel1Click(TObject *Sender);\r\n"
     "  void __fastcall Changed(TObject *Sender);\r\n};\r\n#endif\r\n",
     "Unit1.cpp", "void __fastcall TForm1::Changed(TObject *Sender)\r\n{\r\n  Edit1->Clear();\r\n}\r\n",
     {"DIR", "--name", "Edit1"},
     "#ifndef Unit1H\r\n#define Unit1H\r\nclass TForm1 : public TForm\r\n{\r\n__published:\r\n"
     "  TPanel *Panel1;\r\n  TEdit *Edit2;\r\n  void __fastcall Panel1Click(TObject *Sender);\r\n"
     "  void __fastcall Changed(TObject *Sender);\r\n};\r\n#endif\r\n",
     "DIR/Unit1.cpp:3: warning: Edit1 was removed from the form, but the code still uses it\n"
     "cleared 1 object in 1 of 1 file; 1 unit updated\n"},
    {"--form-only leaves the unit alone", "Unit1.pas", Pascal("    Panel1: TPanel;\n"), "", "",
     {"DIR", "--name", "Panel1", "--form-only"}, Pascal("    Panel1: TPanel;\n"),
     "cleared 1 object in 1 of 1 file\n"},
    {"no unit: the form alone, said once", "", "", "", "", {"DIR", "--class", "TEdit"}, "",
     "DIR/Unit1.dfm: note: no unit beside it; only the form was changed\n"
     "cleared 2 objects in 1 of 1 file; 0 units updated\n"},
    {"a unit without the form's class is left alone", "Unit1.pas", "unit Unit1;\ntype TOther = class end;\n", "", "",
     {"DIR", "--name", "Panel1"}, "unit Unit1;\ntype TOther = class end;\n",
     "DIR/Unit1.pas: note: no class TForm1 in it; only the form was changed\n"
     "cleared 1 object in 1 of 1 file; 0 units updated\n"},
    {"in place by line: the unit follows", "Unit1.pas", Pascal("    Panel1: TPanel;\n    Edit1: TEdit;\n    Edit2: TEdit;\n"),
     "", "", {"FORM", "8", "-o", "FORM"}, Pascal("    Panel1: TPanel;\n    Edit1: TEdit;\n"), ""},
    {"two declarations on one line that both go take the line", "Unit1.pas",
     Pascal("    Panel1: TPanel; Edit2: TEdit;\n    Edit1: TEdit;\n"), "", "", {"FORM", "2", "8", "-o", "FORM"},
     Pascal("    Edit1: TEdit;\n"),
     "DIR/Unit1.pas:6: warning: Panel1Click is no longer bound to any object of the form; its method stays\n"},
    {"C++Builder: two declarations on one line that both go take the line", "Unit1.h",
     "class TForm1 : public TForm\n{\n__published:\n  TPanel *Panel1; TEdit *Edit2;\n  TEdit *Edit1;\n};\n", "", "",
     {"FORM", "2", "8", "-o", "FORM"}, "class TForm1 : public TForm\n{\n__published:\n  TEdit *Edit1;\n};\n", ""},
    {"the last field of a class an object without a field needs stays", "Unit1.pas",
     Pascal("    Panel1: TPanel;\n    Edit2: TEdit;\n"), "", "", {"FORM", "8", "-o", "FORM"},
     Pascal("    Panel1: TPanel;\n    Edit2: TEdit;\n"),
     "DIR/Unit1.pas:6: warning: the field Edit2 stays: it is the last field of class TEdit, and the form still holds "
     "a TEdit without a field; without it the class TEdit would not be found when the form loads\n"},
    {"saved elsewhere: the unit is left alone", "Unit1.pas", Pascal("    Panel1: TPanel;\n"), "", "",
     {"FORM", "2", "-o", "DIR/Other.dfm"}, Pascal("    Panel1: TPanel;\n"), ""},
    {"--dry-run names the fields that would go and changes nothing", "Unit1.pas",
     Pascal("    Panel1: TPanel;\n    Edit1, Edit2: TEdit;\n"), "", "", {"DIR", "--class", "TEdit", "--dry-run"},
     Pascal("    Panel1: TPanel;\n    Edit1, Edit2: TEdit;\n"),
     "DIR/Unit1.pas:7: warning: Changed is no longer bound to any object of the form; its method stays\n"
     "would clear 2 objects in 1 of 1 file; 1 unit would be updated\n"},
};

std::string WithDir(std::string text, const std::string& dir)
{
    for (std::size_t at; (at = text.find("DIR")) != std::string::npos;)
        text.replace(at, 3, dir);
    return text;
}

// Windows names the unit and the walked files with its own separator; the
// expected texts are written with "/".
std::string Slashes(std::string text)
{
#ifdef _WIN32
    std::replace(text.begin(), text.end(), '\\', '/');
#endif
    return text;
}

std::string FolderOf(const TempDir& dir)
{
    // Path("") yields the folder with a trailing slash. It is dropped because the expected texts
    // supply their own, as in DIR/Unit1.pas.
    std::string folder = dir.Path("");
    folder.pop_back();
    return folder;
}

// Each row gets a fresh folder, so files and backups of one row can not satisfy the checks of
// another. The files are written before the tool runs and read back before dir goes out of scope.
TEST(UnitCli, ClearsFormsAndTheirUnitsTogether)
{
    for (const PairCase& c : PairCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string form = dir.Write("Unit1.dfm", PanelForm);
        if (!c.unitName.empty())
            dir.Write(c.unitName, c.unit);
        if (!c.sourceName.empty())
            dir.Write(c.sourceName, c.source);
        const std::string folder = FolderOf(dir);
        std::vector<std::string> args{"clear"};
        for (const std::string& arg : c.args)
            args.push_back(arg == "FORM" ? form : WithDir(arg, folder));
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        // Where the form's family was looked for comes first; no family is at stake here.
        std::string err = Slashes(run.err);
        // rfind at position 0 tests for a prefix only. The note is cut together with its line
        // break, so that what follows can be compared exactly.
        if (err.rfind("tessel-cli: note: the forms that inherit or embed its objects were looked for in ", 0) == 0)
            err.erase(0, err.find('\n') + 1);
        EXPECT_EQ(err, Slashes(WithDir(c.err, folder)));
        if (!c.unitName.empty()) {
            EXPECT_EQ(ReadAll(dir.Path(c.unitName)), c.unitAfter);
        }
        // The form must change in place unless the row saves it elsewhere or only previews. Just
        // the last argument is looked at, so a new row of either kind has to end with it.
        const bool formSavedHere = c.args.back() != "DIR/Other.dfm" && c.args.back() != "--dry-run";
        EXPECT_EQ(ReadAll(form) != PanelForm, formSavedHere);
        // A backup is due exactly when the unit was rewritten. Without a unit the name is just
        // .bak.qel, which must not exist either.
        EXPECT_EQ(FileExists(dir.Path(c.unitName + ".bak.qel")), !c.unitName.empty() && c.unitAfter != c.unit);
    }
}

// A form saved as UTF-8 beside a unit in Windows-1252 names one field with
// other bytes: the field goes all the same, and so the other way round.
TEST(UnitCli, AFieldNamedBeyondAsciiGoesWhateverEachFileIsWrittenIn)
{
    // The accented letter is the two bytes C3 AA in UTF-8 and the single byte EA in Windows-1252,
    // so comparing raw bytes of form and unit would not match this field.
    const std::string utf8Name = "Transfer\xC3\xAAncia";
    const std::string ansiName = "Transfer\xEAncia";
    // Keep has the same class as the field that goes, so that field is not the last TButton, which
    // could be a reason for it to stay.
    const auto unit = [](const std::string& field) {
        return "unit Unit1;\r\ninterface\r\nuses Forms, StdCtrls;\r\ntype\r\n  TForm1 = class(TForm)\r\n    " + field
               + ": TButton;\r\n    Keep: TButton;\r\n  end;\r\nimplementation\r\nend.\r\n";
    };
    const auto form = [](const std::string& object) {
        return "object Form1: TForm1\r\n  object " + object + ": TButton\r\n  end\r\n  object Keep: TButton\r\n  end\r\nend\r\n";
    };
    const struct {
        const char* name;
        std::string form;
        std::string unit;
    } rows[] = {
        {"UTF-8 form with its mark, Windows-1252 unit", "\xEF\xBB\xBF" + form(utf8Name), unit(ansiName)},
        {"Windows-1252 form, UTF-8 unit", form(ansiName), unit(utf8Name)},
    };
    for (const auto& row : rows) {
        TempDir dir;
        const std::string formFile = dir.Write("Unit1.dfm", row.form);
        dir.Write("Unit1.pas", row.unit);
        const CliRun run = RunTool({"clear", formFile, "2", "-o", formFile});
        EXPECT_EQ(run.status, 0) << row.name << run.err;
        const std::string after = ReadAll(dir.Path("Unit1.pas"));
        // Transfer is plain ASCII, the same bytes in either encoding, so one search shows the
        // field gone in both rows.
        EXPECT_EQ(after.find("Transfer"), std::string::npos) << row.name << after;
        EXPECT_NE(after.find("Keep: TButton;"), std::string::npos) << row.name;
    }
}

TEST(UnitCli, DryRunListsTheFieldsAndDiffShowsTheUnit)
{
    TempDir dir;
    dir.Write("Unit1.dfm", PanelForm);
    const std::string unit = Pascal("    Panel1: TPanel;\n    Edit1, Edit2: TEdit;\n");
    dir.Write("Unit1.pas", unit);
    const std::string folder = FolderOf(dir);
    const CliRun dry = RunTool({"clear", folder, "--name", "Edit*", "--dry-run"});
    const std::string shown = Slashes(folder);
    EXPECT_EQ(Slashes(dry.out), shown + "/Unit1.dfm:4: Edit1 : TEdit\n" + shown + "/Unit1.dfm:8: Edit2 : TEdit\n" + shown
                                    + "/Unit1.pas:6: field Edit1 removed\n" + shown + "/Unit1.pas:6: field Edit2 removed\n");
    const CliRun diff = RunTool({"clear", folder, "--name", "Edit2", "--diff"});
    EXPECT_TRUE(Contains(Slashes(diff.out), "--- " + shown + "/Unit1.pas\n+++ " + shown + "/Unit1.pas\n@@ -3,7 +3,7 @@\n"
                                   " type\n   TForm1 = class(TForm)\n     Panel1: TPanel;\n-    Edit1, Edit2: TEdit;\n"
                                   "+    Edit1: TEdit;\n"))
        << diff.out;
    // Compared after both runs, so neither preview may have written the unit.
    EXPECT_EQ(ReadAll(dir.Path("Unit1.pas")), unit);
}

TEST(UnitCli, ABinaryFormsUnitIsUpdatedTheSameWay)
{
    TempDir dir;
    const std::string form = dir.Write("Unit1.dfm", PanelForm);
    // The form is converted in place first. ASSERT ends the test if that fails, as the rest would
    // then run on a text form and show nothing about binary ones.
    ASSERT_EQ(RunTool({"convert", form, "--to", "binary", "-o", form}).status, 0);
    dir.Write("Unit1.pas", Pascal("    Panel1: TPanel;\n    Edit1: TEdit;\n    Edit2: TEdit;\n"));
    const CliRun run = RunTool({"clear", form, "--name", "Edit1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadAll(dir.Path("Unit1.pas")), Pascal("    Panel1: TPanel;\n    Edit2: TEdit;\n"));
    // As text this form begins with the word object, so a first byte of FF shows that clear wrote
    // it back in the binary format.
    EXPECT_EQ(ReadAll(form).substr(0, 1), "\xFF") << "still binary";
}

TEST(UnitCli, ReplaceNamesTheUnitOfTheNewClass)
{
    TempDir dir;
    const std::string form = dir.Write("unit1.lfm", "object Form1: TForm1\n  object BitBtn1: TBitBtn\n  end\nend\n");
    const std::string unit = dir.Write("unit1.pas", "unit Unit1;\n{$mode objfpc}\ninterface\nuses\n  Forms, Buttons;\ntype\n"
                                                    "  TForm1 = class(TForm)\n    BitBtn1: TBitBtn;\n  end;\n"
                                                    "implementation\nend.\n");
    // No unit is named on the command line, so StdCtrls has to be worked out from TButton. Buttons
    // stays in the clause although TBitBtn is gone.
    const CliRun run = RunTool({"replace", form, "--class", "TBitBtn", "--to", "TButton"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadAll(unit), "unit Unit1;\n{$mode objfpc}\ninterface\nuses\n  Forms, Buttons, StdCtrls;\ntype\n"
                             "  TForm1 = class(TForm)\n    BitBtn1: TButton;\n  end;\nimplementation\nend.\n");
    EXPECT_TRUE(Contains(run.err, unit + ":5: note: StdCtrls added to the uses clause: it declares TButton\n")) << run.err;
}

// UTF-16 text of ASCII Text: little-endian with its byte-order mark, or
// big-endian without one.
std::string Utf16(const std::string& text, bool littleEndian)
{
    std::string out = littleEndian ? "\xFF\xFE" : "";
    // The braces build a string from a list of two characters, so the zero byte is kept. The
    // letter u becomes 75 00 in little-endian order and 00 75 in big-endian.
    for (char c : text)
        out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
}

TEST(UnitCli, AUtf16UnitIsRefusedByNameWithTheForm)
{
    for (const bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "with a byte-order mark" : "without one");
        TempDir dir;
        const std::string form = dir.Write("Unit1.dfm", PanelForm);
        const std::string unitText = Utf16(Pascal("    Panel1: TPanel;\n"), littleEndian);
        const std::string unit = dir.Write("Unit1.pas", unitText);
        // Both commands use the same folder: the second meets the same files because the checks at
        // the end of each pass require them unchanged.
        for (const char* command : {"clear", "replace"}) {
            const CliRun run = command == std::string("clear")
                                   ? RunTool({command, form, "--name", "Panel1"})
                                   : RunTool({command, form, "--class", "TPanel", "--to", "TGroupBox"});
            EXPECT_EQ(run.status, 1) << command;
            EXPECT_TRUE(Contains(run.err, unit + ": the unit is UTF-16 text, which Tessel does not read")) << run.err;
            // The form itself is readable, yet it must stay as it was, or it would no longer agree
            // with the unit that was refused.
            EXPECT_EQ(ReadAll(form), PanelForm);
            EXPECT_EQ(ReadAll(unit), unitText);
        }
    }
}

TEST(UnitCli, AUnitThatCanNotBeReadLeavesTheFormAlone)
{
    TempDir dir;
    const std::string form = dir.Write("Unit1.dfm", PanelForm);
    // A unit that can not be read stops the form too.
    const std::string unit = dir.Write("Unit1.pas", Pascal("    Panel1: TPanel;\n"));
    std::filesystem::permissions(FsPath(unit), std::filesystem::perms::none);
    // ReadAll gives an empty string for a file it can not open, so any bytes here mean the
    // permission bits had no effect and the case can not be tested.
    if (ReadAll(unit).size() > 0)
        GTEST_SKIP() << "permission bits do not stop this user (root): see the fault tests";
    const CliRun run = RunTool({"clear", form, "--name", "Panel1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, unit + ": the unit can not be read: Permission denied; nothing was changed")) << run.err;
    // Panel1 could be cleared from the form alone, so an unchanged form shows that the failure to
    // read the unit stops the run before the form is saved.
    EXPECT_EQ(ReadAll(form), PanelForm);
}

} // namespace
