// tessel-cli check: a small project with one fault of each kind and a clean
// form beside them, the rules git's attributes follow, the SARIF log against
// its schema, and the shared corpus of real forms, where every error must be
// a real fault.
#include "BinaryFixtures.h"
#include "CliCommands.h"
#include "CliRun.h"
#include "Corpus.h"
#include "FormCheck.h"
#include "FormFixtures.h"
#include "GitAttributes.h"
#include "SarifLog.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

std::string PascalUnit(const std::string& name, const std::string& formClass, const std::string& parent,
                       const std::string& body, const std::string& uses = "Forms")
{
    return "unit " + name + ";\r\ninterface\r\nuses " + uses + ";\r\ntype\r\n  " + formClass + " = class(" + parent
           + ")\r\n" + body + "  end;\r\nimplementation\r\nend.\r\n";
}

// One row of the table: a form, the unit beside it, and the output wanted in its exact order. UNIT
// in an expected line stands for the path of the unit. An empty list asks for no output and the
// exit status CliOk.
struct Case {
    const char* name;
    std::string form;
    std::string unit;  // empty: no unit
    std::vector<std::string> expected;  // the lines of standard output, FILE standing for the form
};

// Each form is checked alone in its own folder, with its unit when it has one.
void ExpectFindings(const Case& c, const std::vector<std::string>& options = {})
{
    // A new folder for each case keeps the units and forms of other cases from answering for a
    // missing name.
    TempDir dir;
    const std::string form = dir.Write("Unit1.dfm", c.form);
    if (!c.unit.empty())
        dir.Write("Unit1.pas", c.unit);
    std::vector<std::string> args = {"check", form};
    args.insert(args.end(), options.begin(), options.end());
    const CliRun run = RunTool(args);
    std::string expected;
    bool anyError = false;
    for (std::string line : c.expected) {
        // The exit status wanted follows from the expected lines: one error makes it CliFailed,
        // while a case with warnings alone, such as the one with Timer1 and Gone, still wants
        // CliOk.
        anyError = anyError || Contains(line, ": error: ");
        // Each search starts again at the front of the line, so a path put in must not hold the
        // word in capitals itself, or the loop would not end. Unit1.pas is no match, as find minds
        // the case. A line may name FILE twice, as the one for the form without a header does.
        for (std::size_t at; (at = line.find("UNIT")) != std::string::npos;)
            line.replace(at, 4, dir.Path("Unit1.pas"));
        for (std::size_t at; (at = line.find("FILE")) != std::string::npos;)
            line.replace(at, 4, form);
        expected += line + "\n";
    }
    EXPECT_EQ(run.out, expected) << c.name;
    EXPECT_EQ(run.status, anyError ? CliFailed : CliOk) << c.name << run.err;
}

// Has the fields Button1 and Menu1 and the method Button1Click. Forms checked against it need a
// Menu1 object even when the case is about something else, since a field without its object gives
// a warning of its own, as Gone does in the last case.
const std::string CleanUnit = PascalUnit("Unit1", "TForm1", "TForm",
                                         "    Button1: TButton;\r\n    Menu1: TPopupMenu;\r\n"
                                         "    procedure Button1Click(Sender: TObject);\r\n");

