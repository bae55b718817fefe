#include "FileDiskTools.h"
#include "FileLimit.h"
#include "SafeSave.h"
#include "SaveGroup.h"
#include "ScratchFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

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
        {"Windows folder with a dot", "C:\\a.b\\form", "C:\\a.b\\form.bak.qel"},
        {"Windows drive, no folder", "C:Main.dfm", "C:Main.dfm.bak.qel"},
        {"both separators", "C:/a.b\\Main", "C:/a.b\\Main.bak.qel"},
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
#ifndef _WIN32
    ::chmod(name.c_str(), 0444);
#endif
    SaveWithBackup("second", name);
#ifndef _WIN32
    EXPECT_EQ(Permissions(dir.Path("a.dfm.bak.qel")), 0444u) << "the backup keeps the old file's permissions";
#endif
    SaveWithBackup("third", name);
    EXPECT_EQ(ReadAll(name), "third");
    EXPECT_EQ(ReadAll(dir.Path("a.dfm.bak.qel")), "second");
}

#ifndef _WIN32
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
#endif

TEST(SafeSave, BackupThatCannotBeMadeLeavesTheFile)
{
    TempDir dir;
    const std::string name = dir.Write("a.dfm", "precious");
    ASSERT_TRUE(std::filesystem::create_directory(FsPath(dir.Path("a.dfm.bak.qel"))));
    dir.Write("a.dfm.bak.qel/keep", "x");
    try {
        SaveWithBackup("new", name);
        FAIL() << "a folder in the backup's place must stop the save";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("the file was not changed"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadAll(name), "precious");
}

#ifndef _WIN32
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
#endif

TEST(SafeSave, FolderAsTargetIsRefused)
{
    TempDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(FsPath(dir.Path("x.dfm"))));
    EXPECT_THROW(SaveWithBackup("t", dir.Path("x.dfm")), FileError);
    EXPECT_FALSE(FileExists(dir.Path("x.dfm.bak.qel")));
}

// Links (which Windows makes only with a privilege, and Wine not at all) and
// permission bits are Linux's, and so is a limit on file sizes.
#ifndef _WIN32
struct stat StatOf(const std::string& name)
{
    struct stat info {};
    ::lstat(name.c_str(), &info);
    return info;
}

std::string LinkTarget(const std::string& link)
{
    std::error_code error;
    return std::filesystem::read_symlink(link, error).string();
}

