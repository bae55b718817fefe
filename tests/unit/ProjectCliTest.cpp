// tessel-cli find and clear over folders: a small project of forms in
// nested folders, previewed, diffed and cleared.
#include "BinaryFixtures.h"
#include "CliCommands.h"
#include "FormFixtures.h"
#include "InOrderWorkers.h"
#include "FolderWalk.h"
#include "LineList.h"
#include "QuotedPath.h"
#include "TempDir.h"
#include "UnifiedDiff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// Holds the result of one run. Standard output and standard error stay apart, because the tests
// expect results (matches, diffs) in out, and notes, warnings, counts and the list of failures in
// err.
struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the tool inside the test process by calling RunCli with string streams, so no child process
// is started and both outputs can be compared byte for byte. The default terminal serves the tests
// that don't look at progress output.
CliRun RunTool(std::vector<std::string> args, const CliTerminal& terminal = {})
{
    std::ostringstream out;
    std::ostringstream err;
    // The run has to end before the streams are read below, so its status is kept in a variable
    // first.
    const int status = RunCli(args, out, err, terminal);
    return {status, out.str(), err.str()};
}

// Puts a CR before each LF, so "a\nb" becomes "a\r\nb". The argument must hold bare LFs only: a CR
// LF passed in would come out as CR CR LF.
std::string Crlf(const std::string& lfLines)
{
    std::string lines;
    for (char c : lfLines)
        lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return lines;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The note that says where a form's family was looked for: its own
// folder, as no project file or repository stands above it.
std::string LookedIn(const std::string& folder, std::size_t forms)
{
    // The count is part of the text, so a caller must know how many forms the folder holds, links
    // included where FormsInP counts them. Only a count of 1 gives "form"; 0 would give "forms".
    return "tessel-cli: note: the forms that inherit or embed its objects were looked for in " + folder + " ("
           + std::to_string(forms) + (forms == 1 ? " form" : " forms")
           + ") only, the form's folder: no project file or repository root stands above it (name the project with "
             "--project DIR).\n";
}

// Gives the expected remains of a cleared line: as many spaces as the line had characters, so "
// end" becomes five spaces. The line itself stays, which is why the lines below it keep their
// numbers.
std::string Blank(std::string_view line)
{
    return std::string(line.size(), ' ');
}

const std::string MainForm = Form({
    "object Main: TMain",        // 1
    "  Left = 0",                // 2
    "  object Outer: TPanel",    // 3
    "    Left = 10",             // 4
    "    Top = 20",              // 5
    "    object Inner: TPanel",  // 6: a match inside a match
    "      Left = 11",           // 7: as long with Outer's place added
    "      Top = 12",            // 8
    "      object Ok: TButton",  // 9
    "        Left = 3",          // 10
    "        Top = 4",           // 11
    "      end",                 // 12
    "    end",                   // 13
    "  end",                     // 14
    "  object Caption1: TLabel", // 15
    "    FocusControl = Inner",  // 16
    "  end",                     // 17
    "end",                       // 18
});
// Line breaks of Lazarus on Linux; the class as someone typed it.
const std::string LazarusForm = "object Form2: TForm2\n  object Side: tpanel\n    Left = 5\n  end\nend\n";
const std::string OpenForm = Form({"object F: TF", "  object Broken: TPanel", "    Left = 5"});
// Holds no TPanel, so it counts among the files looked at but not among those changed. The convert
// test also uses it as a form that is text already.
const std::string NoMatchForm = Form({"object Solo: TForm", "  object B: TButton", "  end", "end"});
// A binary form of a panel with a button in it; as text:
//   1 object Bin: TBin / 2 Left = 0 / 3 object Wrap: TPanel / 4 Left = 4 /
//   5 Top = 6 / 6 object Go: TButton / 7 Left = 1 / 8 Top = 2 / 9-11 ends.
std::string BinaryForm(std::string_view wrap)
{
    // The length 2 is given because the value ends in a zero byte, at which a string made from the
    // bare literal would stop. The wrap argument goes in as the content of Bin, so the same
    // function builds both the form with the panel and the form expected once the panel is gone.
    return Resource("TPF0" + Obj("TBin", "Bin", Prop("Left", std::string("\x02\x00", 2)), wrap), "TBIN");
}
// The second byte of each value is the number: Left 1, Top 2. With Wrap's place of 4 and 6 added,
// the button is expected at Left 5, Top 8.
const std::string GoButton = Obj("TButton", "Go", Prop("Left", "\x02\x01") + Prop("Top", "\x02\x02"));
// Must stay below GoButton: constants of one source file are initialized in the order they are
// defined, and this one copies GoButton's bytes into the panel.
const std::string WrappedBinaryForm =
    BinaryForm(Obj("TPanel", "Wrap", Prop("Left", "\x02\x04") + Prop("Top", "\x02\x06"), GoButton));

// P/Main.dfm, P/NoMatch.dfm, P/alias.dfm (a link to Main.dfm),
// P/linked (a link to a folder outside), P/notes.txt, P/sub/Binary.dfm,
// P/sub/Lazarus.LFM, P/sub/deep/Open.dfm; Outside/Far.dfm holds a TPanel.
class Project : public testing::Test {
protected:
    // Builds the tree anew for each test, so a test may clear or add files without touching what
    // another one sees.
    Project()
    {
        // Creates P and P/sub on the way, so this one call makes the three folders the files below
        // go into.
        std::filesystem::create_directories(dir.Path("P/sub/deep"));
        std::filesystem::create_directories(dir.Path("Outside"));
        dir.Write("P/Main.dfm", MainForm);
        dir.Write("P/NoMatch.dfm", NoMatchForm);
        // Has an object header that would match TPanel, but not the name of a form. The counts of
        // 5 files in the tests show that it is not searched.
        dir.Write("P/notes.txt", "object X: TPanel\r\nend\r\n");
        dir.Write("P/sub/Binary.dfm", WrappedBinaryForm);
        dir.Write("P/sub/Lazarus.LFM", LazarusForm);
        dir.Write("P/sub/deep/Open.dfm", OpenForm);
        // Would match --class TPanel, so a walk that followed P/linked would show up as an extra
        // match or as a changed file.
        dir.Write("Outside/Far.dfm", Form({"object Far: TPanel", "end"}));
#ifdef _WIN32
        // Windows makes links only with a privilege (and Wine not at all);
        // without them the project lists the same.
        std::error_code noLinks;
        // The overload with an error code reports a failure there instead of throwing, so the
        // fixture goes on without the link. FormsInP then looks at the disk to see which case it
        // is.
        std::filesystem::create_symlink("Main.dfm", dir.Path("P/alias.dfm"), noLinks);
        std::filesystem::create_directory_symlink("../Outside", dir.Path("P/linked"), noLinks);
#else
        // A relative target is resolved from the folder the link is in, not from the working
        // directory: "Main.dfm" means P/Main.dfm, and "../Outside" in the next call means the
        // folder beside P. A failure throws here, so the tests can count on both links.
        std::filesystem::create_symlink("Main.dfm", dir.Path("P/alias.dfm"));
        std::filesystem::create_directory_symlink("../Outside", dir.Path("P/linked"));
#endif
    }

    // Only puts the project's path in front, so the tests also pass it whole output lines, such as
    // "Main.dfm:3: Outer : TPanel\n", and get the line with its full path.
    std::string P(std::string_view name) const { return dir.Path("P/" + std::string(name)); }
    // The forms in P: the link to Main.dfm among them where links can be made.
    std::size_t FormsInP() const { return std::filesystem::is_symlink(FsPath(P("alias.dfm"))) ? 6 : 5; }

    // Every file of the project as it is now.
    std::map<std::string, std::string> Contents() const
    {
        // Maps full paths to bytes. Comparing two such maps finds changed text and also files that
        // appeared or vanished, such as an unexpected backup.
        std::map<std::string, std::string> contents;
        // Named as the tests name them, with "/" (Windows lists with a backslash).
        const std::filesystem::path top = FsPath(project).parent_path();
        // Starts at the parent of P, so Outside and files written beside the project are covered
        // too. The iterator does not go into linked folders by default, and is_regular_file
        // follows links, so the separate link check is what keeps alias.dfm from being listed as a
        // second Main.dfm.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
            if (entry.is_regular_file() && !entry.is_symlink())
                contents[dir.Path(entry.path().lexically_relative(top).generic_u8string())] =
                    ReadAll(entry.path().u8string());
        return contents;
    }

    // Must be declared before project: members are initialized in the order of declaration, and
    // project's initializer calls dir.Path.
    TempDir dir;
    const std::string project = dir.Path("P");
};

// Runs find with a table of selectors and compares the whole output, so a missing, extra, repeated
// or misplaced line fails. The expected order has sub/Lazarus.LFM before sub/deep/Open.dfm.
TEST_F(Project, FindListsMatchesInPathOrderWithEachFileOnce)
{
    struct Case {
        std::vector<std::string> selectors;
        std::vector<std::string> matches;  // "FILE:LINE: Name : Class" after P/
    };
    // The cases fix how selectors combine. Repeated options of one kind are alternatives, while
    // --class and --name must both match: in the fourth case Ok fits O* but is a TButton, and
    // Inner is a TPanel but fits neither O* nor C*. Case is ignored, as "[a-c]*" finds B and
    // "TPANEL" finds tpanel. No selector at all lists each object.
    const Case cases[] = {
        {{"--class", "TPANEL"},
         {"Main.dfm:3: Outer : TPanel", "Main.dfm:6: Inner : TPanel", "sub/Binary.dfm:3: Wrap : TPanel",
          "sub/Lazarus.LFM:2: Side : tpanel", "sub/deep/Open.dfm:2: Broken : TPanel"}},
        {{"--name", "*er"}, {"Main.dfm:3: Outer : TPanel", "Main.dfm:6: Inner : TPanel"}},
        {{"--name", "[a-c]*", "--class", "tbutton"}, {"NoMatch.dfm:2: B : TButton"}},
        {{"--class", "TLab?l", "--class", "*ANEL", "--name", "O*", "--name", "C*"},
         {"Main.dfm:3: Outer : TPanel", "Main.dfm:15: Caption1 : TLabel"}},
        {{},
         {"Main.dfm:1: Main : TMain", "Main.dfm:3: Outer : TPanel", "Main.dfm:6: Inner : TPanel",
          "Main.dfm:9: Ok : TButton", "Main.dfm:15: Caption1 : TLabel", "NoMatch.dfm:1: Solo : TForm",
          "NoMatch.dfm:2: B : TButton", "sub/Binary.dfm:1: Bin : TBin", "sub/Binary.dfm:3: Wrap : TPanel",
          "sub/Binary.dfm:6: Go : TButton", "sub/Lazarus.LFM:1: Form2 : TForm2", "sub/Lazarus.LFM:2: Side : tpanel",
          "sub/deep/Open.dfm:1: F : TF", "sub/deep/Open.dfm:2: Broken : TPanel"}},
    };
    for (const Case& c : cases) {
        // The file named again, and through a link, is still listed once.
        std::vector<std::string> args{"find", project, P("Main.dfm")};
        // The selectors follow the paths, and the case without any leaves just the two paths.
        args.insert(args.end(), c.selectors.begin(), c.selectors.end());
        const CliRun run = RunTool(args);
        std::string expected;
        for (const std::string& match : c.matches)
            expected += P(match) + "\n";
        // The first match names the failing case, so a case added to the table needs at least one
        // match.
        EXPECT_EQ(run.status, CliOk) << c.matches[0];
        EXPECT_EQ(run.out, expected);
    }
    // The five are Outer, Inner, Wrap, Side and Broken; NoMatch.dfm is the file without one. The
    // total is 5 and not 6 because alias.dfm leads to Main.dfm, which is counted once.
    EXPECT_EQ(RunTool({"find", project, "--class", "TPanel"}).err, "found 5 objects in 4 of 5 files\n");
    // A pattern that matches nothing gives a warning that names it, but is not a failure.
    const CliRun none = RunTool({"find", project, "--class", "TJv*"});
    EXPECT_EQ(none.status, CliOk);
    EXPECT_EQ(none.err, "found 0 objects in 0 of 5 files\ntessel-cli: warning: no object of these files matches --class TJv*\n");
}

TEST_F(Project, DryRunListsWhatWouldGoAndChangesNothing)
{
    // Taken before the run, so the comparison at the end covers the whole temporary folder, new
    // files included.
    const auto before = Contents();
    const CliRun run = RunTool({"clear", project, "--class", "TPanel", "--keep-place", "--dry-run"});
    // The run fails because of Open.dfm alone; the other files are still previewed.
    EXPECT_EQ(run.status, CliFailed);
    // Broken is not listed here although find lists it, since out names only objects that would
    // really be cleared.
    EXPECT_EQ(run.out, P("Main.dfm:3: Outer : TPanel\n") + P("Main.dfm:6: Inner : TPanel\n")
                           + P("sub/Binary.dfm:3: Wrap : TPanel\n") + P("sub/Lazarus.LFM:2: Side : tpanel\n"));
    // The same note is expected for each of the three forms that would change. Open.dfm gets none,
    // as its error stops it first.
    const std::string noUnit = ": note: no unit beside it; only the form would change\n";
    // The folder given holds the family of every form in it.
    EXPECT_EQ(run.err, "tessel-cli: note: the forms that inherit or embed its objects were looked for in " + project
                           + " (" + std::to_string(FormsInP())
                           + " forms), the folder given: no project file or repository root stands above the form.\n"
                           + P("Main.dfm:16: warning: Caption1.FocusControl refers to Inner, which was removed\n")
                           + P("Main.dfm") + noUnit + P("sub/Binary.dfm") + noUnit
                           + P("sub/Lazarus.LFM: warning: saving would also change its line breaks to CR LF\n")
                           + P("sub/Lazarus.LFM") + noUnit
                           + P("sub/deep/Open.dfm:2: error: Clear It: the object has no closing end; nothing was cleared.\n")
                           + "would clear 4 objects in 3 of 5 files; 0 units would be updated\n"
                           + "failed: " + P("sub/deep/Open.dfm\n"));
    // Equal maps also mean that no backup was made.
    EXPECT_EQ(Contents(), before);
}

TEST_F(Project, DiffShowsEveryChangedLineOnceWithItsContext)
{
    const auto before = Contents();
    // Names two files instead of the folder, so the family of each form is looked for in its own
    // folder: P for Main.dfm, P/sub for the Lazarus form. Open.dfm is not among them, which is why
    // this run succeeds.
    const CliRun run =
        RunTool({"clear", P("Main.dfm"), P("sub/Lazarus.LFM"), "--class", "TPanel", "--keep-place", "--diff"});
    EXPECT_EQ(run.status, CliOk) << run.err;
    const std::string main = P("Main.dfm");
    const std::string lazarus = P("sub/Lazarus.LFM");
    // Inner's Left and Top may change twice (Outer's place added, then
    // blanked): one line each in the diff, from the file's text to the end
    // result. Ok's place is its own plus both panels'.
    // Every line of a hunk ends as in the file (Main.dfm: CR LF); the
    // Lazarus form's LF lines all become CR LF, so each line is a change.
    const std::string expected = "--- " + main + "\n+++ " + main + "\n@@ -1,17 +1,17 @@\n"
                                 + Crlf(" object Main: TMain\n"
                                        "   Left = 0\n"
                                        "-  object Outer: TPanel\n-    Left = 10\n-    Top = 20\n"
                                        "-    object Inner: TPanel\n-      Left = 11\n-      Top = 12\n"
                                        "+" + Blank("  object Outer: TPanel") + "\n+" + Blank("    Left = 10") + "\n+"
                                        + Blank("    Top = 20") + "\n+" + Blank("    object Inner: TPanel") + "\n+"
                                        + Blank("      Left = 11") + "\n+" + Blank("      Top = 12") + "\n"
                                        "       object Ok: TButton\n"
                                        "-        Left = 3\n-        Top = 4\n"
                                        "+        Left = 24\n+        Top = 36\n"
                                        "       end\n"
                                        "-    end\n-  end\n"
                                        "+" + Blank("    end") + "\n+" + Blank("  end") + "\n"
                                        "   object Caption1: TLabel\n"
                                        "     FocusControl = Inner\n"
                                        "   end\n")
                                 + "--- " + lazarus + "\n+++ " + lazarus + "\n@@ -1,5 +1,5 @@\n"
                                 "-object Form2: TForm2\n-  object Side: tpanel\n-    Left = 5\n-  end\n-end\n"
                                 + Crlf("+object Form2: TForm2\n+" + Blank("  object Side: tpanel") + "\n+"
                                        + Blank("    Left = 5") + "\n+" + Blank("  end") + "\n+end\n");
    EXPECT_EQ(run.out, expected);
    const std::string noUnit = ": note: no unit beside it; only the form would change\n";
    // The two notes differ in their counts: P holds FormsInP() forms, while P/sub holds 3, namely
    // Binary.dfm, Lazarus.LFM and deep/Open.dfm.
    EXPECT_EQ(run.err, LookedIn(project, FormsInP()) + LookedIn(P("sub"), 3) + main + ":16: warning: Caption1.FocusControl refers to Inner, which was removed\n" + main + noUnit
                           + lazarus + ": warning: saving would also change its line breaks to CR LF\n" + lazarus
                           + noUnit + "would clear 3 objects in 2 of 2 files; 0 units would be updated\n");
    EXPECT_EQ(Contents(), before);
}

TEST(UnifiedDiff, NearChangesShareAHunkAndFarOnesDoNot)
{
    // Twenty lines leave room for two hunks with a line between them that belongs to neither.
    std::string text;
    for (int i = 1; i <= 20; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    LineList lines(text);
    // Lines 2 and 8 are six unchanged lines apart, so their contexts meet;
    // line 16 is seven lines from 8. Line 5 was changed and changed back.
    const std::map<std::size_t, std::string> before{{1, "old 2"}, {4, "line 5"}, {7, "old 8"}, {15, "old 16"}};
    const std::string expected = "--- F\n+++ F\n"
                                 "@@ -1,11 +1,11 @@\n line 1\r\n-old 2\r\n+line 2\r\n line 3\r\n line 4\r\n line 5\r\n"
                                 " line 6\r\n line 7\r\n-old 8\r\n+line 8\r\n line 9\r\n line 10\r\n line 11\r\n"
                                 "@@ -13,7 +13,7 @@\n line 13\r\n line 14\r\n line 15\r\n-old 16\r\n+line 16\r\n"
                                 " line 17\r\n line 18\r\n line 19\r\n";
    EXPECT_EQ(UnifiedDiff("F", lines, before), expected);
    // A change that was taken back leaves nothing to show, so not even the two file header lines
    // are expected.
    EXPECT_EQ(UnifiedDiff("F", lines, {{4, "line 5"}}), "");
}

#ifndef _WIN32
// The diff of every kind of line break, applied by patch to a copy of the
// form, gives the file the clear then saves.
TEST(UnifiedDiff, PatchAppliesItToGiveTheSavedForm)
{
    // The texts carry no breaks; each case adds its own. A case needs exactly as many breaks as
    // there are lines here, since the loop below indexes both with the same i.
    const std::string lines[] = {"object F: TForm", "  object P: TPanel", "    Left = 1", "  end", "end"};
    const struct {
        const char* name;
        std::vector<std::string> breaks;  // after each line
    } cases[] = {
        {"CR LF", {"\r\n", "\r\n", "\r\n", "\r\n", "\r\n"}},
        {"LF", {"\n", "\n", "\n", "\n", "\n"}},
        {"mixed, last line unended", {"\r\n", "\n", "\r\n", "\n", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so no backup or patched copy from the case before is in
        // the way.
        TempDir dir;
        std::string text;
        for (std::size_t i = 0; i < std::size(lines); ++i)
            text += lines[i] + c.breaks[i];
        const std::string form = dir.Write("F.dfm", text);
        // The copy gets the same bytes as the form. It is changed only by patch and the form only
        // by the tool, so equal files at the end show that the diff told the whole change.
        const std::string copy = dir.Write("copy.dfm", text);
        // The diff has to be taken before the form is cleared below, because afterwards there is
        // no TPanel left to find.
        const CliRun diff = RunTool({"clear", form, "--class", "TPanel", "--diff"});
        ASSERT_EQ(diff.status, 0) << diff.err;
        dir.Write("changes.diff", diff.out);
        // Names the file to patch on the command line; the diff's header names the form, not the
        // copy. The test needs a patch program on the path, and any nonzero status ends it here.
        ASSERT_EQ(std::system(("patch -s " + copy + " " + dir.Path("changes.diff")).c_str()), 0) << diff.out;
        ASSERT_EQ(RunTool({"clear", form, "--class", "TPanel"}).status, 0);
        EXPECT_EQ(ReadAll(copy), ReadAll(form));
    }
}
#endif

// Binary forms become text in place with their backups; text forms and a
// damaged binary form are left as they are, the damaged one named.
TEST(ConvertFolders, EveryFormNotYetInTheFormatIsConvertedInPlace)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path("P/sub"));
    const std::string binary = dir.Write("P/sub/Binary.dfm", WrappedBinaryForm);
    const std::string text = dir.Write("P/Text.dfm", NoMatchForm);
    // The binary form without its last three bytes, so the reader meets the end of the file too
    // early.
    const std::string damaged = dir.Write("P/Damaged.dfm", WrappedBinaryForm.substr(0, WrappedBinaryForm.size() - 3));
    const std::string folder = dir.Path("P");

    // The preview must come first, while the binary form is still unconverted. Only that form is
    // announced: Text.dfm is text already, and the damaged one can't be converted.
    const CliRun preview = RunTool({"convert", folder, "--to", "text", "--dry-run"});
    EXPECT_EQ(preview.out, binary + ": would be converted to text\n");
    EXPECT_EQ(ReadAll(binary), WrappedBinaryForm);

    const CliRun run = RunTool({"convert", folder, "--to", "text"});
    // One damaged file makes the whole run fail, yet Binary.dfm is converted all the same.
    EXPECT_EQ(run.status, CliFailed);
    EXPECT_EQ(run.out, binary + ": converted to text\n");
    EXPECT_TRUE(Has(run.err, damaged + " is a damaged binary form file")) << run.err;
    EXPECT_TRUE(Has(run.err, "converted 1 of 3 files\nfailed: " + damaged + "\n")) << run.err;
    EXPECT_EQ(ReadAll(binary + ".bak.qel"), WrappedBinaryForm);
    // The first 16 characters are enough to tell text from binary: "object Bin: TBin" is exactly
    // that long.
    EXPECT_EQ(ReadAll(binary).substr(0, 16), "object Bin: TBin");
    EXPECT_EQ(ReadAll(text), NoMatchForm);
    // A form already in the wanted format is not saved at all, so it gets no backup either.
    EXPECT_FALSE(FileExists(text + ".bak.qel"));
    EXPECT_EQ(ReadAll(damaged), WrappedBinaryForm.substr(0, WrappedBinaryForm.size() - 3));

    // Back to binary: the same bytes as before.
    EXPECT_EQ(RunTool({"convert", binary, "--to", "binary"}).status, CliOk);
    // Text and back loses nothing: the bytes equal the original, although this file was written
    // from the converted text.
    EXPECT_EQ(ReadAll(binary), WrappedBinaryForm);
}

TEST_F(Project, ClearSavesChangedFilesWithBackupsAndLeavesTheRestAlone)
{
    const auto before = Contents();
    const CliRun run = RunTool({"clear", project, "--class", "TPanel", "--keep-place"});
    // As in the dry run, Open.dfm alone makes the run fail, and the three good files are saved
    // regardless.
    EXPECT_EQ(run.status, CliFailed);
    EXPECT_EQ(run.out, P("Main.dfm:3: Outer : TPanel\n") + P("Main.dfm:6: Inner : TPanel\n")
                           + P("sub/Binary.dfm:3: Wrap : TPanel\n") + P("sub/Lazarus.LFM:2: Side : tpanel\n"));
    const std::string summary = "cleared 4 objects in 3 of 5 files; 0 units updated\nfailed: "
                                + P("sub/deep/Open.dfm\n");
    // Guards the subtraction in the next line. With a shorter err the unsigned difference would
    // wrap round and substr would throw instead of the test failing with a message.
    ASSERT_GE(run.err.size(), summary.size());
    // Compares the tail of err, so the count and the list of failures must be the last things
    // printed.
    EXPECT_EQ(run.err.substr(run.err.size() - summary.size()), summary) << run.err;
    // A real clear says "saving changed", where the previews say "saving would also change".
    EXPECT_NE(run.err.find(P("sub/Lazarus.LFM: warning: saving changed its line breaks to CR LF\n")), std::string::npos);

    // Both panels are blank lines now, and Ok carries their places: Left 10 + 11 + 3 = 24, Top 20
    // + 12 + 4 = 36. The FocusControl line is left as it was, since the tool only warns about it.
    EXPECT_EQ(ReadAll(P("Main.dfm")),
              Form({"object Main: TMain", "  Left = 0", Blank("  object Outer: TPanel"), Blank("    Left = 10"),
                    Blank("    Top = 20"), Blank("    object Inner: TPanel"), Blank("      Left = 11"),
                    Blank("      Top = 12"), "      object Ok: TButton", "        Left = 24", "        Top = 36",
                    "      end", Blank("    end"), Blank("  end"), "  object Caption1: TLabel",
                    "    FocusControl = Inner", "  end", "end"}));
    // Form ends its lines with CR LF, so this also checks that the LF breaks of the original were
    // changed.
    EXPECT_EQ(ReadAll(P("sub/Lazarus.LFM")), Form({"object Form2: TForm2", Blank("  object Side: tpanel"),
                                                    Blank("    Left = 5"), Blank("  end"), "end"}));
    // The binary form stays binary, its button moved by the panel's place.
    EXPECT_EQ(ReadAll(P("sub/Binary.dfm")), BinaryForm(Obj("TButton", "Go", Prop("Left", "\x02\x05") + Prop("Top", "\x02\x08"))));
    // Backups beside the changed files only; every other file as it was.
    auto expected = before;
    for (const char* changed : {"Main.dfm", "sub/Binary.dfm", "sub/Lazarus.LFM"}) {
        // Takes the new text from the disk, as it was checked above. The backup on the next line
        // must hold the text from before the run.
        expected[P(changed)] = ReadAll(P(changed));
        expected[P(changed) + ".bak.qel"] = before.at(P(changed));
    }
    EXPECT_EQ(Contents(), expected);

    // Once more: nothing matches now but the file that failed, and no file
    // is saved again (the backups keep the first versions).
    const CliRun again = RunTool({"clear", project, "--class", "TPanel", "--keep-place"});
    EXPECT_EQ(again.out, "");
    EXPECT_NE(again.err.find("cleared 0 objects in 0 of 5 files"), std::string::npos) << again.err;
    EXPECT_EQ(Contents(), expected);
}

// As Lazarus writes a form whose children were ordered: the child-order
// marker right after the class, without a blank, and LF line breaks.
const std::string LazarusOrderedForm =
    "object BackupForm: TBackupForm\n"        // 1
    "  Left = 350\n"                          // 2
    "  Height = 240\n"                        // 3
    "  Top = 200\n"                           // 4
    "  Width = 320\n"                         // 5
    "  Caption = 'Backup'\n"                  // 6
    "  LCLVersion = '2.2.6.0'\n"              // 7
    "  object gbSaveTo: TGroupBox[0]\n"       // 8
    "    Left = 8\n"                          // 9
    "    Height = 105\n"                      // 10
    "    Top = 8\n"                           // 11
    "    Width = 304\n"                       // 12
    "    Caption = 'Save to'\n"               // 13
    "    TabOrder = 0\n"                      // 14
    "    object edPath: TEdit[0]\n"           // 15
    "      Left = 8\n"                        // 16
    "      Height = 23\n"                     // 17
    "      Top = 8\n"                         // 18
    "      Width = 284\n"                     // 19
    "      TabOrder = 0\n"                    // 20
    "    end\n"                               // 21
    "  end\n"                                 // 22
    "  object gbOptions: TGroupBox [1]\n"     // 23: as the designer writes it
    "    Left = 8\n"                          // 24
    "    Top = 120\n"                         // 25
    "    object cbZip: TCheckBox\n"           // 26
    "      Left = 6\n"                        // 27
    "      Top = 4\n"                         // 28
    "    end\n"                               // 29
    "  end\n"                                 // 30
    "end\n";                                  // 31

TEST_F(Project, ChildOrderMarkersAreNoPartOfTheClass)
{
    std::filesystem::create_directories(dir.Path("L"));
    // Goes into a folder of its own beside P, so the runs over L see this one form and the count
    // is "1 of 1 file".
    const std::string form = dir.Write("L/backup.lfm", LazarusOrderedForm);
    const std::string folder = dir.Path("L");
    // Outline gives the name, class and header line of each object, with two more spaces per
    // level. The class is printed without [0] or [1], whether or not a blank stands before the
    // marker.
    EXPECT_EQ(RunTool({"outline", form}).out,
              "BackupForm : TBackupForm : 1\n  gbSaveTo : TGroupBox : 8\n    edPath : TEdit : 15\n"
              "  gbOptions : TGroupBox : 23\n    cbZip : TCheckBox : 26\n");
    // The pattern has no wildcard, so it matches both group boxes only if the marker is not taken
    // as part of the class.
    EXPECT_EQ(RunTool({"find", folder, "--class", "tgroupbox"}).out,
              form + ":8: gbSaveTo : TGroupBox\n" + form + ":23: gbOptions : TGroupBox\n");

    // Converted to binary, the markers become the designer's child positions
    // and come back as it writes them.
    const std::string binary = dir.Path("backup-binary.lfm");
    // Writes to a second file outside L, so the form keeps its LF text and the binary copy is not
    // counted when L is cleared below.
    ASSERT_EQ(RunTool({"convert", form, "--to", "binary", "-o", binary}).status, CliOk);
    // "-o -" sends the text to standard output. The source has "TGroupBox[0]", while the text made
    // from binary has a blank before the marker and CR LF breaks.
    const CliRun asText = RunTool({"convert", binary, "--to", "text", "-o", "-"});
    EXPECT_TRUE(Has(asText.out, "  object gbSaveTo: TGroupBox [0]\r\n    Left = 8\r\n")) << asText.out;
    EXPECT_TRUE(Has(asText.out, "    object edPath: TEdit [0]\r\n")) << asText.out;

    const CliRun cleared = RunTool({"clear", folder, "--class", "TGroupBox", "--keep-place"});
    EXPECT_EQ(cleared.status, CliOk) << cleared.err;
    EXPECT_TRUE(Has(cleared.err, "cleared 2 objects in 1 of 1 file; 0 units updated\n")) << cleared.err;
    const LineList lines(ReadAll(form));
    // The blanked line is as long as the header with its marker, so the marker goes too.
    EXPECT_EQ(lines[7], Blank("  object gbSaveTo: TGroupBox[0]"));
    // A child that stays keeps its header as it was written, with no blank before the marker.
    EXPECT_EQ(lines[14], "    object edPath: TEdit[0]");
    // edPath's Left 8 plus gbSaveTo's 8. In the same way cbZip below gets 6 + 8 = 14.
    EXPECT_EQ(lines[15], "      Left = 16");
    EXPECT_EQ(lines[22], Blank("  object gbOptions: TGroupBox [1]"));
    EXPECT_EQ(lines[26], "      Left = 14");
}

TEST_F(Project, TextSavesAChangedBinaryFormAsText)
{
    // Only Binary.dfm has an object named Wrap, so the unclosed Open.dfm is no obstacle and the
    // run succeeds. Without --keep-place the button keeps its own Left 1 and Top 2 instead of
    // moving to 5 and 8.
    const CliRun run = RunTool({"clear", project, "--name", "Wrap", "--text"});
    EXPECT_EQ(run.status, CliOk) << run.err;
    EXPECT_EQ(ReadAll(P("sub/Binary.dfm")),
              Form({"object Bin: TBin", "  Left = 0", Blank("  object Wrap: TPanel"), Blank("    Left = 4"),
                    Blank("    Top = 6"), "    object Go: TButton", "      Left = 1", "      Top = 2", "    end",
                    Blank("  end"), "end"}));
    // The backup holds the form in its old format, byte for byte, although the file itself is text
    // now.
    EXPECT_EQ(ReadAll(P("sub/Binary.dfm.bak.qel")), WrappedBinaryForm);
}

TEST_F(Project, WrongCommandLinesAreRefusedBeforeAnyWork)
{
    const auto before = Contents();
    // Each case pairs a command line with the sentence expected for it, without the full stop,
    // which the check below adds. Two of the clear commands have neither --dry-run nor --diff, so
    // they would change files if work began before the options were checked.
    const struct {
        std::vector<std::string> args;
        const char* problem;
    } cases[] = {
        {{"clear", project, "--keep-place", "--dry-run"},
         "say which objects to clear: --class or --name, or header lines after one file"},
        {{"clear", P("Main.dfm"), "3", "--class", "TPanel"}, "line numbers and --class or --name do not go together"},
        {{"clear", project, "--class", "TPanel", "-o", P("out.dfm")}, "-o is only for one file with line numbers"},
        {{"clear", project, "--class", "TPanel", "--dry-run", "--diff"}, "--dry-run and --diff do not go together"},
        {{"find", project, "--name"}, "--name needs a value"},
        {{"find", project, "--keep-place"}, "unknown option --keep-place"},
        {{"find", "--class", "TPanel"}, "no file or folder given"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunTool(c.args);
        // Wrong usage has a status of its own, and nothing may reach out, so a script reading the
        // results gets none.
        EXPECT_EQ(run.status, CliUsage) << c.problem;
        EXPECT_EQ(run.out, "") << c.problem;
        EXPECT_NE(run.err.find(std::string(c.problem) + ".\nTry tessel-cli --help.\n"), std::string::npos) << run.err;
    }
    EXPECT_EQ(Contents(), before);
}

TEST_F(Project, PathsThatCanNotBeReadFailWhileTheOthersGoOn)
{
    // FF FE is the byte order mark of little-endian UTF-16, followed by two characters of two
    // bytes each. The length 6 is needed because of the zero bytes among them.
    dir.Write("P/sub/Wide.dfm", std::string("\xFF\xFE" "o\0b\0", 6));
    // The first 40 bytes of a good binary form: enough to be recognized as one, too few for the
    // size it states.
    dir.Write("P/sub/Cut.dfm", WrappedBinaryForm.substr(0, 40));
    // The missing path is named first, to show that the walk goes on to the project after it.
    const CliRun run = RunTool({"find", dir.Path("Gone"), project, "--class", "TButton"});
    EXPECT_EQ(run.status, CliFailed);
    EXPECT_EQ(run.out,
              P("Main.dfm:9: Ok : TButton\n") + P("NoMatch.dfm:2: B : TButton\n") + P("sub/Binary.dfm:6: Go : TButton\n"));
    EXPECT_NE(run.err.find(dir.Path("Gone") + ": no such file or folder\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(P("sub/Wide.dfm") + " is UTF-16 text"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(P("sub/Cut.dfm") + " is a damaged binary form file: the size at byte 10"),
              std::string::npos)
        << run.err;
    // The failures come one to a line, the missing path first and then the files in path order,
    // Cut before Wide, although Wide.dfm was written first.
    EXPECT_NE(run.err.find("\nfailed: " + dir.Path("Gone") + "\nfailed: " + P("sub/Cut.dfm") + "\nfailed: "
                           + P("sub/Wide.dfm") + "\n"),
              std::string::npos);
}

TEST_F(Project, ProgressShowsOnATerminalAndIsGoneBeforeTheCount)
{
    // String streams are no terminal, so the test has to say that err is one. A delay of zero
    // makes progress appear at once instead of only in slow runs.
    CliTerminal terminal;
    terminal.errIsTerminal = true;
    terminal.progressDelay = std::chrono::seconds(0);
    const CliRun run = RunTool({"find", project, "--class", "TLabel"}, terminal);
    EXPECT_EQ(run.status, CliOk);
    // "\r\033[K" moves to the start of the line and erases it, so each new state of the progress
    // replaces the one before.
    const std::size_t progress = run.err.find("\r\033[Ktessel-cli: 1 of 5 files");
    const std::size_t erased = run.err.rfind("\r\033[K");
    EXPECT_NE(progress, std::string::npos) << run.err;
    // The last erase must come after the progress text, or the count would be printed behind what
    // is left of it.
    EXPECT_GT(erased, progress);
    // After the last erase, the first "files" and the last one must be the same, namely the one in
    // the count. A progress line drawn later would add another.
    EXPECT_EQ(run.err.find("files", erased), run.err.rfind("files")) << "drawn again after the last erase";
    const std::string count = "found 1 object in 1 of 5 files\n";
    EXPECT_EQ(run.err.substr(run.err.size() - count.size()), count);
}

#ifndef _WIN32
// A link in the project to a form elsewhere is passed by, saying so; the
// form there and the folder it is in stay as they were. Named as a path
// too, the form is cleared once.
TEST_F(Project, LinksToFormsOutsideThePathsAreSkipped)
{
    // The target is resolved from P/sub, so two steps up lead to the folder that holds both P and
    // Outside.
    std::filesystem::create_symlink("../../Outside/Far.dfm", P("sub/far.dfm"));
    const auto before = Contents();
    const std::string far = dir.Path("Outside/Far.dfm");
    // A real clear, not a preview, so a link that was followed would change Far.dfm or leave a
    // backup beside it. The status is not checked, as Open.dfm fails here too.
    const CliRun run = RunTool({"clear", project, "--class", "TPanel"});
    const std::string skipped =
        P("sub/far.dfm") + ": warning: skipped: a link to " + ResolvedPath(far) + ", outside the paths given\n";
    EXPECT_TRUE(Has(run.err, skipped)) << run.err;
    EXPECT_FALSE(Has(run.out, "far.dfm")) << run.out;
    EXPECT_EQ(ReadAll(far), before.at(far));
    // The folder's list of entries shows that no backup was left in it, which comparing Far.dfm
    // alone would miss.
    EXPECT_EQ(Entries(dir.Path("Outside")), std::vector<std::string>{"Far.dfm"});

    // With Outside named as well, the link leads to a place within the given paths, so the skip
    // warning must go away.
    const CliRun named = RunTool({"find", project, dir.Path("Outside"), "--class", "TPanel"});
    EXPECT_FALSE(Has(named.err, "skipped")) << named.err;
    EXPECT_TRUE(Has(named.out, ":1: Far : TPanel\n")) << named.out;
    // The first and the last place found are equal only if the object is listed once, whichever of
    // its two paths the tool prints.
    EXPECT_EQ(named.out.find("Far : TPanel"), named.out.rfind("Far : TPanel")) << "listed twice: " << named.out;
}

// A link named on the command line is walked like the folder it leads to,
// its files named through it.
TEST_F(Project, NamedLinkToAFolderIsWalked)
{
    std::filesystem::create_directory_symlink("P/sub", dir.Path("sublink"));
    // The link is tried with and without a trailing slash. Both must give paths with a single
    // slash after the link's name.
    for (const std::string& link : {dir.Path("sublink"), dir.Path("sublink/")}) {
        const CliRun run = RunTool({"find", link, "--class", "TPanel"});
        EXPECT_EQ(run.status, CliOk) << run.err;
        const std::string shown = link.back() == '/' ? link : link + "/";
        EXPECT_EQ(run.out, shown + "Binary.dfm:3: Wrap : TPanel\n" + shown + "Lazarus.LFM:2: Side : tpanel\n" + shown
                               + "deep/Open.dfm:2: Broken : TPanel\n");
    }
}

// A name holding a line break reads, printed as it is, like two lines of
// which the second names another file: it is printed quoted, in results,
// warnings and the list of failures alike.
TEST_F(Project, NamesWithControlCharactersArePrintedQuoted)
{
    // The name holds a real line break, which Windows file names can't, so this part is built for
    // other systems only.
    const std::string odd = dir.Write("P/x.dfm\nfake.dfm", MainForm);
    const CliRun run = RunTool({"clear", project, "--class", "TPanel", "--dry-run"});
    // "\\n" here is a backslash and an n, the two characters printed in place of the line break.
    const std::string quoted = "\"" + P("x.dfm\\nfake.dfm") + "\"";
    EXPECT_TRUE(Has(run.out, quoted + ":3: Outer : TPanel\n")) << run.out;
    EXPECT_TRUE(Has(run.err, quoted + ":16: warning: Caption1.FocusControl refers to Inner")) << run.err;
    // A blank at the end of a name named on the command line.
    const std::string trailing = dir.Write("open.dfm ", OpenForm);
    const CliRun named = RunTool({"clear", trailing, "--class", "TPanel", "--dry-run"});
    // The path of the empty name ends in a separator, which the note does not print, so it is
    // taken off.
    std::string folder = dir.Path("");
    folder.pop_back();
    // The 8 forms are the six in P, the link alias.dfm among them, the one with the line break in
    // its name, and Outside/Far.dfm. The file named here is not counted, as its name ends in a
    // blank and not in ".dfm".
    EXPECT_EQ(named.err, LookedIn(folder, 8) + "\"" + trailing + "\":2: error: Clear It: the object has no closing end; nothing was cleared.\n"
                         "would clear 0 objects in 0 of 1 file; 0 units would be updated\nfailed: \"" + trailing
                         + "\"\n");
    // A raw line break before fake.dfm in either stream would mean that some message printed the
    // name unquoted.
    for (const std::string& printed : {run.out, run.err})
        EXPECT_FALSE(Has(printed, "\nfake.dfm")) << printed;
    EXPECT_EQ(ReadAll(odd), MainForm);
}
#endif

TEST(QuotedPath, OnlyNamesThatWouldMisleadAreQuoted)
{
    // Blanks inside a name, backslashes and UTF-8 bytes alone cause no quoting; a control
    // character, a blank at either end or a leading double quote does. Once a name is quoted, its
    // backslashes and quotes are escaped as well. Control characters without a letter of their own
    // become three octal digits: 1B is \033, 7F is \177. An empty name stays empty.
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"src/Form1.dfm", "src/Form1.dfm"},
        {"src/My Form.dfm", "src/My Form.dfm"},
        {"C:\\src\\Form1.dfm", "C:\\src\\Form1.dfm"},
        {"\xE7\xAA\x97.dfm", "\xE7\xAA\x97.dfm"},
        {"x.dfm\nfake.dfm", "\"x.dfm\\nfake.dfm\""},
        {"a\tb\r.dfm", "\"a\\tb\\r.dfm\""},
        {" lead.dfm", "\" lead.dfm\""},
        {"trail.dfm ", "\"trail.dfm \""},
        {"\"quoted\".dfm", "\"\\\"quoted\\\".dfm\""},
        {"esc\x1B[31m\\.dfm", "\"esc\\033[31m\\\\.dfm\""},
        {"del\x7F.dfm", "\"del\\177.dfm\""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuotedPath(c.name), c.shown) << c.shown;
}

TEST(InOrderWorkers, ResultsComeInOrderHoweverTheWorkEnds)
{
    // Filled by the second callback without a lock, so the test relies on results being handed
    // over one at a time.
    std::vector<std::size_t> taken;
    // Earlier items take longest, so later ones are done first.
    RunInOrder<std::size_t>(
        12, 4,
        [](std::size_t i) {
            // Item 0 sleeps 12 ms and item 11 only 1 ms. As i stays below 12, the unsigned
            // difference never reaches zero or wraps.
            std::this_thread::sleep_for(std::chrono::milliseconds(12 - i));
            return i * 10;
        },
        [&](std::size_t i, std::size_t result) {
            // Checks that a result arrives with its own index, not merely that the indexes come in
            // order.
            EXPECT_EQ(result, i * 10);
            taken.push_back(i);
        });
    EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    // Counts the results handed over before the failing item.
    std::size_t before = 0;
    EXPECT_THROW(RunInOrder<int>(
                     8, 3,
                     [](std::size_t i) {
                         // The exception is thrown in the work for item 5 and must come out of
                         // RunInOrder itself, in the caller.
                         if (i == 5)
                             throw std::runtime_error("five");
                         return 0;
                     },
                     [&](std::size_t, int) { ++before; }),
                 std::runtime_error);
    // Items 0 to 4 are handed over before the error. Items 6 and 7 must not be, even if a worker
    // finished them, because they come after the one that failed.
    EXPECT_EQ(before, 5u);
}

} // namespace