// Runs the whole table, where many rows guard against a false finding rather than a missed one.
// OnlyDigits starts with On but is bound to True, OnChange = nil names no method, and a caption
// reading 'OnClick' is only text. A handler missing from a class whose parent TBaseForm is unknown
// is not reported, because the parent may declare it.
TEST(CheckCli, OneFindingOfEachKindAndNoneForACleanForm)
{
    const std::vector<Case> cases = {
        {"clean",
         Form({"object Form1: TForm1", "  object Button1: TButton", "    OnClick = Button1Click", "    PopupMenu = Menu1",
               "    OnlyDigits = True", "    Caption = 'OnClick'", "  end", "  object Menu1: TPopupMenu", "    Items = <",
               "      item", "        OnChange = nil", "      end>", "  end", "end"}),
         CleanUnit,
         {}},
        {"unreadable", Form({"object Form1: TForm1", "  object Button1: TButton Left = 3", "  end", "end"}), "",
         {"FILE:2: error: the header of an object does not stand on a line of its own; Tessel reads forms laid out as "
          "the form designer writes them"}},
        {"no form", "Left = 3\r\n", "", {"FILE:1: error: FILE holds no form: no line starts with object, inherited or inline."}},
        {"cut short", Form({"object Form1: TForm1", "  object Panel1: TPanel", "    object Button1: TButton", "    end"}), "",
         {"FILE:2: error: Panel1 : TPanel is never closed: the form ends inside it"}},
        {"loose text, as a value cut at its first line leaves it",
         Form({"object Form1: TForm1", "  object Label1: TLabel", "    'A long caption' +", "    'continued'", "  end", "end"}),
         "",
         {"FILE:3: error: a line of Label1 : TLabel that is no property, object or end; the form does not load",
          "FILE:4: error: a line of Label1 : TLabel that is no property, object or end; the form does not load"}},
        {"values over several lines, nested lists among them",
         Form({"object Form1: TForm1", "  object Label1: TLabel", "    Caption =", "      'A long caption' +",
               "      'continued'", "    Table = (", "      'Default'", "      ()", "      'x')", "  end", "end"}),
         "",
         {}},
        {"unclosed string", Form({"object Form1: TForm1", "  object Label1: TLabel", "    Hint = 'unterminated", "  end", "end"}),
         "",
         {"FILE:3: error: Label1.Hint holds a quoted string that does not close on its line; the form does not load"}},
        {"duplicate name, not across an inline frame",
         Form({"object Form1: TForm1", "  object Edit1: TEdit", "  end", "  inline Frame1: TFrame1", "    inherited Edit1: TEdit",
               "    end", "  end", "  object EDIT1: TEdit", "  end", "end"}),
         "",
         {"FILE:8: error: EDIT1 : TEdit has the name of the object at line 2; a form can not hold two objects of one name"}},
        {"missing reference", Form({"object Form1: TForm1", "  object Label1: TLabel", "    FocusControl = Edit2", "  end",
                                    "  object Edit1: TEdit", "    Hint = Edit2", "  end", "end"}),
         "",
         {"FILE:3: error: Label1.FocusControl refers to Edit2, which is no object of the form and no form of the project"}},
        {"missing handler",
         Form({"object Form1: TForm1", "  object Button1: TButton", "    OnClick = Button1Click", "    OnExit = Button1Exit",
               "  end", "  object Menu1: TPopupMenu", "  end", "end"}),
         CleanUnit,
         {"FILE:4: error: Button1.OnExit is bound to Button1Exit, which TForm1 does not declare; the form will not load "
          "(method not found)"}},
        {"a constant in a property named like an event is at most a warning",
         Form({"object Form1: TForm1", "  object Button1: TButton", "    OnButton = mbLeft", "    OnClick = btnOKClick",
               "  end", "  object Menu1: TPopupMenu", "  end", "end"}),
         CleanUnit,
         {"FILE:3: warning: Button1.OnButton = mbLeft names no method of TForm1; mbLeft reads as a constant, so OnButton "
          "may be no event; if it is one, the form will not load",
          "FILE:4: error: Button1.OnClick is bound to btnOKClick, which TForm1 does not declare; the form will not load "
          "(method not found)"}},
        {"a UTF-8 form beside a Windows-1252 unit name one handler",
         "\xEF\xBB\xBF" + Form({"object Form1: TForm1", "  object Button1: TButton", "    OnClick = Transfer\xC3\xAAnciaExecute",
                                "  end", "end"}),
         PascalUnit("Unit1", "TForm1", "TForm", "    Button1: TButton;\r\n    procedure Transfer\xEAnciaExecute(Sender: TObject);\r\n"),
         {}},
        {"handler of an unknown ancestor class",
         Form({"object Form1: TForm1", "  object Button1: TButton", "    OnExit = Button1Exit", "  end", "end"}),
         PascalUnit("Unit1", "TForm1", "TBaseForm", "    Button1: TButton;\r\n"),
         {}},
        {"handler of an ancestor class in the unit",
         Form({"object Form1: TForm1", "  object Button1: TButton", "    OnExit = Button1Exit", "  end", "end"}),
         "unit Unit1;\r\ninterface\r\ntype\r\n  TBase = class(TForm)\r\n    procedure Button1Exit(Sender: TObject);\r\n  end;\r\n"
         "  TForm1 = class(TBase)\r\n    Button1: TButton;\r\n  end;\r\nimplementation\r\nend.\r\n",
         {}},
        {"field without object, class without field",
         Form({"object Form1: TForm1", "  object Button1: TButton", "  end", "  object Timer1: TTimer", "  end",
               "  object Menu1: TPopupMenu", "  end", "  object TPage", "  end", "end"}),
         PascalUnit("Unit1", "TForm1", "TForm", "    Button1: TButton;\r\n    Menu1: TPopupMenu;\r\n    Gone: TLabel;\r\n"),
         {"FILE:4: warning: Timer1 : TTimer has no field, and no field of TForm1 has the class TTimer; the class may not "
          "be found when the form loads",
          "UNIT:8: warning: field Gone of TForm1 has no object of that name in the form"}},
    };
    // A failed expectation does not end the loop, so one run shows each failing row by its name.
    for (const Case& c : cases)
        ExpectFindings(c);
}

