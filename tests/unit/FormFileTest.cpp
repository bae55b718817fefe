/*
 * Tests how form files are read, refused and left alone, from the first bytes up to files too
 * large for memory. Tests write files into a TempDir of their own and then call the reading
 * functions directly or run the tool through RunTool. What counts is the exit status, the exact or
 * partial error text, and often the bytes on disk afterwards, since a refused command must leave
 * its input untouched. The tests share only the small form Panel and depend on no order, though
 * the memory-limit test has to allow for heap that earlier tests freed.
 */
#include "CliCommands.h"
#include "CliRun.h"
#include "FileDiskTools.h"
#include "FormFile.h"
#include "FormFixtures.h"
#include "OutlineBuilder.h"
#include "SafeSave.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using namespace std::string_literals;

const std::string Panel = Form({"object Form1: TForm1", "  object Panel1: TPanel", "  end", "end"});

TEST(FormFile, ContentThatIsNoTextFormIsRefusedAndLeftAlone)
{
    struct Case {
        const char* name;
        // Held as std::string because many cases contain zero bytes, which a plain C string would
        // end at. The s suffix or an explicit length keeps them.
        std::string bytes;
        LoadFailure failure;
        const char* message;
    };
    // The byte counts in the first two messages follow from the literals. The resource case takes
    // 11 bytes, up to and including 0x30, and adds the 4 of TPF0, so it ends at byte 15. The
    // stream case is 4 + 1 + 6 + 1 + 5 + 1 = 18 bytes. Its literal is split after \x05 because the
    // F of Form1 would otherwise be read as a further hex digit.
    const Case cases[] = {
        // Binary forms are read (BinaryDocumentTest); damaged ones are refused.
        {"damaged binary form as a resource", std::string("\xFF\x0A\x00TFORM1\x00\x30\x10", 11) + "TPF0", LoadFailure::BinaryForm,
         "is a damaged binary form file: the file ends at byte 15, before the form does."},
        {"damaged binary form stream alone", "TPF0\x06TForm1\x05" "Form1\x00"s, LoadFailure::BinaryForm,
         "is a damaged binary form file: the file ends at byte 18, before the form does."},
        {"UTF-16 little-endian", "\xFF\xFEo\0b\0j\0"s, LoadFailure::Utf16Text, "is UTF-16 text;"},
        {"UTF-16 big-endian", "\xFE\xFF\0o\0b\0j"s, LoadFailure::Utf16Text, "is UTF-16 text;"},
        {"UTF-16 little-endian without a byte-order mark", "o\0b\0j\0e\0"s, LoadFailure::Utf16Text, "is UTF-16 text;"},
        {"UTF-16 big-endian without a byte-order mark", "\0o\0b\0j\0e"s, LoadFailure::Utf16Text, "is UTF-16 text;"},
        {"UTF-32 little-endian", "\xFF\xFE\0\0o\0\0\0"s, LoadFailure::Utf32Text, "is UTF-32 text;"},
        {"UTF-32 big-endian", "\0\0\xFE\xFF\0\0\0o"s, LoadFailure::Utf32Text, "is UTF-32 text;"},
        {"UTF-32 little-endian without a byte-order mark", "o\0\0\0b\0\0\0"s, LoadFailure::Utf32Text, "is UTF-32 text;"},
        {"UTF-32 big-endian without a byte-order mark", "\0\0\0o\0\0\0b"s, LoadFailure::Utf32Text, "is UTF-32 text;"},
        {"blanks only", " \r\n\t\r\n", LoadFailure::MissingOrBlank, "File doesn't exist or file empty."},
        {"a byte-order mark only", "\xEF\xBB\xBF\r\n", LoadFailure::MissingOrBlank, "File doesn't exist or file empty."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string name = dir.Write("form.dfm", c.bytes);
        std::string text;
        EXPECT_EQ(ReadFormFile(name, text).failure, c.failure) << c.name;
        EXPECT_EQ(text, "") << c.name;

        // Input and output are the same file, so a refusal that came only after writing had begun
        // would show as changed bytes or as a leftover backup.
        const CliRun run = RunTool({"clear", name, "1", "-o", name});
        EXPECT_EQ(run.status, CliFailed) << c.name;
        EXPECT_TRUE(Contains(run.err, name) && Contains(run.err, c.message)) << c.name << ": " << run.err;
        EXPECT_EQ(ReadAll(name), c.bytes) << c.name;
        EXPECT_FALSE(FileExists(BackupName(name))) << c.name;
    }
}

// A form laid out as a public parser's test has it (which Free Pascal's
// reader takes): the header split over lines, and a header after other text.
// A file named like a form whose first bytes can start none is named as
// such at once, however large: a sparse file of a gigabyte is not read.
TEST(FormFile, FirstBytesThatStartNoFormAreNamedWithoutReadingOn)
{
    TempDir dir;
    const std::string sparse = dir.Path("sparse.dfm");
    std::ofstream(FsPath(sparse)).close();
    // Growing the file fills it with zero bytes, and a zero byte can start no form, so the first
    // bytes settle the matter just as they do for the picture.
    std::filesystem::resize_file(FsPath(sparse), std::uintmax_t(1) << 30);
    const std::string picture = dir.Write("picture.dfm", "\x89PNG\r\n\x1a\n");
    for (const std::string& file : {sparse, picture}) {
        for (const char* command : {"find", "outline"}) {
            const CliRun run = RunTool({command, file});
            EXPECT_EQ(run.status, CliFailed) << command << " " << file;
            EXPECT_TRUE(Contains(run.err, file + " holds no form")) << command << ": " << run.err;
        }
    }
    // Blanks first decide nothing; the keyword after them does.
    EXPECT_FALSE(StartsAsNoForm("\xEF\xBB\xBF \r\n  inh"));
    // Running out of bytes while still in blanks, or partway through a keyword as with "inh"
    // above, must not count as a no, because the next bytes may still complete a form's start.
    EXPECT_FALSE(StartsAsNoForm("   "));
    EXPECT_TRUE(StartsAsNoForm("  Left = 3"));
}

// A form larger than the machine's memory allows is refused before any of
// it is read, with the reason; a sparse file makes one without the disk.
TEST(FormFile, FormLargerThanMemoryAllowsIsRefusedUnread)
{
    const std::uint64_t memory = PhysicalMemoryBytes();
    // Zero means the amount is unknown, so there is no size to test against.
    if (memory == 0)
        GTEST_SKIP() << "the system does not say how much memory it has";
    TempDir dir;
    // Starts as a valid form, so that the refusal can come only from the size and not from the
    // check of the first bytes.
    const std::string huge = dir.Write("huge.dfm", "object F: TF\r\nend\r\n");
    std::error_code sparseRefused;
    // One byte more than a third of physical memory: with 12 GiB that is 4 GiB + 1. The error_code
    // overload reports a file system that can't hold such a file without throwing, and the test is
    // then skipped.
    std::filesystem::resize_file(FsPath(huge), memory / 3 + 1, sparseRefused);
    if (sparseRefused)
        GTEST_SKIP() << "no sparse file of " << memory / 3 + 1 << " bytes here: " << sparseRefused.message();
    const CliRun run = RunTool({"find", huge});
    EXPECT_EQ(run.status, CliFailed);
    EXPECT_TRUE(Contains(run.err, huge + " is too large to load in memory.")) << run.err;
}

TEST(FormFile, LayoutNotTheDesignersIsRefusedByEveryCommand)
{
    TempDir dir;
    const std::string split = dir.Write("split.dfm", Form({"object", "", "", "", "  Form1: TForm1", "  Left = 0",
                                                           "  object Image1: TImage", "  end", "end"}));
    const std::string hidden = dir.Write("hidden.dfm", Form({"object Form1: TForm1",
                                                            "  Font.Name = 'MS Sans Serif' Font.Style = [] object Image1: TImage",
                                                            "    Left = 8", "  end", "end"}));
    const std::string endTooMany = dir.Write("ends.dfm", Form({"object A: TPanel", "end", "end", "end"}));
    const std::string reason = "; Tessel reads forms laid out as the form designer writes them\n";
    const std::string splitSays = split + ":1: the header of an object does not stand on a line of its own" + reason;
    const std::string out = dir.Path("out.dfm");
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"outline", split}, splitSays},
        {{"lines", split, "7"}, splitSays},
        {{"clear", split, "7", "-o", split}, splitSays},
        {{"convert", split, "--to", "binary", "-o", out}, splitSays},
        {{"find", split}, splitSays},
        {{"clear", dir.Path(""), "--class", "TImage"}, splitSays},
        {{"outline", hidden}, hidden + ":5: this end closes no object: every object before it is closed already"},
        {{"clear", endTooMany, "1", "-o", out}, endTooMany + ":3: this end closes no object"},
    };
    const std::string splitBefore = ReadAll(split);
    const std::string hiddenBefore = ReadAll(hidden);
    for (const auto& c : cases) {
        const CliRun run = RunTool(c.args);
        EXPECT_EQ(run.status, CliFailed) << c.args[0];
        EXPECT_TRUE(Contains(run.err, c.said)) << c.args[0] << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.args[0];
    }
    EXPECT_EQ(ReadAll(split), splitBefore);
    EXPECT_EQ(ReadAll(hidden), hiddenBefore);
    EXPECT_FALSE(FileExists(out));
    // The listing also catches what the checks above would miss, such as a backup or temporary
    // file left by one of the refused commands.
    EXPECT_EQ(Entries(dir.Path("")), (std::vector<std::string>{"ends.dfm", "hidden.dfm", "split.dfm"}));
}

