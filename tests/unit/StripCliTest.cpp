// tessel-cli strip: properties removed with values of every multi-line kind,
// collection items left alone, skip lists, binary forms, previews and wrong
// command lines.
#include "BinaryFixtures.h"
#include "CliCommands.h"
#include "CliRun.h"
#include "FormFixtures.h"
#include "StripPatterns.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace std::string_literals;

// The report test expects line numbers counted in this text (3, 5, 6, 9, 11 and 16), so a line
// added or removed here moves them.
const std::string Before = Form({
    "object Form1: TForm1",
    "  Left = 1",
    "  OldCreateOrder = False",
    "  object Memo1: TMemo",
    "    ExplicitLeft = 3",
    "    Lines.Strings = (",
    "      'a'",
    "      'b')",
    "    Hint = 'one' +",
    "      'two'",
    "    Glyph.Data = {",
    "      0A0B",
    "      0C0D}",
    "    Width = 5",
    "    object Inner: TPanel",
    "      ExplicitTop = 4",
    "    end",
    "  end",
    "  object LV: TListView",
    "    Columns = <",
    "      item",
    "        ExplicitWidth = 3",
    "      end>",
    "    Items.Data = {",
    "      0102}",
    "  end",
    "end",
});

// Inner stays as an empty object. ExplicitWidth stays although *.explicit* fits its name, because
// it belongs to a collection item and not to LV itself; Items.Data stays because no pattern names
// it.
const std::string After = Form({
    "object Form1: TForm1",
    "  Left = 1",
    "  object Memo1: TMemo",
    "    Width = 5",
    "    object Inner: TPanel",
    "    end",
    "  end",
    "  object LV: TListView",
    "    Columns = <",
    "      item",
    "        ExplicitWidth = 3",
    "      end>",
    "    Items.Data = {",
    "      0102}",
    "  end",
    "end",
});

TEST(StripCli, EveryMultiLineKindGoesWholeAndItemsStay)
{
    TempDir dir;
    const std::string form = dir.Write("Form1.dfm", Before);
    // Five patterns give six hits, since *.explicit* takes both ExplicitLeft and ExplicitTop. The
    // left half is matched against the class, not the object's name, and case is ignored. A
    // pattern for Lines or Glyph also takes the dotted Lines.Strings or Glyph.Data.
    const std::vector<std::string> args = {"strip",      dir.Path(""),   "--property", "*.explicit*", "--property",
                                           "TMemo.Lines", "--property",  "tmemo.HINT", "--property",  "*.Glyph",
                                           "--property", "TForm1.OldCreateOrder"};
    // The lambda adds --dry-run to a copy, so the same args can serve for the real run below.
    CliRun run = RunTool([&] { auto a = args; a.push_back("--dry-run"); return a; }());
    EXPECT_EQ(run.status, CliOk) << run.err;
    EXPECT_EQ(ReadAll(form), Before);
    EXPECT_EQ(run.err, "would strip 6 properties in 1 of 1 file\n");

    run = RunTool(args);
    ASSERT_EQ(run.status, CliOk) << run.err;
    EXPECT_EQ(ReadAll(form), After);
    EXPECT_EQ(ReadAll(form + ".bak.qel"), Before);
    EXPECT_EQ(run.out, form + ":3: Form1.OldCreateOrder\n" + form + ":5: Memo1.ExplicitLeft\n" + form
                           + ":6: Memo1.Lines.Strings\n" + form + ":9: Memo1.Hint\n" + form + ":11: Memo1.Glyph.Data\n"
                           + form + ":16: Inner.ExplicitTop\n");
    EXPECT_EQ(run.err, "stripped 6 properties in 1 of 1 file\n");

    // Naming the collection takes it whole; a file with nothing to strip is not touched.
    const std::string other = dir.Write("Other.dfm", Form({"object Form2: TForm2", "end"}));
    // The folder now also holds Form1.dfm.bak.qel, and the count of 2 files shows that a backup is
    // not taken for a form. Columns counts as one property although it spans four lines.
    run = RunTool({"strip", dir.Path(""), "--property", "TListView.Columns"});
    EXPECT_EQ(run.err, "stripped 1 property in 1 of 2 files\n");
    EXPECT_FALSE(Contains(ReadAll(form), "Columns"));
    EXPECT_FALSE(FileExists(other + ".bak.qel"));
}