TEST(CheckCli, PropertyAnLclClassLacksInAnLfmForm)
{
    TempDir dir;
    const std::string text = Form({"object Form1: TForm1", "  OldFormProperty = 1", "  object Button1: TButton",
                                   "    Flat = True", "    Font.Name = 'Arial'", "    OnHover = Button1Hover",
                                   "    Cancel = True", "  end", "  object Grid: TStringGrid", "    Columns = <",
                                   "      item", "        NoSuchColumnProperty = 1", "      end>", "  end",
                                   "  inline Frame1: TFrame1", "    Whatever = 1", "    inherited Edit1: TMyEdit",
                                   "      Whatever = 1", "    end", "  end", "end"});
    const std::string lfm = dir.Write("Unit1.lfm", text);
    const CliRun run = RunTool({"check", lfm});
    EXPECT_EQ(run.status, CliFailed);
    EXPECT_EQ(run.out, lfm + ":4: error: Button1 : TButton: property Flat does not exist in TButton; the form will not load\n"
                           + lfm + ":6: error: Button1 : TButton: property OnHover does not exist in TButton; the form will "
                                   "not load\n");
    // The VCL's TButton is another class: a .dfm form is not checked so.
    const std::string dfm = dir.Write("Other/Unit1.dfm", text);
    // The text is the same down to the byte, so the file extension alone decides whether the
    // property check runs.
    EXPECT_EQ(RunTool({"check", dfm}).out, "");
}

TEST(CheckCli, DenyRulesMatchWholeNamesOfObjectsOnly)
{
    const Case c{"deny",
                 Form({"object Form1: TForm1", "  object Conn: TADOConnection", "    Connected = TRUE", "  end",
                       "  object Font1: TLabel", "    UnderLine.Connected = True", "  end", "  object Grid: TDBGrid",
                       "    Columns = <", "      item", "        Connected = True", "      end>", "  end", "end"}),
                 "",
                 {"FILE:3: error: Conn.Connected = TRUE is denied by the rule *.connected=true",
                  "FILE:3: error: Conn.Connected = TRUE is denied by the rule tadoconnection.Connected=True"}};
    ExpectFindings(c, {"--deny", "*.connected=true", "--deny", "tadoconnection.Connected=True", "--deny", "TLabel.Connected=True"});

    // Each rule breaks the form CLASS.PROPERTY=VALUE in one place: no class, no value, an empty
    // property name, and a space within the class name.
    for (const char* rule : {"Connected=True", "*.Connected", "*.=1", "T X.Y=1"}) {
        const CliRun run = RunTool({"check", ".", "--deny", rule});
        EXPECT_EQ(run.status, CliUsage) << rule;
        EXPECT_TRUE(Contains(run.err, "tessel-cli: check: --deny needs CLASS.PROPERTY=VALUE")) << run.err;
    }
    // An unknown format and a missing path are also mistakes in the call, told apart by CliUsage
    // from a check that ran and found errors.
    EXPECT_EQ(RunTool({"check", ".", "--format", "xml"}).status, CliUsage);
    EXPECT_EQ(RunTool({"check"}).status, CliUsage);
}