TEST(FormFile, NamesThatAreNoReadableFileSayWhy)
{
    TempDir dir;
#ifdef _WIN32
    const std::string device = dir.Path("NUL");  // a device's name, in any folder
#else
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    // A tool that opened it before looking at its kind would hang this test.
    const std::string device = dir.Path("pipe");
    ::mkfifo(device.c_str(), 0644);
#endif
    struct Case {
        const char* name;
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {"missing", dir.Path("missing.dfm"), "File doesn't exist or file empty."},
        {"folder", dir.Path(""), "is a folder."},
        {"named pipe or device", device, "is not a regular file."},
    };
    for (const Case& c : cases) {
        const CliRun run = RunTool({"outline", c.path});
        EXPECT_EQ(run.status, CliFailed) << c.name;
        EXPECT_TRUE(Contains(run.err, c.path) && Contains(run.err, c.message)) << c.name << ": " << run.err;
    }
}

TEST(FormFile, UnreadableFileNamesTheSystemsReason)
{
#ifdef _WIN32
    // Another program holds the file and shares it with nobody.
    TempDir dir;
    const std::string name = dir.Write("locked.dfm", Panel);
    // A share mode of 0 makes every other open fail until the handle is closed. It is closed right
    // after the run, before any check, because the file can't be deleted while it is held this
    // way.
    const HANDLE holder = ::CreateFileW(FsPath(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const CliRun run = RunTool({"outline", name});
    ::CloseHandle(holder);
#else
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TempDir dir;
    const std::string name = dir.Write("locked.dfm", Panel);
    ::chmod(name.c_str(), 0);
    const CliRun run = RunTool({"outline", name});
#endif
    EXPECT_EQ(run.status, CliFailed);
    // The whole error text is compared, and both platforms must give the same reason although one
    // refuses by sharing and the other by permission bits.
    EXPECT_EQ(run.err, "tessel-cli: " + name + " can not be read: Permission denied\n");
}

// The form designer writes a byte-order mark when a name needs Unicode.
TEST(FormFile, ByteOrderMarkIsKeptButHidesNoRoot)
{
    TempDir dir;
    const std::string name = dir.Write("form.dfm", "\xEF\xBB\xBF" + Panel);
    EXPECT_EQ(RunTool({"outline", name}).out, "Form1 : TForm1 : 1\n  Panel1 : TPanel : 2\n");
    EXPECT_EQ(RunTool({"lines", name, "1"}).out, "1\n4\n");

    const CliRun run = RunTool({"clear", name, "1", "-o", name});
    EXPECT_EQ(run.status, CliOk) << run.err;
    // Clearing the root blanks its own lines with as many spaces as they had characters, 20 for
    // the header and 3 for the end. The child and the mark stay as they were.
    EXPECT_EQ(ReadAll(name), "\xEF\xBB\xBF" + Form({"                    ", "  object Panel1: TPanel", "  end", "   "}));
}

// A real allocation failure: the address space of a child process is
// limited below what the form needs.
TEST(FormFile, FormTooLargeForMemoryIsRefusedWithoutAbort)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#elif defined(_WIN32)
    GTEST_SKIP() << "the memory limit is set on a forked child, and Windows has no fork";
#else
    TempDir dir;
    // Each object takes 13 + 5 = 18 bytes, so the text is 16,200,000 bytes, under the 24 MiB of
    // room given below, while it has 1.8 million lines and 900,000 objects to record.
    std::string dense;
    // Its text fits in the limit; its outline and line list do not.
    for (int i = 0; i < 900000; ++i)
        dense += "object A: T\r\nend\r\n";
    const std::string name = dir.Write("dense.dfm", dense);
    // The limit is set in a child so that it can't starve the tests that follow. The child's own
    // test results would be lost, so it reports through its exit status alone.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Read first so that the hard limit is kept; only the soft one is lowered.
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        std::size_t pages = 0;
        // The first number in statm is the total size of the address space in pages, which is what
        // RLIMIT_AS limits.
        std::ifstream("/proc/self/statm") >> pages;
        // Memory that earlier tests freed is reused without new address
        // space; it counts against the room left, or the limit is no limit.
        const rlim_t room = 24 * 1024 * 1024;
        // Capped at room because the subtraction below is unsigned and would wrap round to a huge
        // limit. With 10 MiB freed, the address space may grow by 14 MiB; with 24 MiB or more, by
        // nothing.
        const rlim_t freed = std::min<rlim_t>(::mallinfo2().fordblks, room);
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + room - freed;
        ::setrlimit(RLIMIT_AS, &limit);
        const CliRun run = RunTool({"clear", name, "1", "-o", name});
        // Either message will do, whether the size was refused beforehand or an allocation failed
        // midway. The child then leaves by _exit, so it runs neither the remaining tests nor the
        // exit handlers inherited from the parent.
        const bool refused = run.status == CliFailed
                             && (Contains(run.err, "is too large to load in memory.") || Contains(run.err, "out of memory"));
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An uncaught bad_alloc would abort the child by a signal, which makes WIFEXITED false and
    // fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(ReadAll(name), dense);
#endif
}

} // namespace

