#include "CliCommands.h"
#include "CliRun.h"
#include "FormFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class Cli : public testing::Test {
protected:
    TempDir dir;
    std::string form = dir.Write("form.dfm", WorkedExample());
};

TEST_F(Cli, OutlinePrintsIndentedLabels)
{
    const CliRun run = RunTool({"outline", form});
    EXPECT_EQ(run.status, CliOk);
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
    const CliRun run = RunTool({"clear", form, "5", "3", "-o", form});
    EXPECT_EQ(run.status, CliOk) << run.err;
    EXPECT_EQ(run.out + run.err, form + ": note: no unit beside it; only the form was changed\n");
    EXPECT_EQ(ReadAll(dir.Path("form.dfm.bak.qel")), WorkedExample());
    std::string expected = WorkedExample();
    for (const char* own : {"  object Panel1: TPanel", "    Left = 8", "    object Button1: TButton",
                            "      Caption = 'OK'"}) {
        const std::size_t at = expected.find(own);
        expected.replace(at, std::string(own).size(), std::string(own).size(), ' ');
    }
    // The two "end" lines of Button1 (line 7) and Panel1 (line 8).
    std::size_t at = expected.find("    end\r\n  end\r\n");
    expected.replace(at, 14, "       \r\n     ");
    EXPECT_EQ(ReadAll(form), expected);

    // OUT "-" is standard output.
    const CliRun toStandardOutput = RunTool({"clear", dir.Path("form.dfm.bak.qel"), "5", "3", "-o", "-"});
    EXPECT_EQ(toStandardOutput.status, CliOk);
    EXPECT_EQ(toStandardOutput.out, expected);
    EXPECT_FALSE(FileExists("-"));
}

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;
};

TEST_F(Cli, ErrorsNameTheProblemAndWriteNothing)
{
    const std::string blank = dir.Write("blank.dfm", " \r\n\t\r\n");
    const std::string open = dir.Write("open.dfm", "object A: TA\r\n  Left = 1\r\n");
    const std::string out = dir.Path("out.dfm");
    const ErrorCase cases[] = {
        {"missing file", {"outline", dir.Path("none.dfm")}, CliFailed, "File doesn't exist or file empty."},
        {"blank file", {"lines", blank, "1"}, CliFailed, "File doesn't exist or file empty."},
        {"not a number", {"lines", form, "3x"}, CliFailed, "is not a line number"},
        {"not a header", {"clear", form, "2", "-o", out}, CliFailed, "is not the header of an object"},
        {"no closing end", {"clear", open, "1", "-o", out}, CliFailed, "has no closing end"},
        {"folder as output", {"clear", form, "3", "-o", dir.Path("")}, CliFailed, "not a regular file"},
        {"no -o", {"clear", form, "3"}, CliUsage, "Usage:"},
        {"unknown command", {"trim", form}, CliUsage, "Usage:"},
        {"nothing", {}, CliUsage, "Usage:"},
    };
    for (const ErrorCase& c : cases) {
        const CliRun run = RunTool(c.args);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
    }
    EXPECT_FALSE(FileExists(out));
    EXPECT_EQ(ReadAll(form), WorkedExample());
}

TEST_F(Cli, ClearKeepsPlacesAndWarnsInTheFormEditorsJumpTo)
{
    const std::string text = Form({"object F: TF", "  object P: TPanel", "    Left = 100", "    Top = 7",
                                   "    object B: TButton", "      Left = 8", "      Top = 1", "    end", "  end",
                                   "  object L: TLabel", "    FocusControl = P", "  end", "end"});
    const std::string name = dir.Write("panel.dfm", text);
    const CliRun run = RunTool({"clear", name, "2", "--keep-place", "-o", name});
    EXPECT_EQ(run.status, CliOk);
    EXPECT_EQ(run.err, name + ":11: warning: L.FocusControl refers to P, which was removed\n" + name
                           + ": note: no unit beside it; only the form was changed\n");
    const std::string saved = ReadAll(name);
    EXPECT_NE(saved.find("\r\n      Left = 108\r\n      Top = 8\r\n"), std::string::npos) << saved;
    EXPECT_EQ(RunTool({"clear", name, "2", "--keep-places", "-o", name}).status, CliUsage);
}

TEST_F(Cli, HelpExplainsEveryForm)
{
    const CliRun run = RunTool({"--help"});
    EXPECT_EQ(run.status, CliOk);
    for (const char* form : {"outline FILE", "lines FILE LINE", "clear FILE LINE... [--keep-place] [--drop-references] [--text]",
                             "convert FILE --to text|binary -o OUT"})
        EXPECT_NE(run.out.find(form), std::string::npos) << form;
}

} // namespace
