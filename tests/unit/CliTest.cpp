/*
 * Runs the command line tool through RunTool and checks its exit status, both output streams and
 * the files it leaves. The Cli fixture gives each test a fresh folder with the worked example in
 * it; the SaveChoicesCli tests make folders of their own. Line numbers given to the tool count
 * from 1. Messages are mostly compared in full, so a change of wording has to be made here too.
 * Tests of errors and previews also check that the form is untouched and no output file appears.
 */
#include "CliCommands.h"
#include "CliRun.h"
#include "FormFixtures.h"
#include "SafeSave.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Each test gets its own object of this class, so a form that one test overwrites is whole again
// for the next.
class Cli : public testing::Test {
protected:
    // The note of a clear in place that its forms' family was looked for
    // in the test's folder, which no project file or repository holds.
    std::string LookedIn(std::size_t forms) const
    {
        // Path gives the folder with a separator at its end for an empty name; the note prints the
        // folder without it.
        std::string folder = dir.Path("");
        folder.pop_back();
        return "tessel-cli: note: the forms that inherit or embed its objects were looked for in " + folder + " ("
               + std::to_string(forms) + (forms == 1 ? " form" : " forms")
               + ") only, the form's folder: no project file or repository root stands above it (name the project "
                 "with --project DIR).\n";
    }

    // dir must be declared before form: members are initialised in this order, and form is written
    // into the folder.
    TempDir dir;
    std::string form = dir.Write("form.dfm", WorkedExample());
};

TEST_F(Cli, OutlinePrintsIndentedLabels)
{
    const CliRun run = RunTool({"outline", form});
    EXPECT_EQ(run.status, CliOk);
    // Each line is name, class and header line, indented by two blanks for each level.
    EXPECT_EQ(run.out,
              "Form1 : TForm1 : 1\n"
              "  Panel1 : TPanel : 3\n"
              "    Button1 : TButton : 5\n"
              "  ListView1 : TListView : 9\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(Cli, LinesPrintsOwnLineNumbers)
{
    EXPECT_EQ(RunTool({"lines", form, "3"}).out, "3\n4\n8\n");
    EXPECT_EQ(RunTool({"lines", form, "9"}).out, "9\n10\n11\n12\n13\n14\n15\n16\n17\n");
}

TEST_F(Cli, ClearWritesCrLfLinesAndKeepsABackup)
{
    // The headers come in falling order and OUT is the input itself, so the original must be read
    // in full and backed up before it is overwritten.
    const CliRun run = RunTool({"clear", form, "5", "3", "-o", form});
    EXPECT_EQ(run.status, CliOk) << run.err;
    EXPECT_EQ(run.out + run.err, LookedIn(1) + form + ": note: no unit beside it; only the form was changed\n");
    EXPECT_EQ(ReadAll(dir.Path("form.dfm.bak.qel")), WorkedExample());
    std::string expected = WorkedExample();
    // A cleared line turns into as many blanks as it had characters, so no other line moves and
    // the file keeps its size.
    for (const char* own : {"  object Panel1: TPanel", "    Left = 8", "    object Button1: TButton",
                            "      Caption = 'OK'"}) {
        const std::size_t at = expected.find(own);
        expected.replace(at, std::string(own).size(), std::string(own).size(), ' ');
    }
    // The two "end" lines of Button1 (line 7) and Panel1 (line 8).
    std::size_t at = expected.find("    end\r\n  end\r\n");
    // The 14 characters are "    end", the line break and "  end" (7 + 2 + 5). The break after the
    // second "end" is not part of them and stays.
    expected.replace(at, 14, "       \r\n     ");
    EXPECT_EQ(ReadAll(form), expected);

    // OUT "-" is standard output.
    const CliRun toStandardOutput = RunTool({"clear", dir.Path("form.dfm.bak.qel"), "5", "3", "-o", "-"});
    // The backup holds the original text, so clearing it the same way must give the same result on
    // standard output.
    EXPECT_EQ(toStandardOutput.status, CliOk);
    EXPECT_EQ(toStandardOutput.out, expected);
    // "-" must not be taken for a file name.
    EXPECT_FALSE(FileExists("-"));
}

// One wrong call of the tool: name labels a failure, and message is a part of what standard error
// must hold, not all of it.
struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string message;
};

// Each saving command ends lines as asked, or as the .editorconfig beside
// the form says, or with CR LF; --line-breaks wins over .editorconfig.
TEST(SaveChoicesCli, LineBreaksAsAskedOrAsTheEditorConfigSays)
{
    // The form has plain LF breaks, so "keep" and the CR LF default give different files. The
    // header of P has 18 characters and its end 5, hence the runs of blanks below.
    const std::string lf = "object F: TForm\n  object P: TPanel\n  end\nend\n";
    const std::string crlfCleared = "object F: TForm\r\n                  \r\n     \r\nend\r\n";
    const std::string lfCleared = "object F: TForm\n                  \n     \nend\n";
    const struct {
        const char* name;
        const char* editorConfig;  // none when null
        std::vector<std::string> options;
        std::string saved;
    } cases[] = {
        {"CR LF by default", nullptr, {}, crlfCleared},
        {"keep", nullptr, {"--line-breaks", "keep"}, lfCleared},
        {".editorconfig lf", "root = true\n[*.dfm]\nend_of_line = lf\n", {}, lfCleared},
        {".editorconfig for other files", "root = true\n[*.pas]\nend_of_line = lf\n", {}, crlfCleared},
        {"crlf over .editorconfig", "root = true\n[*]\nend_of_line = lf\n", {"--line-breaks", "crlf"}, crlfCleared},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        // The Windows build reads no .editorconfig.
        if (c.editorConfig)
            continue;
#endif
        // Both ways to clear are tried, as they save differently: by line numbers needs -o, while
        // --class writes back to the file it was given.
        for (const bool byPath : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byPath ? ", clear PATH" : ", clear FILE LINE"));
            // A folder for each pass, so that no .editorconfig is left over from the one before.
            // "root = true" in the written ones stops the search there, so settings in a folder
            // above cannot change the result.
            TempDir dir;
            if (c.editorConfig)
                dir.Write(".editorconfig", c.editorConfig);
            const std::string form = dir.Write("F.dfm", lf);
            std::vector<std::string> args = byPath ? std::vector<std::string>{"clear", form, "--class", "TPanel"}
                                                   : std::vector<std::string>{"clear", form, "2", "-o", form};
            // The options come last, after the file and the lines.
            args.insert(args.end(), c.options.begin(), c.options.end());
            const CliRun run = RunTool(args);
            EXPECT_EQ(run.status, CliOk) << run.err;
            EXPECT_EQ(ReadAll(form), c.saved);
        }
    }
}