// A link is followed, through a chain and relative targets, to the file it
// names; that file is saved and backed up beside itself, the links stay.
TEST(SafeSave, LinkIsFollowedToTheFileItNames)
{
    struct Case {
        const char* name;
        const char* out;  // what is saved, in a folder holding real/form.dfm
        std::vector<std::pair<const char*, const char*>> links;  // link, its target
    };
    const Case cases[] = {
        {"relative link", "out.dfm", {{"out.dfm", "real/form.dfm"}}},
        {"chain across folders, each relative to its own folder",
         "links/out.dfm",
         {{"links/out.dfm", "../hop/second.dfm"}, {"hop/second.dfm", "../real/form.dfm"}}},
        {"link to a link in the same folder", "real/alias.dfm", {{"real/alias.dfm", "form.dfm"}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const char* folder : {"real", "links", "hop"})
            ASSERT_EQ(::mkdir(dir.Path(folder).c_str(), 0755), 0);
        dir.Write("real/form.dfm", "previous");
        for (const auto& [link, target] : c.links)
            ASSERT_EQ(::symlink(target, dir.Path(link).c_str()), 0) << c.name;

        SaveWithBackup("new", dir.Path(c.out));
        EXPECT_EQ(ReadAll(dir.Path("real/form.dfm")), "new") << c.name;
        EXPECT_EQ(ReadAll(dir.Path("real/form.dfm.bak.qel")), "previous") << c.name;
        for (const auto& [link, target] : c.links)
            EXPECT_EQ(LinkTarget(dir.Path(link)), target) << c.name << ": " << link;
        EXPECT_FALSE(FileExists(dir.Path(std::string(c.out) + ".bak.qel")) || std::string(c.out) == "real/form.dfm")
            << c.name;
        EXPECT_EQ(Entries(dir.Path("real")).size(), std::string(c.out) == "real/alias.dfm" ? 3u : 2u) << c.name;
    }
}

// Every earlier version stays: the first save's backup is ~1~, and a
// numbered backup someone removed from the middle is not numbered again.
TEST(SafeSave, NumberedBackupsKeepEveryEarlierVersion)
{
    TempDir dir;
    const std::string name = dir.Write("a.dfm", "first");
    dir.Write("a.dfm.bak.qel", "a simple backup, left alone");
    dir.Write("a.dfm.bak.qel.~x~", "not a number");
    SaveWithBackup("second", name, std::nullopt, nullptr, BackupStyle::Numbered);
    SaveWithBackup("third", name, std::nullopt, nullptr, BackupStyle::Numbered);
    EXPECT_EQ(ReadAll(name), "third");
    EXPECT_EQ(ReadAll(dir.Path("a.dfm.bak.qel.~1~")), "first");
    EXPECT_EQ(ReadAll(dir.Path("a.dfm.bak.qel.~2~")), "second");
    EXPECT_EQ(ReadAll(dir.Path("a.dfm.bak.qel")), "a simple backup, left alone");

    std::filesystem::remove(FsPath(dir.Path("a.dfm.bak.qel.~1~")));
    SaveWithBackup("fourth", name, std::nullopt, nullptr, BackupStyle::Numbered);
    EXPECT_EQ(ReadAll(dir.Path("a.dfm.bak.qel.~3~")), "third");
    EXPECT_EQ(Entries(dir.Path("")), (std::vector<std::string>{"a.dfm", "a.dfm.bak.qel", "a.dfm.bak.qel.~2~",
                                                                "a.dfm.bak.qel.~3~", "a.dfm.bak.qel.~x~"}));
}

// The next number after the highest there is would wrap to 0: refused,
// nothing written.
TEST(SafeSave, NumberedBackupsThatRanOutOfNumbersRefuse)
{
    TempDir dir;
    const std::string name = dir.Write("a.dfm", "first");
    const std::string highest = "a.dfm.bak.qel.~" + std::to_string(std::numeric_limits<unsigned long>::max()) + "~";
    dir.Write(highest, "the last number");
    try {
        SaveWithBackup("second", name, std::nullopt, nullptr, BackupStyle::Numbered);
        ADD_FAILURE() << "saved";
    } catch (const SaveError& e) {
        EXPECT_EQ(e.Failure().kind, SaveFailureKind::BackupNumbersUsedUp);
        EXPECT_NE(std::string(e.what()).find(highest), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadAll(name), "first");
    EXPECT_EQ(Entries(dir.Path("")), (std::vector<std::string>{"a.dfm", highest}));
}

// Another program that writes the file in place while the new text is being
// written (after the check of the file as read) is not overwritten: the
// file is looked at again just before it is replaced. Alone or with others.
std::function<void(SaveStep)> duringSave;

TEST(SafeSave, AFileWrittenDuringTheSaveIsNotOverwritten)
{
    SetSaveStepHook([](SaveStep step) { duringSave(step); });
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "saved with another file" : "saved alone");
        TempDir dir;
        const std::string name = dir.Write("a.pas", "previous");
        const std::string other = dir.Write("b.dfm", "other");
        const std::optional<FileStamp> stamp = StampOf(name);
        bool written = false;
        duringSave = [&](SaveStep step) {
            if (step != SaveStep::TextWritten || written)
                return;
            written = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::ofstream(FsPath(name), std::ios::binary | std::ios::in | std::ios::out) << "theirs, longer";
        };
        try {
            if (together) {
                SaveGroup group;
                SaveWithBackup("new", name, stamp);
                SaveWithBackup("new other", other, StampOf(other));
                group.Commit();
            } else {
                SaveWithBackup("new", name, stamp);
            }
            ADD_FAILURE() << "saved over another program's edit";
        } catch (const FileChangedError& e) {
            EXPECT_EQ(e.Failure().kind, SaveFailureKind::ChangedDuringSave);
        }
        EXPECT_EQ(ReadAll(name), "theirs, longer");
        EXPECT_EQ(ReadAll(other), "other");
        EXPECT_EQ(Entries(dir.Path("")), (std::vector<std::string>{"a.pas", "b.dfm"}));
    }
    SetSaveStepHook(nullptr);
}

