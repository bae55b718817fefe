/*
 * Checks reading and writing of whole files against real files in a temporary folder that each
 * test makes for itself. Reads are compared byte for byte for whole files, for a head or tail of a
 * given length, and for names that are no regular file. Writes are checked for exact bytes, for
 * leaving a write-protected file as protected as before, and for throwing FileError with a fixed
 * message on failure. The write and attribute tests exist twice, for Windows attributes and for
 * POSIX permission bits, and the platform decides which set is built.
 */
#include "FileDiskTools.h"
#include "FileLimit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace std::string_literals;

namespace {

// One file to write and read back. The name serves both as the file's name in the folder and as
// the label of a failed check.
struct ReadCase {
    const char* name;
    std::size_t size;
};

TEST(FileDiskTools, ReadsWholeFilesOfAnySize)
{
    TempDir dir;
    // The sizes stand at the edges: nothing at all, 4096 bytes, one byte past that, and a size
    // that is no multiple of it. A read that drops a last partial piece or stops after the first
    // one fails here.
    const ReadCase cases[] = {{"empty", 0}, {"one buffer", 4096}, {"one byte more", 4097}, {"large", 3'000'001}};
    for (const ReadCase& c : cases) {
        std::string bytes(c.size, 'x');
        // Every seventh byte gets a value that depends on its position. As 7 and 256 share no
        // factor, the values run through all 256 bytes in the two larger files, NUL, CR and LF
        // among them, so a read that treats the file as text or ends at a NUL shows up.
        for (std::size_t i = 0; i < bytes.size(); i += 7)
            bytes[i] = static_cast<char>(i % 256);
        const std::string name = dir.Write(c.name, bytes);
        // The old content must be replaced, also for the empty file, where a read that only
        // appends would leave "stale" behind.
        std::string text = "stale";
        EXPECT_TRUE(ReadFileToStr(name, text)) << c.name;
        EXPECT_EQ(text, bytes) << c.name;
    }
}

TEST(FileDiskTools, ReadsHeadOrTail)
{
    TempDir dir;
    const std::string name = dir.Write("f", "0123456789");
    std::string text;
    // The number limits how many bytes are read, and the flag chooses the end of the file: false
    // takes the first 4 of the 10 bytes, true the last 4.
    ReadFileToStr(name, text, 4, false);
    EXPECT_EQ(text, "0123");
    ReadFileToStr(name, text, 4, true);
    EXPECT_EQ(text, "6789");
    // A tail longer than the file must not seek to before its start: 40 of 10 bytes gives the 10
    // that are there.
    ReadFileToStr(name, text, 40, true);
    EXPECT_EQ(text, "0123456789");
    // A limit of 0 means no bytes; it does not stand for "no limit".
    ReadFileToStr(name, text, 0, false);
    EXPECT_EQ(text, "");
}

TEST(FileDiskTools, WhatIsNotARegularFileReadsAsNothing)
{
    TempDir dir;
#ifdef _WIN32
    // A device name, in any folder.
    const std::string names[] = {dir.Path("missing"), dir.Path(""), "NUL", dir.Path("NUL")};
#else
    // Opening a pipe for reading waits until somebody opens it for writing. Nobody does here, so a
    // reader that opens the name first and looks at its kind afterwards can hang this test instead
    // of failing it.
    ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);
    // Four kinds of name that hold no form: nothing there, the folder itself, a pipe and a device.
    const std::string names[] = {dir.Path("missing"), dir.Path(""), dir.Path("pipe"), "/dev/null"};
#endif
    for (const std::string& name : names) {
        // A refused read must also empty the text, so that a caller can not take an earlier file's
        // content for this one's.
        std::string text = "stale";
        EXPECT_FALSE(ReadFileToStr(name, text)) << name;
        EXPECT_EQ(text, "") << name;
    }
}

#ifdef _WIN32

// Windows: the attributes that stop a write are lifted for the write, and
// the file keeps them afterwards.
TEST(FileDiskTools, WritesBytesAndKeepsAttributes)
{
    TempDir dir;
    const std::string name = dir.Write("ro.dfm", "old");
    // Two of these bits matter to a plain overwrite on Windows beyond read-only: creating over a
    // hidden or system file is refused unless the caller asks for the same attributes.
    const DWORD guarded = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    SetAttributes(name, guarded);
    // The s suffix keeps the NUL and what follows it; a plain literal turned into a string would
    // end after "a".
    const std::string bytes = "a\0b\r\n\xff"s;
    EXPECT_TRUE(WriteStrToFile(bytes, name));
    EXPECT_EQ(ReadAll(name), bytes);
    // Only the three bits set above are compared, because a write may set others, such as the
    // archive bit.
    EXPECT_EQ(Attributes(name) & guarded, guarded);

    const std::string fresh = dir.Path("new.dfm");
    // Writing an empty text is still a write: the file must come into being with no bytes in it.
    EXPECT_TRUE(WriteStrToFile("", fresh));
    EXPECT_TRUE(FileExists(fresh));
    EXPECT_EQ(ReadAll(fresh), "");
}