// A project: an inherited form whose ancestor holds the object and the
// handler, a frame, and a data module named as DM.Object.
TEST(CheckCli, AncestorsFramesAndOtherFormsOfTheProject)
{
    TempDir dir;
    dir.Write("Base.dfm", Form({"object BaseForm: TBaseForm", "  object Images1: TImageList", "  end", "end"}));
    dir.Write("Base.pas", PascalUnit("Base", "TBaseForm", "TForm",
                                     "    Images1: TImageList;\r\n    procedure SharedClick(Sender: TObject);\r\n"));
    // Menu1 exists only in the frame and FrameClick only in its unit. The child form uses both
    // inside Frame11, so names there must be looked up in TFrame1 as well.
    dir.Write("Frame.dfm", Form({"object Frame1: TFrame1", "  object Menu1: TPopupMenu", "  end", "  object Edit1: TEdit",
                                 "    PopupMenu = Menu1", "  end", "end"}));
    dir.Write("Frame.pas", PascalUnit("Frame", "TFrame1", "TFrame", "    Menu1: TPopupMenu;\r\n    Edit1: TEdit;\r\n"
                                                                    "    procedure FrameClick(Sender: TObject);\r\n"));
    // The child form names Table1 as DM.Table1: first the object name of the other form's root,
    // then an object inside it.
    dir.Write("DataMod.dfm", Form({"object DM: TDM", "  object Table1: TTable", "  end", "end"}));
    dir.Write("DataMod.pas", PascalUnit("DataMod", "TDM", "TDataModule", "    Table1: TTable;\r\n"));
    const std::string child = dir.Write("Child.dfm", Form({
        "inherited ChildForm: TChildForm",
        "  Images = Images1",
        "  OnShow = SharedClick",
        "  inline Frame11: TFrame1",
        "    inherited Edit1: TEdit",
        "      OnClick = FrameClick",
        "      PopupMenu = Menu1",
        "    end",
        "  end",
        "  object Source1: TDataSource",
        "    DataSet = DM.Table1",
        "  end",
        "  object Source2: TDataSource",
        "    DataSet = DM.Table2",
        "    OnDataChange = Nowhere",
        "  end",
        "end",
    }));
    dir.Write("Child.pas", PascalUnit("Child", "TChildForm", "TBaseForm",
                                      "    Frame11: TFrame1;\r\n    Source1, Source2: TDataSource;\r\n", "Forms, Base, DataMod"));
    CliRun run = RunTool({"check", dir.Path("")});
    EXPECT_EQ(run.status, CliFailed) << run.err;
    EXPECT_EQ(run.out, child + ":14: error: Source2.DataSet refers to DM.Table2, but no form DM of the project holds an object Table2\n"
                           + child + ":15: error: Source2.OnDataChange is bound to Nowhere, which TChildForm and its "
                                     "ancestors do not declare; the form will not load (method not found)\n");
    // The four files are the forms; their units are read along with them but not counted.
    EXPECT_EQ(run.err, "checked 4 files: 2 errors, 0 warnings\n");

    // Without the ancestor and the frame, nothing they could hold is an error.
    std::filesystem::remove(FsPath(dir.Path("Base.dfm")));
    std::filesystem::remove(FsPath(dir.Path("Frame.dfm")));
    run = RunTool({"check", dir.Path("")});
    EXPECT_EQ(run.out, child + ":14: error: Source2.DataSet refers to DM.Table2, but no form DM of the project holds an object Table2\n");
}