// Three saves with numbered backups, through three different commands, must leave three backups:
// the first still holds the original, and the plain backup name is not used.
TEST(SaveChoicesCli, NumberedBackupsKeepEveryPass)
{
    TempDir dir;
    const std::string form = dir.Write("F.dfm", WorkedExample());
    ASSERT_EQ(RunTool({"clear", form, "5", "-o", form, "--backup", "numbered"}).status, CliOk);
    ASSERT_EQ(RunTool({"clear", form, "--class", "TPanel", "--backup", "numbered"}).status, CliOk);
    ASSERT_EQ(RunTool({"convert", form, "--to", "binary", "-o", form, "--backup", "numbered"}).status, CliOk);
    EXPECT_EQ(ReadAll(dir.Path("F.dfm.bak.qel.~1~")), WorkedExample());
    EXPECT_TRUE(FileExists(dir.Path("F.dfm.bak.qel.~3~")));
    EXPECT_FALSE(FileExists(dir.Path("F.dfm.bak.qel")));
    // An unknown kind of backup is a mistake in the command line, so the status is CliUsage and
    // not CliFailed.
    const CliRun wrong = RunTool({"clear", form, "--class", "TPanel", "--backup", "all"});
    EXPECT_EQ(wrong.status, CliUsage);
    EXPECT_TRUE(Contains(wrong.err, "--backup takes simple or numbered, not \"all\"")) << wrong.err;
}