// The return value is the attributes from before the call, so a caller can put them back after its
// write.
TEST(FileDiskTools, ResetFileAttrLeavesArchiveOnly)
{
    struct Case {
        const char* name;
        DWORD before;
        DWORD after;  // 0: as before
    };
    const Case cases[] = {
        {"read-only", FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_ARCHIVE},
        {"hidden", FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_ARCHIVE},
        {"system", FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_ARCHIVE},
        {"all three", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_ARCHIVE},
        {"plain, left alone", FILE_ATTRIBUTE_NORMAL, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string name = dir.Write("f", "x");
        SetAttributes(name, c.before);
        // The old attributes are read back from the file, as the system may report others than
        // those that were asked for.
        const DWORD had = Attributes(name);
        EXPECT_EQ(ResetFileAttr(name), static_cast<int>(had)) << c.name;
        // An after of 0 stands for "unchanged", so the plain file is compared with what it had and
        // the guarded ones with the archive bit alone.
        EXPECT_EQ(Attributes(name), c.after != 0 ? c.after : had) << c.name;
    }
    TempDir dir;
    // A missing file and a folder both give NoFileAttr, which a caller has to tell from real
    // attributes before restoring anything.
    EXPECT_EQ(ResetFileAttr(dir.Path("missing")), NoFileAttr);
    EXPECT_EQ(ResetFileAttr(dir.Path("")), NoFileAttr);
}

// A file another program holds without sharing it cannot be written: the
// message is the usual one, and the file keeps its attributes.
TEST(FileDiskTools, FailedWriteThrowsItsMessage)
{
    TempDir dir;
    try {
        WriteStrToFile("x", dir.Path(""));
        FAIL() << "writing to a folder must fail";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "Writing file error!");
    }

    const std::string name = dir.Write("held.dfm", "old");
    SetAttributes(name, FILE_ATTRIBUTE_READONLY);
    // The handle shares reading only, so any open for writing fails while it is held. It is closed
    // before the content is read back below.
    const HANDLE holder = ::CreateFileW(FsPath(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_THROW(WriteStrToFile(std::string(100, 'y'), name), FileError);
    ::CloseHandle(holder);
    EXPECT_EQ(ReadAll(name), "old");
    EXPECT_NE(Attributes(name) & FILE_ATTRIBUTE_READONLY, 0u);
}

#else

// The file starts without a write bit for anyone, yet the write goes through and the mode reads
// 0444 again afterwards.
TEST(FileDiskTools, WritesBytesAndKeepsPermissions)
{
    TempDir dir;
    const std::string name = dir.Write("ro.dfm", "old");
    ::chmod(name.c_str(), 0444);
    const std::string bytes = "a\0b\r\n\xff"s;
    EXPECT_TRUE(WriteStrToFile(bytes, name));
    EXPECT_EQ(ReadAll(name), bytes);
    EXPECT_EQ(Permissions(name), 0444u);

    const std::string fresh = dir.Path("new.dfm");
    EXPECT_TRUE(WriteStrToFile("", fresh));
    EXPECT_TRUE(FileExists(fresh));
    EXPECT_EQ(ReadAll(fresh), "");
}

// The call returns the old mode and gives the owner the write bit: 0440 is returned and the file
// is left at 0640, since 0440 | 0200 = 0640. Group and others gain nothing.
TEST(FileDiskTools, ResetFileAttrReportsOldBits)
{
    TempDir dir;
    const std::string name = dir.Write("f", "x");
    ::chmod(name.c_str(), 0440);
    EXPECT_EQ(ResetFileAttr(name), 0440);
    EXPECT_EQ(Permissions(name), 0640u);
    EXPECT_EQ(ResetFileAttr(dir.Path("missing")), NoFileAttr);
    EXPECT_EQ(ResetFileAttr(dir.Path("")), NoFileAttr);
}

// A write can fail at the start, as with a folder's name, or for lack of room. The second kind
// must still give the file its old mode back.
TEST(FileDiskTools, FailedWriteThrowsItsMessage)
{
    TempDir dir;
    try {
        WriteStrToFile("x", dir.Path(""));
        FAIL() << "writing to a folder must fail";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "Writing file error!");
    }

    const std::string name = dir.Write("full.dfm", "old");
    ::chmod(name.c_str(), 0444);
    {
        // The text of 100 bytes goes over the limit of 8. The inner block ends the limit before
        // the mode is looked at.
        FileSizeLimit full(8);
        EXPECT_THROW(WriteStrToFile(std::string(100, 'y'), name), FileError);
    }
    EXPECT_EQ(Permissions(name), 0444u);
}

#endif

} // namespace