TEST(CheckCli, GitAttributePatternsAndPrecedence)
{
    const struct {
        const char* pattern;
        const char* path;
        bool matches;
    } patterns[] = {
        {"*.dfm", "src/forms/Main.dfm", true},   {"*.dfm", "Main.DFM", false},
        {"/*.dfm", "src/Main.dfm", false},       {"src/*.dfm", "src/Main.dfm", true},
        {"src/*.dfm", "src/a/Main.dfm", false},  {"src/**/*.dfm", "src/a/b/Main.dfm", true},
        {"**/Main.dfm", "Main.dfm", true},       {"src/**", "src/a/Main.dfm", true},
        {"Ma[a-z]n.dfm", "x/Main.dfm", true},    {"M?in.dfm", "Main.dfm", true},
        {"forms/", "forms", false},              {"*.[dD][fF][mM]", "Main.DfM", true},
    };
    for (const auto& p : patterns)
        EXPECT_EQ(GitPatternMatches(p.pattern, p.path), p.matches) << p.pattern << " " << p.path;

    // The last matching line wins, so text followed by binary is not text, and the other way round
    // it is. An eol setting alone makes a file text, but an explicit -text overrules it. The two
    // text=auto rows differ only in nul: with true the file is not treated as text, with false it
    // is. A line starting with # or with ! has no effect.
    const struct {
        const char* lines;
        bool nul;
        bool text;
    } states[] = {
        {"*.dfm text\n", true, true},
        {"*.dfm text\n*.dfm binary\n", true, false},
        {"*.dfm binary\n*.dfm text\n", true, true},
        {"* eol=crlf\n", true, true},
        {"* eol=crlf\n*.dfm -text\n", true, false},
        {"* text=auto\n", true, false},
        {"* text=auto\n", false, true},
        {"[attr]form text eol=crlf\n*.dfm form\n", true, true},
        {"# *.dfm text\n!*.dfm text\n", true, false},
    };
    for (const auto& s : states) {
        GitTextAttributes state;
        // Git itself defines binary as a macro, so the list starts with it; without it the rows
        // using binary would not unset text. A new list and state for each row keep the [attr]form
        // definition of one row out of the next.
        std::vector<std::string> macros = {"binary -diff -merge -text"};
        ApplyAttributeLines(s.lines, ".gitattributes", "src/Main.dfm", macros, state);
        EXPECT_EQ(state.TreatsAsText(s.nul), s.text) << s.lines;
    }
}

// A real repository layout: the deeper .gitattributes wins, and the finding
// names the line that made the binary form text.
TEST(CheckCli, BinaryFormThatGitTreatsAsText)
{
    TempDir dir;
    std::filesystem::create_directories(FsPath(dir.Path(".git")));
    std::filesystem::create_directories(FsPath(dir.Path("src")));
    dir.Write(".gitattributes", "*.dfm -text\n");
    dir.Write("src/.gitattributes", "# forms\n*.dfm text eol=crlf\n");
    const std::string bytes = Resource(Stream(Prop("Left", "\x02\x05")));
    const std::string form = dir.Write("src/Main.dfm", bytes);
    CliRun run = RunTool({"check", dir.Path("")});
    EXPECT_EQ(run.status, CliFailed);
    // The attributes file is named by its resolved path.
    EXPECT_TRUE(Contains(run.out, form + ":1: error: a binary form that git treats as text (")) << run.out;
    // The message is checked in two pieces because the folder between them may be spelled
    // differently from dir, for instance when the temp folder is reached through a symbolic link.
    EXPECT_TRUE(Contains(run.out, "src/.gitattributes:2); git may change its line-end bytes and damage it; give it -text or "
                                  "binary\n")) << run.out;
    dir.Write("src/.gitattributes", "*.dfm text eol=crlf\nMain.dfm binary\n");
    run = RunTool({"check", dir.Path("")});
    EXPECT_EQ(run.status, CliOk) << run.out;
    // The check only reads: the form must hold the same bytes after both runs.
    EXPECT_EQ(ReadAll(form), bytes);
}