TEST_F(Cli, ErrorsNameTheProblemAndWriteNothing)
{
    // A file of blanks, tabs and line breaks only gets the same message as one that does not
    // exist.
    const std::string blank = dir.Write("blank.dfm", " \r\n\t\r\n");
    const std::string open = dir.Write("open.dfm", "object A: TA\r\n  Left = 1\r\n");
    // A line with "end" alone does not make a text a form; a header line has to be there.
    const std::string prose = dir.Write("prose.dfm", "A note, not a form.\r\nend\r\n");
    // The length is given because the bytes hold zeros: without it the string would stop at the
    // first one.
    const std::string picture = dir.Write("picture.dfm", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    const std::string out = dir.Path("out.dfm");
    // These calls are well formed but cannot be carried out, so they end with CliFailed. Those
    // wrong in themselves are tested below and end with CliUsage. "3x" shows that a line number
    // must be a number to its last character.
    const ErrorCase cases[] = {
        {"missing file", {"outline", dir.Path("none.dfm")}, CliFailed, "File doesn't exist or file empty."},
        {"blank file", {"lines", blank, "1"}, CliFailed, "File doesn't exist or file empty."},
        {"not a number", {"lines", form, "3x"}, CliFailed, "is not a line number"},
        {"not a header", {"clear", form, "2", "-o", out}, CliFailed, "is not the header of an object"},
        {"no closing end", {"clear", open, "1", "-o", out}, CliFailed, "has no closing end"},
        {"folder as output", {"clear", form, "3", "-o", dir.Path("")}, CliFailed, "not a regular file"},
        {"outline of no form", {"outline", prose}, CliFailed, prose + " holds no form: no line starts with object"},
        {"lines of a picture", {"lines", picture, "1"}, CliFailed, picture + " holds no form"},
        {"clear of no form", {"clear", prose, "1", "-o", out}, CliFailed, prose + " holds no form"},
        {"preview of no form", {"clear", prose, "1", "--dry-run"}, CliFailed, prose + " holds no form"},
        {"convert of no form", {"convert", picture, "--to", "text", "-o", out}, CliFailed, picture + " holds no form"},
        {"find in no form", {"find", prose, form}, CliFailed, prose + " holds no form"},
    };
    for (const ErrorCase& c : cases) {
        const CliRun run = RunTool(c.args);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        // Find goes on with the other files.
        if (c.args[0] != "find") {
            EXPECT_EQ(run.out, "") << c.name;
        }
    }
    // The cases that name out share it, so one check after the loop covers them all.
    EXPECT_FALSE(FileExists(out));
    EXPECT_EQ(ReadAll(form), WorkedExample());
}

// A wrong command line is named in one line, then the pointer to the help:
// the whole help after it would bury it.
TEST_F(Cli, UsageMistakesAreNamedInOneLine)
{
    const std::string out = dir.Path("out.dfm");
    // Here problem is the whole message but for the program's name before it and the full stop and
    // pointer to the help after it, which the loop adds. Standard error is compared in full, so a
    // second complaint about the same call would fail too.
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{}, "no command given"},
        {{"trim", form}, "unknown command \"trim\""},
        {{"--frob"}, "unknown option --frob"},
        {{"--help", "clear"}, "--help: unexpected \"clear\""},
        {{"--version", "x"}, "--version: unexpected \"x\""},
        {{"outline"}, "outline: no form file given"},
        {{"outline", form, form}, "outline: unexpected \"" + form + "\""},
        {{"outline", form, "--all"}, "outline: unknown option --all"},
        {{"lines", form}, "lines: no line given: say the header line of an object after the file"},
        {{"lines", form, "3", "5"}, "lines: unexpected \"5\""},
        {{"clear", form, "3"}, "clear: say -o OUT to save the result (OUT may be the file itself), or --dry-run or "
                               "--diff to see it"},
        {{"clear", dir.Path("")}, "clear: say which objects to clear: --class or --name, or header lines after one file"},
        {{"clear"}, "clear: no file or folder given"},
        {{"clear", form, "-o", out}, "clear: say which objects to clear by the lines of their headers, after the file"},
        {{"clear", form, "3", "-o"}, "clear: -o needs a value"},
        {{"clear", form, "3", "-o", out, "-o", out}, "clear: -o is given twice"},
        {{"clear", form, "3", "-o", out, "--diff"}, "clear: -o and --diff do not go together"},
        {{"clear", form, "3", "--dry-run", "--diff"}, "clear: --dry-run and --diff do not go together"},
        {{"clear", form, "3", "--keep-places", "-o", out}, "clear: unknown option --keep-places"},
        {{"convert", form}, "convert: say --to text or --to binary"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunTool(c.args);
        EXPECT_EQ(run.status, CliUsage) << c.problem;
        EXPECT_EQ(run.err, "tessel-cli: " + c.problem + ".\nTry tessel-cli --help.\n");
        EXPECT_EQ(run.out, "") << c.problem;
    }
    // Some calls name a valid form and output beside the mistake, so this shows that the command
    // line is checked before anything is written.
    EXPECT_FALSE(FileExists(out));
    EXPECT_EQ(ReadAll(form), WorkedExample());
}