// A file with a second name is rewritten in place, so both names see the new
// text; its backup is a copy of its own. A rewrite that fails midway puts
// everything back: text, times, permissions and the older backup.
TEST(SafeSave, HardLinkedFileIsRewrittenInPlace)
{
    struct Case {
        const char* name;
        unsigned mode;
        bool olderBackup;
        bool fails;
    };
    const Case cases[] = {
        {"saved", 0644, false, false},
        {"read-only, saved writable by its owner", 0444, true, false},
        {"write cut short, no older backup", 0644, false, true},
        {"write cut short, older backup kept", 0444, true, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string name = dir.Write("a.dfm", "previous text");
        const std::string other = dir.Path("b.dfm");
        ASSERT_EQ(::link(name.c_str(), other.c_str()), 0);
        ::chmod(name.c_str(), c.mode);
        if (c.olderBackup)
            dir.Write("a.dfm.bak.qel", "older");
        const struct stat before = StatOf(name);
        const std::string text(64, 'n');

        if (c.fails) {
            FileSizeLimit full(20);
            EXPECT_THROW(SaveWithBackup(text, name), FileError) << c.name;
        } else {
            SaveWithBackup(text, name);
        }
        const std::string expected = c.fails ? "previous text" : text;
        EXPECT_EQ(ReadAll(name), expected) << c.name;
        EXPECT_EQ(ReadAll(other), expected) << c.name;
        const struct stat after = StatOf(name);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_nlink, 2u) << c.name;
        EXPECT_EQ(after.st_mode & 0777, c.fails ? c.mode : c.mode | 0200) << c.name;
        const std::string backup = dir.Path("a.dfm.bak.qel");
        if (c.fails) {
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.name;
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.name;
            EXPECT_EQ(FileExists(backup), c.olderBackup) << c.name;
            if (c.olderBackup) {
                EXPECT_EQ(ReadAll(backup), "older") << c.name;
            }
        } else {
            EXPECT_EQ(ReadAll(backup), "previous text") << c.name;
            EXPECT_EQ(StatOf(backup).st_nlink, 1u) << c.name;
            EXPECT_EQ(StatOf(backup).st_mode & 0777, c.mode) << c.name;
        }
        const std::vector<std::string> left = Entries(dir.Path(""));
        EXPECT_EQ(left.size(), FileExists(backup) ? 3u : 2u) << c.name << ": " << left.back();
    }
}

#endif