TEST(CheckCli, SarifLogMatchesTheTextAndTheSchema)
{
    const std::string schema = CorpusDir() + "/../schemas/sarif-2.1.0.json";
    // GTEST_SKIP returns from the test, so a machine without the schema or the Python module
    // reports a skip and not a failure.
    if (!FileExists(schema))
        GTEST_SKIP() << "the SARIF schema is not at " << schema;
    if (std::system("python3 -c 'import jsonschema' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-jsonschema is not installed (scripts/setup.sh installs it)";
    TempDir dir;
    dir.Write("My Form.dfm", Form({"object Form1: TForm1", "  object A: TEdit", "  end", "  object A: TEdit",
                                   "    Caption = '\xE7\xAA\x97\xFF \"q\"'", "    PopupMenu = P\xFF", "  end", "end"}));
    dir.Write("My Form.pas", PascalUnit("My Form", "TForm1", "TForm", "    A: TEdit;\r\n    B: TLabel;\r\n"));
    const CliRun text = RunTool({"check", dir.Path("")});
    // Only standard output may depend on the format; the exit status and the summary on standard
    // error must be the same for both.
    const CliRun sarif = RunTool({"check", dir.Path(""), "--format", "sarif"});
    EXPECT_EQ(sarif.status, text.status);
    EXPECT_EQ(sarif.status, CliFailed);
    EXPECT_EQ(sarif.err, text.err);
    EXPECT_TRUE(Contains(sarif.out, "\"ruleId\": \"duplicate-name\""));
    EXPECT_TRUE(Contains(sarif.out, "\"ruleId\": \"missing-reference\""));
    EXPECT_TRUE(Contains(sarif.out, "\"level\": \"warning\""));
    // Relative to %SRCROOT% when the test runs in a folder above the form's.
    EXPECT_TRUE(Contains(sarif.out, "My%20Form.dfm\"}, \"region\": {\"startLine\": 4}")
                || Contains(sarif.out, "My%20Form.dfm\", \"uriBaseId\": \"%SRCROOT%\"}, \"region\": {\"startLine\": 4}"))
        << sarif.out;
    const std::string log = dir.Write("log.sarif", sarif.out);
    // The Python code stands in single quotes for the shell, so it uses double quotes inside, and
    // neither path may hold a single quote. The log is opened as UTF-8, so a stray FF byte would
    // already fail there, before the schema is looked at.
    const std::string validate = "python3 -c 'import json,sys,jsonschema; jsonschema.validate(json.load(open(sys.argv[1], "
                                 "encoding=\"utf-8\")), json.load(open(sys.argv[2])))' '"
                                 + log + "' '" + schema + "'";
    EXPECT_EQ(std::system(validate.c_str()), 0) << sarif.out;

    // A log without findings must satisfy the schema too, so a clean form is checked on its own.
    TempDir cleanDir;
    const std::string clean = cleanDir.Write("Unit1.dfm", Form({"object Form1: TForm1", "end"}));
    const CliRun none = RunTool({"check", clean, "--format", "sarif"});
    EXPECT_EQ(none.status, CliOk);
    dir.Write("none.sarif", none.out);
    const std::string validateNone = "python3 -c 'import json,sys,jsonschema; jsonschema.validate(json.load(open(sys.argv[1])), "
                                     "json.load(open(sys.argv[2])))' '" + dir.Path("none.sarif") + "' '" + schema + "'";
    EXPECT_EQ(std::system(validateNone.c_str()), 0) << none.out;
}

TEST(CheckCli, FileUrisArePercentEncodedAndAbsolute)
{
#ifndef _WIN32
    // The percent sign is encoded as well, to %25, so that decoding gives back the same name,
    // while the slashes stay as separators. The exact text holds only where an absolute path
    // starts with a slash, hence the guard.
    EXPECT_EQ(FileUri("/a b/c%#.dfm"), "file:///a%20b/c%25%23.dfm");
#endif
    // The front depends on the folder the test runs in, so only the two ends are compared, each 8
    // characters long. The ./ must be gone from the middle.
    const std::string relative = FileUri("./x/y.dfm");
    EXPECT_EQ(relative.substr(0, 8), "file:///");
    EXPECT_EQ(relative.substr(relative.size() - 8), "/x/y.dfm");
    EXPECT_EQ(relative.find("/./"), std::string::npos);
    EXPECT_EQ(JsonString("a\"\\\n\xFF\xE7\xAA\x97"), "a\\\"\\\\\\u000a\\ufffd\xE7\xAA\x97");

    // Files below the folder the check ran in are given relative to it.
    CheckFinding below;
    below.file = "x/my form.dfm";
    const std::string log = SarifLog({below}, "1");
    EXPECT_TRUE(Contains(log, "\"uri\": \"x/my%20form.dfm\", \"uriBaseId\": \"%SRCROOT%\"")) << log;
    // The log must also say what %SRCROOT% stands for, as an absolute address, or a reader could
    // not resolve the relative one.
    EXPECT_TRUE(Contains(log, "\"originalUriBaseIds\": {\"%SRCROOT%\": {\"uri\": \"file:///")) << log;
}

// A project adopting the check accepts what it finds today and is told only
// of what is new; rules can be left out everywhere or below a folder.
TEST(CheckCli, BaselineAndIgnoredRulesLeaveOutAcceptedFindings)
{
    TempDir dir;
    std::filesystem::create_directory(FsPath(dir.Path("old")));
    const std::string old = dir.Write("old/Unit1.dfm", Form({"object Form1: TForm1", "  object A: TEdit", "  end",
                                                              "  object A: TEdit", "  end", "end"}));
    // The baseline lies beside the checked folder, not inside it.
    const std::string baseline = dir.Path("baseline.txt");
    CliRun run = RunTool({"check", dir.Path("old"), "--write-baseline", baseline});
    // Writing a baseline accepts the findings, so the run ends with CliOk although the form holds
    // an error.
    EXPECT_EQ(run.status, CliOk) << run.err;
    EXPECT_TRUE(Contains(run.err, "wrote 1 finding to the baseline")) << run.err;
    EXPECT_TRUE(Contains(ReadAll(baseline), "duplicate-name\t")) << ReadAll(baseline);

    // Lines above the accepted finding move; a new one of the same kind comes.
    WriteAll(old, Form({"object Form1: TForm1", "  Left = 1", "  object A: TEdit", "  end", "  object A: TEdit", "  end",
                        "  object B: TEdit", "  end", "  object B: TEdit", "  end", "end"}));
    run = RunTool({"check", dir.Path("old"), "--baseline", baseline});
    EXPECT_EQ(run.status, CliFailed);
    EXPECT_EQ(run.out, old + ":9: error: B : TEdit has the name of the object at line 7; a form can not hold two objects of "
                             "one name\n");
    const struct {
        const char* ignore;
        bool leftOut;
    } rows[] = {{"duplicate-name", true}, {"duplicate-name:" , true}, {"missing-handler", false}};
    for (const auto& row : rows) {
        // A row ending in a colon gets the folder added, which makes it RULE:PATH; the others stay
        // a bare RULE. The test of the last character needs a row that is not empty. No baseline
        // is given here, so the output is empty only if the option drops the duplicates of both A
        // and B.
        const std::string folder = std::string(row.ignore) + (row.ignore[std::strlen(row.ignore) - 1] == ':' ? dir.Path("old") : "");
        run = RunTool({"check", dir.Path("old"), "--ignore", folder});
        EXPECT_EQ(run.out.empty(), row.leftOut) << row.ignore << run.out;
    }
    // A rule name that does not exist is refused, so a misspelled one can not pass unnoticed while
    // its findings keep coming.
    run = RunTool({"check", dir.Path("old"), "--ignore", "no-such-rule"});
    EXPECT_EQ(run.status, CliUsage);
    EXPECT_TRUE(Contains(run.err, "--ignore needs RULE or RULE:PATH")) << run.err;
}

TEST(CheckCli, RealFormsOfTheCorpusGiveNoErrors)
{
    const std::string corpus = CorpusDir();
    if (!FileExists(corpus + "/MANIFEST.tsv"))
        GTEST_SKIP() << "the shared corpus of real forms is not at " << corpus << " (set TESSEL_CORPUS)";
    const CliRun run = RunTool({"check", corpus});
    EXPECT_EQ(run.status, CliOk) << run.out;
    // The colon and space before the 0 matter: without them a count of 10 errors would match too.
    // Warnings are allowed, as their number is not looked at.
    EXPECT_TRUE(Contains(run.err, ": 0 errors, ")) << run.err;
}

} // namespace
