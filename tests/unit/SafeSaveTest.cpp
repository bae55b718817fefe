#include "FileDiskTools.h"
#include "FileLimit.h"
#include "SafeSave.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct BackupCase {
    const char* name;
    const char* fileName;
    const char* backup;
};

// Every name has a backup name of its own: Form1.txt, Form1.DFM and Form1
// must not share one.
TEST(SafeSave, BackupNameFollowsTheWholeName)
{
    const BackupCase cases[] = {
        {"dfm", "/forms/Main.dfm", "/forms/Main.dfm.bak.qel"},
        {"other extension", "/forms/Main.txt", "/forms/Main.txt.bak.qel"},
        {"upper-case extension", "Main.DFM", "Main.DFM.bak.qel"},
        {"a backup's own name", "Main.bak", "Main.bak.bak.qel"},
        {"dot in folder only", "/a.b/Main", "/a.b/Main.bak.qel"},
        {"relative, two dots", "Main.x.dfm", "Main.x.dfm.bak.qel"},
        {"no extension", "Main", "Main.bak.qel"},
    };
    for (const BackupCase& c : cases)
        EXPECT_EQ(BackupName(c.fileName), c.backup) << c.name;
}

TEST(SafeSave, NewFileGetsNoBackup)
{
    TempDir dir;
    SaveWithBackup("new\r\n", dir.Path("a.dfm"));
    EXPECT_EQ(ReadAll(dir.Path("a.dfm")), "new\r\n");
    EXPECT_FALSE(FileExists(dir.Path("a.dfm.bak.qel")));
}

TEST(SafeSave, KeepsOnlyTheMostRecentPreviousVersion)
{
    TempDir dir;
    const std::string name = dir.Write("a.dfm", "first");
    ::chmod(name.c_str(), 0444);
    SaveWithBackup("second", name);
    EXPECT_EQ(Permissions(dir.Path("a.dfm.bak.qel")), 0444u) << "the backup keeps the old file's permissions";
    SaveWithBackup("third", name);
    EXPECT_EQ(ReadAll(name), "third");
    EXPECT_EQ(ReadAll(dir.Path("a.dfm.bak.qel")), "second");
}

TEST(SafeSave, SavedFileIsNoMoreOpenThanThePreviousOne)
{
    struct Case {
        const char* name;
        unsigned before;
        unsigned after;
    };
    const Case cases[] = {
        {"private", 0600, 0600},
        {"read-only becomes writable by its owner", 0444, 0644},
        {"group-writable", 0664, 0664},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string name = dir.Write("a.dfm", "old");
        ::chmod(name.c_str(), c.before);
        SaveWithBackup("new", name);
        EXPECT_EQ(Permissions(name), c.after) << c.name;
        EXPECT_EQ(Permissions(dir.Path("a.dfm.bak.qel")), c.before) << c.name;
    }
}

TEST(SafeSave, BackupThatCannotBeMadeLeavesTheFile)
{
    TempDir dir;
    const std::string name = dir.Write("a.dfm", "precious");
    ASSERT_EQ(::mkdir(dir.Path("a.dfm.bak.qel").c_str(), 0700), 0);
    dir.Write("a.dfm.bak.qel/keep", "x");
    try {
        SaveWithBackup("new", name);
        FAIL() << "a folder in the backup's place must stop the save";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("the file was not changed"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadAll(name), "precious");
}

TEST(SafeSave, FailedWriteMovesTheBackupBack)
{
    TempDir dir;
    const std::string name = dir.Write("a.dfm", "precious");
    dir.Write("a.dfm.bak.qel", "older");
    {
        FileSizeLimit full(4);
        EXPECT_THROW(SaveWithBackup(std::string(64, 'n'), name), FileError);
    }
    EXPECT_EQ(ReadAll(name), "precious");

    FileSizeLimit full(4);
    EXPECT_THROW(SaveWithBackup(std::string(64, 'n'), dir.Path("fresh.dfm")), FileError);
    EXPECT_FALSE(FileExists(dir.Path("fresh.dfm"))) << "no half-written new file is left";
}

TEST(SafeSave, FolderAsTargetIsRefused)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.Path("x.dfm").c_str(), 0700), 0);
    EXPECT_THROW(SaveWithBackup("t", dir.Path("x.dfm")), FileError);
    EXPECT_FALSE(FileExists(dir.Path("x.dfm.bak.qel")));
}

} // namespace