TEST(StripCli, SkipListsAndLineBreaksKept)
{
    TempDir dir;
    const std::string lf = "object Form1: TForm1\n  PixelsPerInch = 96\n  TextHeight = 13\n  Left = 2\nend\n";
    const std::string form = dir.Write("Form1.dfm", lf);
    // Lines starting with ; or # and empty lines are skipped, blanks around a pattern are dropped,
    // and LF and CR LF may be mixed in one list.
    const std::string list = dir.Write("skip.txt", "; from Delphi 10.4\n# frames\n\n  *.PixelsPerInch  \r\nTFORM1.textheight\n");
    const CliRun diff = RunTool({"strip", form, "--skip-list", list, "--diff"});
    EXPECT_EQ(diff.status, CliOk) << diff.err;
    EXPECT_TRUE(Contains(diff.out, "-  PixelsPerInch = 96\n-  TextHeight = 13\n")) << diff.out;
    // --diff only prints, so the next run still starts from the unstripped form.
    EXPECT_EQ(ReadAll(form), lf);
    // Without keep the save would write CR LF, as the DiffShowsTheLineBreaksTheSaveWrites test
    // expects.
    const CliRun run = RunTool({"strip", form, "--skip-list", list, "--line-breaks", "keep"});
    EXPECT_EQ(run.status, CliOk) << run.err;
    EXPECT_EQ(ReadAll(form), "object Form1: TForm1\n  Left = 2\nend\n");

    std::vector<StripPattern> patterns;
    const SkipListStatus bad = ReadSkipList("*.Left\nTopOnly\n", patterns);
    // Lines count from 1, and the command line below reports the same number after the list's
    // path.
    EXPECT_EQ(bad.line, 2u);
    const std::string badList = dir.Write("bad.txt", "*.Left\nTopOnly\n");
    CliRun wrong = RunTool({"strip", form, "--skip-list", badList});
    EXPECT_EQ(wrong.status, CliUsage);
    EXPECT_TRUE(Contains(wrong.err, badList + ":2: \"TopOnly\" is no Class.Property")) << wrong.err;
    wrong = RunTool({"strip", form, "--skip-list", dir.Path("missing.txt")});
    // A list that can not be read is a failed run, while a list with a bad pattern is wrong usage;
    // scripts can tell the two apart by the exit status.
    EXPECT_EQ(wrong.status, CliFailed);
    EXPECT_TRUE(Contains(wrong.err, "the skip list can not be read")) << wrong.err;
    // In turn: no pattern, no path, a pattern without a class part, and two preview options at
    // once. The rows have 2, 3, 4 and 6 words, so the printed size tells which one failed.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"strip", form}, {"strip", "--property", "*.Left"}, {"strip", form, "--property", "Left"},
             {"strip", form, "--property", "*.Left", "--dry-run", "--diff"}})
        EXPECT_EQ(RunTool(args).status, CliUsage) << args.size();
}

#ifndef _WIN32
// Patch makes of an LF form what the save makes of it, CR LF included.
TEST(StripCli, DiffShowsTheLineBreaksTheSaveWrites)
{
    TempDir dir;
    // Bare LF and no break after the last end: the save changes both, so the diff has to touch
    // every line and not just the removed one.
    const std::string lf = "object Form1: TForm1\n  PixelsPerInch = 96\n  Left = 2\nend";
    const std::string form = dir.Write("Form1.dfm", lf);
    const CliRun diff = RunTool({"strip", form, "--property", "*.PixelsPerInch", "--diff"});
    ASSERT_EQ(diff.status, CliOk) << diff.err;
    const std::string copy = dir.Write("copy", lf);
    // The file to patch is named outright, so the paths in the diff's header do not decide what is
    // changed. The diff was made before the strip below, while form and copy were still equal.
    ASSERT_EQ(std::system(("patch -s " + copy + " " + dir.Write("form.diff", diff.out)).c_str()), 0) << diff.out;
    ASSERT_EQ(RunTool({"strip", form, "--property", "*.PixelsPerInch"}).status, CliOk);
    EXPECT_EQ(ReadAll(form), "object Form1: TForm1\r\n  Left = 2\r\nend\r\n");
    EXPECT_EQ(ReadAll(copy), ReadAll(form));
}
#endif