namespace {

// A file read a piece at a time gives the outline of its whole text, however
// the pieces cut its lines and line breaks.
TEST(FormFile, OutlineReadInPiecesEqualsTheOutlineOfTheWholeText)
{
    // Mixes CRLF, a lone CR, LF, a doubled CR before LF, an empty line, a line of 150 characters
    // and a last line with no break, so that cuts fall in awkward places.
    const std::string text = "\xEF\xBB\xBF" "object F: TF\r\n  object A: TA\rend\r\n\n  item\n"
                             "  object B: TB\r\n" + std::string(150, 'x') + "\r\n  end\r\r\nend>\nend";
    TempDir dir;
    const std::string name = dir.Write("form.dfm", text);
    MemoryOutline whole;
    const std::size_t wholeCount = BuildOutline(text, whole);
    // Pieces of 1 and 2 bytes cut through the byte-order mark and 3 ends exactly after it. 63, 64
    // and 65 are all shorter than the long line, and 4096 takes the whole text at once.
    for (std::size_t piece : {1, 2, 3, 7, 63, 64, 65, 4096}) {
        MemoryOutline pieces;
        std::size_t count = 0;
        ASSERT_TRUE(OutlineFormFile(name, pieces, count, piece).ok()) << piece;
        EXPECT_EQ(count, wholeCount) << piece;
        EXPECT_EQ(Indented(pieces), Indented(whole)) << piece;
    }
}

} // namespace
