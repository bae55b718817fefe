// tessel-cli on binary form files: converting them to text and back, and
// clearing objects in them, saved as binary or as text.
#include "BinaryFixtures.h"
#include "CliCommands.h"
#include "CliRun.h"
#include "FormFixtures.h"
#include "SafeSave.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// The form's Left is stored in 16 bits where the form designer uses 8, and
// the resource has a name of its own: a copy must keep both, a conversion
// from text writes the designer's way.
const std::string Button = Obj("TButton", "Button1", Prop("Left", "\x02\x03"));
const std::string Panel = Obj("TPanel", "Panel1", Prop("Left", "\x02\x0A"), Button);
const std::string OddBytes = Resource(Stream(Prop("Left", "\x03\x05\x00"s), Panel), "OLDNAME");
const std::string DesignerBytes = Resource(Stream(Prop("Left", "\x02\x05"), Panel));
const std::string Text = "object Form1: TForm1\r\n"
                         "  Left = 5\r\n"
                         "  object Panel1: TPanel\r\n"
                         "    Left = 10\r\n"
                         "    object Button1: TButton\r\n"
                         "      Left = 3\r\n"
                         "    end\r\n"
                         "  end\r\n"
                         "end\r\n";

class BinaryCli : public testing::Test {
protected:
    TempDir dir;
    std::string binary = dir.Write("binary.dfm", OddBytes);
    std::string text = dir.Write("text.dfm", Text);
    std::string out = dir.Path("out.dfm");
};

TEST_F(BinaryCli, ConvertWritesTheOtherFormatOrCopiesTheSame)
{
    const struct {
        const char* name;
        std::string* from;
        const char* to;
        const std::string& expected;
    } cases[] = {
        {"binary to text", &binary, "text", Text},
        {"binary to binary: the bytes as they are", &binary, "binary", OddBytes},
        {"text to binary: the designer's header and integers", &text, "binary", DesignerBytes},
        {"text to text", &text, "text", Text},
    };
    for (const auto& c : cases) {
        const CliRun run = RunTool({"convert", *c.from, "--to", c.to, "-o", out});
        EXPECT_EQ(run.status, CliOk) << c.name << ": " << run.err;
        EXPECT_EQ(run.out + run.err, "") << c.name;
        EXPECT_EQ(ReadAll(out), c.expected) << c.name;
        const CliRun toStandardOutput = RunTool({"convert", *c.from, "--to", c.to, "-o", "-"});
        EXPECT_EQ(toStandardOutput.out, c.expected) << c.name;
    }
    EXPECT_EQ(ReadAll(BackupName(out)), DesignerBytes);  // what the last convert replaced

    // Into the format it has, in place: nothing to write, and no older
    // backup is put away for the same bytes.
    const CliRun same = RunTool({"convert", binary, "--to", "binary", "-o", binary});
    EXPECT_EQ(same.status, CliOk);
    EXPECT_EQ(same.err, "tessel-cli: " + binary + " is a binary form already; nothing was written.\n");
    EXPECT_FALSE(FileExists(BackupName(binary)));

    // In place: the binary form becomes text, the original its backup.
    EXPECT_EQ(RunTool({"convert", binary, "--to", "text", "-o", binary}).status, CliOk);
    EXPECT_EQ(ReadAll(binary), Text);
    EXPECT_EQ(ReadAll(BackupName(binary)), OddBytes);
}

TEST_F(BinaryCli, ConvertRefusesWhatItCanNotWriteAndWritesNothing)
{
    const std::string cut = dir.Write("cut.dfm", OddBytes.substr(0, 30));
    const std::string twoForms = dir.Write("two.dfm", "object A: TA\r\nend\r\nobject B: TB\r\nend\r\n");
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {"damaged binary form", {"convert", cut, "--to", "text", "-o", out}, CliFailed,
         cut + " is a damaged binary form file: the size at byte 13 in the resource header is not that of the form "
               "after it.\n"},
        {"two forms in one text", {"convert", twoForms, "--to", "binary", "-o", out}, CliFailed,
         "tessel-cli: " + twoForms + " can not be converted to a binary form: line 3: more than one form"},
        {"unknown format", {"convert", text, "--to", "xml", "-o", out}, CliUsage,
         "tessel-cli: convert: --to takes text or binary, not \"xml\".\nTry tessel-cli --help.\n"},
        {"no format", {"convert", text, "-o", out}, CliUsage, "say --to text or --to binary, and -o OUT"},
        {"no format, in place", {"convert", text}, CliUsage, "convert: say --to text or --to binary.\n"},
        {"no file", {"convert", "--to", "text", "-o", out}, CliUsage, "say which form file to convert first"},
        {"a stray word", {"convert", text, "--to", "text", "-o", out, "extra"}, CliUsage, "unexpected \"extra\""},
        {"no value", {"convert", text, "-o", out, "--to"}, CliUsage, "convert: --to needs a value.\n"},
        {"twice", {"convert", text, "-o", out, "-o", out}, CliUsage, "convert: -o is given twice.\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunTool(c.args);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_TRUE(Contains(run.err, c.message)) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
    }
    EXPECT_FALSE(FileExists(out));
}

TEST_F(BinaryCli, ClearSavesABinaryFormAsBinaryUnlessAskedForText)
{
    // Clearing the panel with its place kept: the button moves into the
    // form by the panel's Left and is written anew, the designer's way; the
    // form's own lines did not change, so its Left keeps its 16 bits.
    const std::string Cleared =
        Resource(Stream(Prop("Left", "\x03\x05\x00"s), Obj("TButton", "Button1", Prop("Left", "\x02\x0D"))), "OLDNAME");
    CliRun run = RunTool({"clear", binary, "3", "--keep-place", "-o", binary});
    EXPECT_EQ(run.status, CliOk) << run.err;
    EXPECT_EQ(ReadAll(binary), Cleared);
    EXPECT_EQ(ReadAll(BackupName(binary)), OddBytes);

    run = RunTool({"clear", BackupName(binary), "3", "--text", "-o", out});
    EXPECT_EQ(run.status, CliOk) << run.err;
    EXPECT_TRUE(Contains(ReadAll(out), "object Form1: TForm1\r\n  Left = 5\r\n" + std::string(23, ' ') + "\r\n"));

    // Without the form itself, the panel would stand in its place, under
    // its name: refused, and the file stays as it was.
    const std::string form = dir.Write("root.dfm", OddBytes);
    run = RunTool({"clear", form, "1", "-o", form});
    EXPECT_EQ(run.status, CliFailed);
    EXPECT_EQ(run.err, "tessel-cli: " + form + " can not be saved as a binary form: line 1: the form itself was "
                       "cleared; a binary form is stored under its form's class; save it as text instead.\n");
    EXPECT_EQ(ReadAll(form), OddBytes);
    EXPECT_EQ(RunTool({"clear", form, "1", "--text", "-o", form}).status, CliOk);
    EXPECT_TRUE(Contains(ReadAll(form), "  object Panel1: TPanel\r\n"));
}

} // namespace