TEST(StripCli, BinaryFormStaysBinary)
{
    TempDir dir;
    const std::string bytes = Resource(Stream(Prop("Left", "\x02\x05") + Prop("PixelsPerInch", "\x02\x60")));
    const std::string form = dir.Write("Form1.dfm", bytes);
    const CliRun run = RunTool({"strip", form, "--property", "*.PixelsPerInch"});
    ASSERT_EQ(run.status, CliOk) << run.err;
    // The expected bytes come from the same builders with one Prop less, so the comparison covers
    // the wrapping around the properties too.
    EXPECT_EQ(ReadAll(form), Resource(Stream(Prop("Left", "\x02\x05"))));
    EXPECT_EQ(ReadAll(form + ".bak.qel"), bytes);
}

TEST(StripCli, AFormThatCanNotBeReadSureIsLeftAsItWas)
{
    TempDir dir;
    // Neither object is closed by an end. ExplicitLeft would match the pattern, yet the file has
    // to stay byte for byte the same and the run has to fail.
    const std::string open = Form({"object Form1: TForm1", "  object Panel1: TPanel", "    ExplicitLeft = 1"});
    const std::string form = dir.Write("Open.dfm", open);
    const CliRun run = RunTool({"strip", dir.Path(""), "--property", "*.ExplicitLeft"});
    EXPECT_EQ(run.status, CliFailed);
    EXPECT_EQ(ReadAll(form), open);
    EXPECT_TRUE(Contains(run.err, "failed: " + form)) << run.err;
}

// Nothing is touched until every word of the command line and the skip list
// is read; a file that fails says why.
TEST(StripCli, WrongWordsRefuseTheRunAndFailuresSayWhy)
{
    TempDir dir;
    const std::string form = dir.Write("Form1.dfm", Before);
    std::string utf16 = "\xFF\xFE";
    // The s suffix leaves out the literal's closing zero, which a loop over a plain array would
    // visit. std::string(1, c) is needed because c + '\0' would add two numbers instead of joining
    // two bytes. After the FF FE mark each character becomes its own byte followed by zero, which
    // is UTF-16 little endian.
    for (char c : "*.ExplicitLeft\r\n"s)
        utf16 += std::string(1, c) + '\0';
    // Each row adds its options after a form that exists and could be stripped, so an unchanged
    // form proves that the whole run was refused and not just the wrong word. These cases end with
    // CliFailed, not CliUsage.
    const struct {
        const char* name;
        std::vector<std::string> options;
        const char* says;
    } rows[] = {
        {"second pattern after one --property", {"--property", "*.ExplicitLeft", "*.Hint"},
         "strip: *.Hint was read as a path: an option takes one value"},
        {"missing form beside a real one", {"--property", "*.ExplicitLeft", dir.Path("Gone.dfm")}, "no file was changed"},
        {"UTF-16 skip list", {"--skip-list", dir.Write("skip16.txt", utf16)}, "skip16.txt: the skip list is UTF-16 text"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = {"strip", form};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.status, CliFailed) << row.name;
        EXPECT_TRUE(Contains(run.err, row.says)) << row.name << ": " << run.err;
        EXPECT_EQ(ReadAll(form), Before) << row.name;
    }
    // A backup name taken by a folder stops the save, and the reason is told.
    ASSERT_TRUE(std::filesystem::create_directory(FsPath(form + ".bak.qel")));
    // This pattern does match in Before, so only the folder in the backup's place can stop the
    // run. The unchanged form shows that the backup has to succeed before the form is overwritten.
    const CliRun run = RunTool({"strip", form, "--property", "*.ExplicitLeft"});
    EXPECT_EQ(run.status, CliFailed);
    EXPECT_TRUE(Contains(run.err, "can not keep the previous file as")) << run.err;
    EXPECT_TRUE(Contains(run.err, "failed: " + form)) << run.err;
    EXPECT_EQ(ReadAll(form), Before);
}

} // namespace