TEST_F(Cli, VersionIsTheProjects)
{
    const CliRun run = RunTool({"--version"});
    EXPECT_EQ(run.status, CliOk);
    // TESSEL_VERSION must be a string literal, as it is joined to its neighbours when compiled.
    EXPECT_EQ(run.out, "tessel-cli " TESSEL_VERSION "\n");
}

// A clear by line numbers previews as a clear over paths does: the same
// listing, warnings and diff, and no file touched.
TEST_F(Cli, ClearByLinesPreviewsWithoutWriting)
{
    // B is aligned and sits in P. Once P is cleared, B belongs to F and aligns to that instead,
    // which is what the warning at its Align line tells.
    const std::string text = Form({"object F: TF", "  object P: TPanel", "    object B: TButton", "      Align = alTop",
                                   "    end", "  end", "end"});
    const std::string name = dir.Write("panel.dfm", text);
    const CliRun dryRun = RunTool({"clear", name, "2", "--dry-run"});
    EXPECT_EQ(dryRun.status, CliOk);
    EXPECT_EQ(dryRun.out, name + ":2: P : TPanel\n");
    // Two forms were looked at: this one and the form.dfm that the fixture wrote into the same
    // folder. The last note says "would change", as nothing is saved.
    EXPECT_EQ(dryRun.err, LookedIn(2) + name + ":4: warning: B is aligned (alTop); its size and place now follow F\n" + name
                              + ": note: no unit beside it; only the form would change\n");

    const CliRun diff = RunTool({"clear", name, "2", "--diff"});
    EXPECT_EQ(diff.status, CliOk);
    // Naming P by its line or by its name must give the very same diff.
    EXPECT_EQ(diff.out, RunTool({"clear", name, "--name", "P", "--diff"}).out);
    EXPECT_NE(diff.out.find("\n-  object P: TPanel\r\n"), std::string::npos) << diff.out;
    // After both previews the form is as it was, and no backup exists either, since a backup is
    // made only for a save.
    EXPECT_EQ(ReadAll(name), text);
    EXPECT_FALSE(FileExists(BackupName(name)));

    // An unnamed object is named by its class and line.
    const std::string unnamed = dir.Write("unnamed.dfm", Form({"object F: TF", "  object TPanel", "  end", "end"}));
    EXPECT_EQ(RunTool({"clear", unnamed, "2", "--dry-run"}).out, unnamed + ":2: the TPanel at line 2 : TPanel\n");
}

TEST_F(Cli, ClearKeepsPlacesAndWarnsInTheFormEditorsJumpTo)
{
    const std::string text = Form({"object F: TF", "  object P: TPanel", "    Left = 100", "    Top = 7",
                                   "    object B: TButton", "      Left = 8", "      Top = 1", "    end", "  end",
                                   "  object L: TLabel", "    FocusControl = P", "  end", "end"});
    const std::string name = dir.Write("panel.dfm", text);
    const CliRun run = RunTool({"clear", name, "2", "--keep-place", "-o", name});
    // A warning does not make the call fail: the form is saved and the status is CliOk.
    EXPECT_EQ(run.status, CliOk);
    EXPECT_EQ(run.err, LookedIn(2) + name + ":11: warning: L.FocusControl refers to P, which was removed\n" + name
                           + ": note: no unit beside it; only the form was changed\n");
    const std::string saved = ReadAll(name);
    // The new numbers are written at the indent the old ones had.
    EXPECT_NE(saved.find("\r\n      Left = 108\r\n      Top = 8\r\n"), std::string::npos) << saved;
}

// Only the usage lines are looked for, so the text around them can change freely, but a new option
// in one of these lines has to be added here.
TEST_F(Cli, HelpExplainsEveryForm)
{
    const CliRun run = RunTool({"--help"});
    EXPECT_EQ(run.status, CliOk);
    for (const char* form : {"outline FILE", "lines FILE LINE", "clear FILE LINE... [--keep-place] [--drop-references] [--text]",
                             "convert FILE --to text|binary -o OUT"})
        EXPECT_NE(run.out.find(form), std::string::npos) << form;
}

} // namespace