// The stamp taken when the file was read must still be the file's at the
// save; anything else is another program's change, which is kept.
TEST(SafeSave, ChangedFileIsNotOverwritten)
{
    struct Case {
        const char* name;
        std::function<void(const TempDir&, const std::string&)> change;
        bool saves;
    };
    const Case cases[] = {
        {"unchanged", [](const TempDir&, const std::string&) {}, true},
        {"rewritten in place, same size", [](const TempDir& dir, const std::string&) {
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             dir.Write("a.dfm", "theirs  ");
         }, false},
        {"replaced by another file", [](const TempDir& dir, const std::string& f) {
             const std::string other = dir.Write("other", "theirs  ");
             std::filesystem::rename(FsPath(other), FsPath(f));
         }, false},
        {"removed", [](const TempDir&, const std::string& f) { std::filesystem::remove(FsPath(f)); }, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string name = dir.Write("a.dfm", "previous");
        std::string text;
        FileStamp stamp;
        ASSERT_TRUE(ReadWholeFile(name, text, &stamp).ok());
        c.change(dir, name);
        std::optional<std::string> before;
        if (FileExists(name))
            before = ReadAll(name);

        if (c.saves) {
            const FileStamp saved = SaveWithBackup("new", name, stamp);
            EXPECT_EQ(ReadAll(name), "new") << c.name;
            EXPECT_EQ(StampOf(name), saved) << c.name << ": the stamp returned is the saved file's";
            continue;
        }
        try {
            SaveWithBackup("new", name, stamp);
            ADD_FAILURE() << c.name << ": saved over another program's change";
        } catch (const FileChangedError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
        EXPECT_EQ(FileExists(name) ? std::optional<std::string>(ReadAll(name)) : std::nullopt, before) << c.name;
        EXPECT_FALSE(FileExists(dir.Path("a.dfm.bak.qel"))) << c.name;
    }
}

// One thread may take the lock again while it holds it; another thread
// waits for it, as another process does.
TEST(SafeSave, LockIsTakenAgainByItsHolderAndAwaitedByOthers)
{
    for (bool exists : {true, false}) {
        TempDir dir;
        const std::string name = dir.Path("a.dfm");
        if (exists)
            dir.Write("a.dfm", "previous");
        std::atomic<bool> otherHasIt{false};
        std::thread other;
        {
            SaveLock held(name);
            other = std::thread([&] {
                SaveLock lock(name);
                otherHasIt = true;
            });
            SaveLock again(name);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_FALSE(otherHasIt) << (exists ? "existing file" : "new file");
            SaveWithBackup("mine", name);
            EXPECT_FALSE(otherHasIt) << (exists ? "existing file" : "new file") << ": the waiter found the saved file";
        }
        other.join();
        EXPECT_TRUE(otherHasIt);
        EXPECT_EQ(ReadAll(name), "mine");
    }
}

// Names reach the system as UTF-16 on Windows and as bytes on Linux; either
// way the file, its backup and a scratch file left by a killed save are
// found under the names given. What a killed save left is named and kept,
// and a user's file that only looks like one is neither named nor touched.
TEST(SafeSave, NamesInGermanAndChinese)
{
    struct Case {
        const char* folder;
        const char* file;
    };
    const Case cases[] = {
        {"Übersicht", "Formulär.dfm"},
        {"项目", "窗体.dfm"},
        {"Übersicht 项目/Größe", "表单 Straße.dfm"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string folder = dir.Path(c.folder);
        ASSERT_TRUE(std::filesystem::create_directories(FsPath(folder))) << c.folder;
        const std::string name = dir.Write(std::string(c.folder) + "/" + c.file, "previous");
        const std::string leftover = ScratchPrefix(c.file) + "abc123";
        const std::string lookAlike = std::string(".") + c.file + ".tessel-save-mynote";
        dir.Write(std::string(c.folder) + "/" + leftover, "left by a killed save");
        dir.Write(std::string(c.folder) + "/" + lookAlike, "the user's notes");

        SaveNotes notes;
        const FileStamp saved = SaveWithBackup("new", name, std::nullopt, &notes);
        EXPECT_EQ(ReadAll(name), "new") << c.file;
        EXPECT_EQ(ReadAll(name + ".bak.qel"), "previous") << c.file;
        std::vector<std::string> expected{c.file, std::string(c.file) + ".bak.qel", leftover, lookAlike};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Entries(folder), expected) << c.file;
        ASSERT_EQ(notes.leftovers.size(), 1u) << c.file;
        EXPECT_EQ(ReadAll(notes.leftovers[0]), "left by a killed save") << c.file;
        EXPECT_EQ(StampOf(name), saved) << c.file;
        std::string text;
        EXPECT_TRUE(ReadWholeFile(name, text).ok()) << c.file;
        EXPECT_EQ(text, "new") << c.file;
    }
}

// "\" parts folders on Windows and is an ordinary character of a name on
// Linux: the backup lands beside the file either way.
TEST(SafeSave, PathWithBothSeparators)
{
    TempDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(FsPath(dir.Path("sub"))));
    const std::string name = dir.Path("sub") + "\\Form1.dfm";
    SaveWithBackup("first", name);
    SaveWithBackup("second", name);
    EXPECT_EQ(ReadAll(name), "second");
    EXPECT_EQ(ReadAll(name + ".bak.qel"), "first");
#ifdef _WIN32
    EXPECT_EQ(Entries(dir.Path("sub")), (std::vector<std::string>{"Form1.dfm", "Form1.dfm.bak.qel"}));
#else
    EXPECT_EQ(Entries(dir.Path("")), (std::vector<std::string>{"sub", "sub\\Form1.dfm", "sub\\Form1.dfm.bak.qel"}));
#endif
}

// A read-only target is saved, and so is a hidden one. On Windows a
// read-only, hidden or system file is made writable (archive only) before it
// is replaced, or rewritten in place when it has a second name; on Linux
// the saved file is writable by its owner and a hidden file is one whose
// name begins with a dot.
TEST(SafeSave, ReadOnlyAndHiddenTargetsAreSaved)
{
    struct Case {
        const char* name;
        const char* file;
        unsigned long attributes;  // Windows
        unsigned mode;             // Linux
        bool secondName;
    };
#ifdef _WIN32
    constexpr unsigned long ReadOnly = FILE_ATTRIBUTE_READONLY, Hidden = FILE_ATTRIBUTE_HIDDEN,
                            System = FILE_ATTRIBUTE_SYSTEM;
    const char* const hidden = "h.dfm";  // (Wine takes a leading dot for hidden, Windows does not)
#else
    constexpr unsigned long ReadOnly = 0, Hidden = 0, System = 0;
    const char* const hidden = ".h.dfm";
#endif
    const Case cases[] = {
        {"read-only", "a.dfm", ReadOnly, 0444, false},
        {"hidden", hidden, Hidden, 0644, false},
        {"system", "a.dfm", System, 0644, false},
        {"read-only, hidden and system", hidden, ReadOnly | Hidden | System, 0444, false},
        {"read-only with a second name: rewritten in place", "a.dfm", ReadOnly, 0444, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string name = dir.Write(c.file, "previous");
        dir.Write(std::string(c.file) + ".bak.qel", "older");
        if (c.secondName)
            std::filesystem::create_hard_link(FsPath(name), FsPath(dir.Path("other.dfm")));
#ifdef _WIN32
        SetAttributes(name, c.attributes);
        SetAttributes(name + ".bak.qel", FILE_ATTRIBUTE_READONLY);  // an older backup is replaced too
#else
        ::chmod(name.c_str(), c.mode);
#endif
        SaveNotes notes;
        SaveWithBackup("new", name, std::nullopt, &notes);
        EXPECT_EQ(ReadAll(name), "new") << c.name;
        EXPECT_EQ(ReadAll(name + ".bak.qel"), "previous") << c.name;
#ifndef _WIN32
        EXPECT_EQ(notes.madeWritable, c.mode == 0444 ? std::vector<std::string>{name} : std::vector<std::string>{})
            << c.name << ": a read-only file saved writable is said";
#endif
        if (c.secondName) {
            EXPECT_EQ(ReadAll(dir.Path("other.dfm")), "new") << c.name;
        }
        EXPECT_EQ(Entries(dir.Path("")).size(), c.secondName ? 3u : 2u) << c.name;
#ifdef _WIN32
        EXPECT_EQ(Attributes(name) & (ReadOnly | Hidden | System), 0u) << c.name;
#else
        EXPECT_EQ(Permissions(name), c.mode | 0200) << c.name;
#endif
    }
}

// Windows does not take a folder's read-only attribute to stop new files
// (Explorer uses it to mark customised folders), so the save goes on and
// the folder keeps it. On Linux a folder without write permission stops
// the save before anything changes (root may write there all the same).
TEST(SafeSave, TargetInReadOnlyFolder)
{
    TempDir dir;
    const std::string folder = dir.Path("locked");
    ASSERT_TRUE(std::filesystem::create_directory(FsPath(folder)));
    const std::string name = dir.Write("locked/a.dfm", "previous");
#ifdef _WIN32
    SetAttributes(folder, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY);
    const unsigned long before = Attributes(folder);
    SaveWithBackup("new", name);
    EXPECT_EQ(ReadAll(name), "new");
    EXPECT_EQ(ReadAll(name + ".bak.qel"), "previous");
    EXPECT_EQ(Attributes(folder), before);
#else
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes in any folder";
    ::chmod(folder.c_str(), 0555);
    try {
        SaveWithBackup("new", name);
        ADD_FAILURE() << "saved in a read-only folder";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("was not changed"), std::string::npos) << e.what();
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(ReadAll(name), "previous");
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"a.dfm"});
#endif
}

#ifdef _WIN32
// Windows replaces no file that another program holds open without letting
// it be removed (as an editor or a virus scanner may), nor an older backup
// held so: the save fails, and every file stays as it was.
TEST(SafeSave, FileHeldByAnotherProgramStopsTheSave)
{
    struct Case {
        const char* name;
        const char* held;
    };
    const Case cases[] = {
        {"the target", "a.dfm"},
        {"the older backup", "a.dfm.bak.qel"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string name = dir.Write("a.dfm", "previous");
        dir.Write("a.dfm.bak.qel", "older");
        const HANDLE holder = ::CreateFileW(FsPath(dir.Path(c.held)).c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE) << c.name;
        try {
            SaveWithBackup("new", name);
            ADD_FAILURE() << c.name << ": saved over a held file";
        } catch (const FileError& e) {
            const std::string message = e.what();
            EXPECT_TRUE(message.find("nothing was written") != std::string::npos
                        || message.find("the file was not changed") != std::string::npos)
                << c.name << ": " << message;
        }
        ::CloseHandle(holder);
        EXPECT_EQ(ReadAll(name), "previous") << c.name;
        EXPECT_EQ(ReadAll(dir.Path("a.dfm.bak.qel")), "older") << c.name;
        EXPECT_EQ(Entries(dir.Path("")), (std::vector<std::string>{"a.dfm", "a.dfm.bak.qel"})) << c.name;
        // Once let go, the same save goes through.
        SaveWithBackup("new", name);
        EXPECT_EQ(ReadAll(name), "new") << c.name;
    }
}

// "C:Form1.dfm" names a file in the current folder of drive C; a stream
// inside a file and a device are no file to save.
TEST(SafeSave, DrivesStreamsAndDevicesOfWindows)
{
    for (const char* refused : {"a.dfm:stream", "NUL"}) {
        TempDir dir;
        const std::string name = dir.Write("a.dfm", "previous");
        EXPECT_THROW(SaveWithBackup("new", dir.Path(refused)), FileError) << refused;
        EXPECT_EQ(ReadAll(name), "previous") << refused;
        EXPECT_EQ(Entries(dir.Path("")), std::vector<std::string>{"a.dfm"}) << refused;
    }

    TempDir dir;
    const std::string folder = dir.Path("");
    std::wstring previous(MAX_PATH, L'\0');
    previous.resize(::GetCurrentDirectoryW(MAX_PATH, previous.data()));
    ASSERT_TRUE(::SetCurrentDirectoryW(FsPath(folder).c_str()));
    const std::string name = folder.substr(0, 2) + "Form1.dfm";
    SaveWithBackup("first", name);
    SaveWithBackup("second", name);
    ::SetCurrentDirectoryW(previous.c_str());
    EXPECT_EQ(ReadAll(dir.Path("Form1.dfm")), "second");
    EXPECT_EQ(ReadAll(dir.Path("Form1.dfm.bak.qel")), "first");
}
#endif

} // namespace
