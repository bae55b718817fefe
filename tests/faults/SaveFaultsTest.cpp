// Saving when the file system says no. Every fault here happens for real;
// each must end with a message that names the problem, no success, and the
// previous file intact under its own name (or, once saved, under its backup
// name).
#include "CliCommands.h"
#include "FaultMakers.h"
#include "FileDiskTools.h"
#include "FileLimit.h"
#include "SafeSave.h"
#include "ScratchFiles.h"
#include "CliRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Spawn hands this on, so that the child runs with the environment of the test.
extern char** environ;

namespace {

const std::string Original =
    "object Form1: TForm1\r\n"
    "  object Panel1: TPanel\r\n"
    "  end\r\n"
    "end\r\n";
// Original with Panel1 (line 2) cleared.
const std::string Cleared = "object Form1: TForm1\r\n" + std::string(sizeof "  object Panel1: TPanel" - 1, ' ')
                            + "\r\n" + std::string(sizeof "  end" - 1, ' ') + "\r\n" + "end\r\n";

// tessel-cli clear FILE 2 -o OUT
CliRun ClearPanel(const std::string& file, const std::string& out)
{
    // With the same name for file and out the form is saved over itself, which is when a previous
    // file has to be kept as the backup.
    return RunTool({"clear", file, "2", "-o", out});
}

// Looks at the name itself: lstat does not follow links, so a link to a folder is not a folder
// here.
bool IsFolder(const std::string& name)
{
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A failed command: error status, a message naming the file and the
// problem, and nothing that reads like success.
void ExpectFailure(const CliRun& run, const std::string& file, const std::string& problem, const char* name)
{
    EXPECT_EQ(run.status, CliFailed) << name;
    EXPECT_EQ(run.out, "") << name;
    EXPECT_TRUE(Contains(run.err, file)) << name << ": " << run.err;
    EXPECT_TRUE(Contains(run.err, problem)) << name << ": " << run.err;
}

// The lock is on the folder, so no entry in it can be renamed or created. A save over an existing
// file fails at the first step, keeping that file; a new file has nothing to keep, so the failure
// comes from the writing. That is why the two cases expect different messages.
TEST(SaveFaults, LockedFolderStopsTheSave)
{
    struct Case {
        const char* name;
        bool targetExists;
        const char* problem;
    };
    const Case cases[] = {
        {"file over an existing one", true, "can not keep the previous file"},
        {"new file", false, "Writing file error!"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The source stands outside the locked folder, so reading it is not part of the fault.
        const std::string source = dir.Write("source.dfm", Original);
        const std::string folder = dir.Path("forms");
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const std::string target = folder + "/form.dfm";
        if (c.targetExists)
            dir.Write("forms/form.dfm", "previous\r\n");
        // Written in both cases: an older backup has to survive even when there is no target
        // beside it.
        dir.Write("forms/form.dfm.bak.qel", "older\r\n");

        CliRun run;
        {
            // The lock ends with this block, so the checks below, and TempDir's clean-up after
            // them, work on an ordinary folder again.
            Locked lock(folder);
            // GTEST_SKIP returns from the whole test, so a lock that can not be made skips the
            // cases still to come as well.
            if (!lock.failure().empty())
                GTEST_SKIP() << lock.failure();
            run = ClearPanel(source, target);
        }
        ExpectFailure(run, target, c.problem, c.name);
        if (c.targetExists)
            EXPECT_EQ(ReadAll(target), "previous\r\n") << c.name;
        else
            EXPECT_FALSE(FileExists(target)) << c.name;
        EXPECT_EQ(ReadAll(folder + "/form.dfm.bak.qel"), "older\r\n") << c.name;
    }
}

// Here the file is locked and its folder is not, so new entries could still be made beside it.
// Without root, Locked refuses a plain file and the test skips.
TEST(SaveFaults, LockedTargetStaysAsItWas)
{
    TempDir dir;
    const std::string form = dir.Write("form.dfm", Original);
    CliRun run;
    {
        Locked lock(form);
        if (!lock.failure().empty())
            GTEST_SKIP() << lock.failure();
        run = ClearPanel(form, form);
    }
    ExpectFailure(run, form, "can not keep the previous file", "locked target");
    EXPECT_EQ(ReadAll(form), Original);
    // The locked file can not be moved to the backup name, and no copy of it may appear there
    // either.
    EXPECT_FALSE(FileExists(dir.Path("form.dfm.bak.qel")));
}

// The backup name is already taken when the save begins. A file's own mode does not stop a rename
// over it, and a rename replaces a link rather than what the link leads to, so the first two cases
// expect a save. A folder or a locked file under that name has to stop it, with the form
// unchanged.
TEST(SaveFaults, OldBackupInTheWay)
{
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> makeBackup;
        // The loop takes this lock after makeBackup has run, since Locked needs something at the
        // path to lock.
        bool lockBackup;
        bool saves;
    };
    const Case cases[] = {
        {"read-only backup is replaced",
         [](const TempDir& dir) { ::chmod(dir.Write("form.dfm.bak.qel", "older\r\n").c_str(), 0444); }, false, true},
        {"link to a folder is replaced, the folder kept",
         [](const TempDir& dir) {
             ::mkdir(dir.Path("elsewhere").c_str(), 0755);
             // Shows that the folder behind the link was neither emptied nor replaced along with
             // the link.
             dir.Write("elsewhere/keep", "kept");
             ::symlink(dir.Path("elsewhere").c_str(), dir.Path("form.dfm.bak.qel").c_str());
         },
         false, true},
        {"empty folder", [](const TempDir& dir) { ::mkdir(dir.Path("form.dfm.bak.qel").c_str(), 0755); }, false, false},
        {"locked backup", [](const TempDir& dir) { dir.Write("form.dfm.bak.qel", "older\r\n"); }, true, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string form = dir.Write("form.dfm", Original);
        const std::string backup = dir.Path("form.dfm.bak.qel");
        c.makeBackup(dir);
        // Declared after dir, so it is destroyed first: the backup is unlocked before TempDir
        // cleans up. It is optional because only one case locks, and a Locked can be neither
        // copied nor assigned.
        std::optional<Locked> lock;
        if (c.lockBackup) {
            lock.emplace(backup);
            if (!lock->failure().empty()) {
                // Skips this case alone, with a printed line; GTEST_SKIP would report the whole
                // test as skipped although the other cases need no lock.
                std::cout << "[  SKIPPED ] " << c.name << ": " << lock->failure() << "\n";
                continue;
            }
        }
        const CliRun run = ClearPanel(form, form);
        if (c.saves) {
            EXPECT_EQ(run.status, CliOk) << c.name << ": " << run.err;
            EXPECT_EQ(ReadAll(form), Cleared) << c.name;
            EXPECT_EQ(ReadAll(backup), Original) << c.name;
            EXPECT_FALSE(IsFolder(backup)) << c.name;
        } else {
            ExpectFailure(run, form, "can not keep the previous file", c.name);
            EXPECT_EQ(ReadAll(form), Original) << c.name;
            // Only the locked backup has a text to compare; the other failing case has an empty
            // folder there.
            if (c.lockBackup) {
                EXPECT_EQ(ReadAll(backup), "older\r\n") << c.name;
            }
        }
        if (FileExists(dir.Path("elsewhere"))) {
            EXPECT_EQ(ReadAll(dir.Path("elsewhere/keep")), "kept") << c.name;
        }
    }
}

// The form's own text is larger than what the disk has left.
TEST(SaveFaults, FullDiskLeavesTheFileAsItWas)
{
    // Order matters throughout: the disk is mounted first, since a mount hides what its folder
    // held before; then the files are written, while there is room; then FillUp takes the rest.
    // The disk is declared after dir, so it is unmounted before TempDir removes the folder.
    TempDir dir;
    const std::string disk = dir.Path("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    SmallDisk small(disk, 256 * 1024);
    if (!small.failure().empty())
        GTEST_SKIP() << small.failure();

    std::string big = "object Form1: TForm1\r\n  object Panel1: TPanel\r\n  end\r\n";
    for (int i = 0; i < 2000; ++i)
        big += "  Hint" + std::to_string(i) + " = 'some text to take room'\r\n";
    big += "end\r\n";
    const std::string form = disk + "/form.dfm";
    const std::string fresh = disk + "/fresh.dfm";
    dir.Write("disk/form.dfm", big);
    dir.Write("disk/form.dfm.bak.qel", "older\r\n");
    small.FillUp();

    ExpectFailure(ClearPanel(form, form), form, "Writing file error!", "over an existing file");
    EXPECT_EQ(ReadAll(form), big);
    // The older backup has to be there as before too, not replaced by a copy of the form.
    EXPECT_EQ(ReadAll(disk + "/form.dfm.bak.qel"), "older\r\n");

    ExpectFailure(ClearPanel(form, fresh), fresh, "Writing file error!", "new file");
    // The full listing shows that neither a part of fresh.dfm nor a temporary file stays behind;
    // filler is the file FillUp made.
    EXPECT_EQ(Entries(disk), (std::vector<std::string>{"filler", "form.dfm", "form.dfm.bak.qel"}));
}

// The same through a file size limit, which works wherever the tests run.
TEST(SaveFaults, WriteCutShortThroughTheCommandLine)
{
    TempDir dir;
    const std::string form = dir.Write("form.dfm", Original);
    CliRun run;
    {
        // Only the command runs under the limit: the form is written before it begins, and the
        // block ends it before the checks.
        FileSizeLimit full(8);
        run = ClearPanel(form, form);
    }
    ExpectFailure(run, form, "Writing file error!", "file size limit");
    EXPECT_EQ(ReadAll(form), Original);
}

// Found while testing, open: a failed write puts the previous file back but
// has already replaced the older backup with it, so the older backup is
// lost although nothing was saved.
TEST(SaveFaults, FailedWriteKeepsTheOlderBackup)
{
    TempDir dir;
    const std::string form = dir.Write("form.dfm", Original);
    dir.Write("form.dfm.bak.qel", "older\r\n");
    CliRun run;
    {
        FileSizeLimit full(8);
        run = ClearPanel(form, form);
    }
    EXPECT_EQ(run.status, CliFailed);
    EXPECT_EQ(ReadAll(form), Original);
    EXPECT_EQ(ReadAll(dir.Path("form.dfm.bak.qel")), "older\r\n");
    EXPECT_EQ(Entries(dir.Path("")), (std::vector<std::string>{"form.dfm", "form.dfm.bak.qel"}));
}

// What an interrupted save left is named in a warning and kept; a user's
// file that only looks like one is neither named nor touched.
TEST(SaveFaults, LeftoversOfAnInterruptedSaveAreNamedAndKept)
{
    TempDir dir;
    const std::string form = dir.Write("form.dfm", Original);
    // Built with ScratchPrefix, so this name follows the program's own naming if that changes.
    const std::string leftover = dir.Write(ScratchPrefix("form.dfm") + "abc123", "previous\r\n");
    // Written out in full rather than built with ScratchPrefix: it resembles a leftover, yet the
    // message below must not name it.
    const std::string lookAlike = dir.Write(".form.dfm.tessel-save-mynote", "notes\r\n");
    const CliRun run = ClearPanel(form, form);
    EXPECT_EQ(run.status, CliOk) << run.err;
    std::string folder = dir.Path("");
    // The message names the folder without the last character of dir.Path("").
    folder.pop_back();
    // Compares the whole error output, so the order counts: the note on where related forms were
    // looked for, the warning about the leftover, then the note on the unit. A save that succeeds
    // still writes these lines, which is why the status is checked separately. The look-alike's
    // absence is proved by the same comparison.
    EXPECT_EQ(run.err, "tessel-cli: note: the forms that inherit or embed its objects were looked for in " + folder
                           + " (1 form) only, the form's folder: no project file or repository root stands above it "
                             "(name the project with --project DIR).\n"
                           + form + ": warning: an interrupted save of it left \"" + leftover
                           + "\", a copy of its previous or its new text; nothing was removed\n" + form
                           + ": note: no unit beside it; only the form was changed\n");
    EXPECT_EQ(ReadAll(form), Cleared);
    EXPECT_EQ(ReadAll(leftover), "previous\r\n");
    EXPECT_EQ(ReadAll(lookAlike), "notes\r\n");
}

// Every failed save is one line, the file named once, then the reason.
TEST(SaveFaults, FailureIsFramedAsFileThenReason)
{
    TempDir dir;
    const std::string source = dir.Write("source.dfm", Original);
    // The folder "none" is not made, so the target fails before there is anything to write.
    const std::string target = dir.Path("none/out.dfm");
    const CliRun run = ClearPanel(source, target);
    EXPECT_EQ(run.status, CliFailed);
    // Equality rather than Contains, so that a second line, or the file named twice, fails the
    // test.
    EXPECT_EQ(run.err, "tessel-cli: " + target + ": can not be reached (No such file or directory); nothing was written.\n");
}

// The target exists as something other than a regular file, directly or through links. Each kind
// has to be refused with the same words and left as it is, with no backup made. In the last case
// target.dfm leads to hop and hop to nowhere, both relative names that resolve in the folder of
// the link.
TEST(SaveFaults, TargetThatIsNotAFileIsLeftAlone)
{
    struct Case {
        const char* name;
        std::function<void(const TempDir&, const std::string&)> make;
    };
    const Case cases[] = {
        {"folder", [](const TempDir&, const std::string& t) { ::mkdir(t.c_str(), 0755); }},
        {"link to a folder",
         [](const TempDir& dir, const std::string& t) {
             ::mkdir(dir.Path("real").c_str(), 0755);
             ::symlink(dir.Path("real").c_str(), t.c_str());
         }},
        {"dangling link", [](const TempDir& dir, const std::string& t) { ::symlink(dir.Path("nowhere").c_str(), t.c_str()); }},
        {"named pipe", [](const TempDir&, const std::string& t) { ::mkfifo(t.c_str(), 0644); }},
        {"link to a device", [](const TempDir&, const std::string& t) { ::symlink("/dev/null", t.c_str()); }},
        {"chain of links ending nowhere",
         [](const TempDir& dir, const std::string& t) {
             ::symlink("nowhere", dir.Path("hop").c_str());
             ::symlink("hop", t.c_str());
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string source = dir.Write("source.dfm", Original);
        const std::string target = dir.Path("target.dfm");
        c.make(dir, target);
        // Taken with lstat, so for a link it describes the link and not what it leads to. The same
        // inode and mode afterwards show that the entry was neither replaced by a new file nor
        // changed in its permissions.
        struct stat before {};
        ::lstat(target.c_str(), &before);

        ExpectFailure(ClearPanel(source, target), target, "not a regular file", c.name);
        struct stat after {};
        ASSERT_EQ(::lstat(target.c_str(), &after), 0) << c.name;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
        EXPECT_FALSE(FileExists(dir.Path("target.dfm.bak.qel"))) << c.name;
        // TempDir's clean-up makes entries writable through links: not /dev/null.
        if (S_ISLNK(after.st_mode))
            ::unlink(target.c_str());
    }
}

// The output is an ordinary new name here, so the source alone causes the failure. A plain open of
// a pipe for reading waits until a writer comes, so the pipe case also shows that the command
// refuses it without waiting. A dangling link is reported as a missing file, not by its kind.
TEST(SaveFaults, SourceThatIsNotAFileIsRefused)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* problem;
    };
    const Case cases[] = {
        {"folder", [](const std::string& s) { ::mkdir(s.c_str(), 0755); }, "is a folder."},
        {"named pipe without a writer", [](const std::string& s) { ::mkfifo(s.c_str(), 0644); },
         "is not a regular file."},
        {"dangling link", [](const std::string& s) { ::symlink("/nonexistent/tessel", s.c_str()); },
         "File doesn't exist or file empty."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string source = dir.Path("source.dfm");
        c.make(source);
        const std::string target = dir.Path("target.dfm");
        // The message has to name the source, not the target.
        ExpectFailure(ClearPanel(source, target), source, c.problem, c.name);
        EXPECT_FALSE(FileExists(target)) << c.name;
    }
}

// Between reading a form and saving it, the file on disk may go or change.
// The save then keeps whatever is there now as the backup, or refuses.
TEST(SaveFaults, FileChangedBetweenLoadAndSave)
{
    // Calls SaveWithBackup directly, because a whole command reads and saves in one run and leaves
    // no moment to change the file in between.
    struct Case {
        const char* name;
        std::function<void(const TempDir&, const std::string&)> change;
        bool saves;
        const char* backup;  // expected backup content; null for none
    };
    const Case cases[] = {
        {"vanished", [](const TempDir&, const std::string& f) { ::unlink(f.c_str()); }, true, nullptr},
        {"replaced by another file",
         [](const TempDir& dir, const std::string&) { dir.Write("form.dfm", "someone else's\r\n"); }, true,
         "someone else's\r\n"},
        {"replaced by a link to another file, which is saved",
         [](const TempDir& dir, const std::string& f) {
             // Once the form is a link, the save goes to other.dfm, so the backup is expected
             // beside that file and none under the form's own name.
             dir.Write("other.dfm", "other\r\n");
             ::unlink(f.c_str());
             ::symlink(dir.Path("other.dfm").c_str(), f.c_str());
         },
         true, nullptr},
        {"replaced by a folder",
         [](const TempDir& dir, const std::string& f) {
             ::unlink(f.c_str());
             ::mkdir(f.c_str(), 0755);
             // A file inside lets the checks see that the folder and its content were kept.
             dir.Write("form.dfm/inside", "x");
         },
         false, nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string form = dir.Write("form.dfm", Original);
        std::string loaded;
        // Stands for the reading half of a command. The text read is not used further; Cleared is
        // what gets saved, whatever the file holds by then.
        ASSERT_TRUE(ReadFileToStr(form, loaded));
        c.change(dir, form);

        // Only a FileError counts as a refusal; another exception leaves the loop and fails the
        // test.
        bool saved = true;
        try {
            SaveWithBackup(Cleared, form);
        } catch (const FileError& e) {
            saved = false;
            EXPECT_TRUE(Contains(e.what(), form) && Contains(e.what(), "not a regular file")) << c.name << ": " << e.what();
        }
        EXPECT_EQ(saved, c.saves) << c.name;
        const std::string backup = dir.Path("form.dfm.bak.qel");
        if (c.saves)
            EXPECT_EQ(ReadAll(form), Cleared) << c.name;
        else
            EXPECT_EQ(ReadAll(dir.Path("form.dfm/inside")), "x") << c.name;
        if (c.backup)
            EXPECT_EQ(ReadAll(backup), c.backup) << c.name;
        else
            EXPECT_FALSE(FileExists(backup)) << c.name;
        // Only the link case makes other.dfm, so these checks pass over the other cases.
        if (FileExists(dir.Path("other.dfm"))) {
            EXPECT_EQ(ReadAll(dir.Path("other.dfm")), Cleared) << c.name << ": the link is followed";
            EXPECT_EQ(ReadAll(dir.Path("other.dfm.bak.qel")), "other\r\n") << c.name;
        }
    }
}

// Runs the built tessel-cli with Args as its words, no shell in between.
int Spawn(const std::vector<std::string>& args)
{
    // posix_spawn takes pointers to writable characters, so program and copies own the words and
    // have to live until the call is done. The pointers are taken once copies is complete, as
    // growing it later could move the strings.
    std::vector<char*> argv;
    // The test calls this after changing the current folder, so a relative path would be looked up
    // in the temporary folder.
    std::string program = TESSEL_CLI_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    // The list of words has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit status lies between 0 and 255, so -1 can not be mistaken for one: it means the
    // program did not start or did not exit by itself, for example because a signal ended it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Names are bytes: blanks, quotes, a leading dash, a line break, bytes that
// are not UTF-8, and the command line's own words are all just names.
TEST(SaveNames, OddNamesAreTakenAsGiven)
{
    // For "-o" the words are clear -o 2 -o -o: the first and the last are the name, and only the
    // one after the 2 is the option. "--help" likewise has to be read as a file and not answered
    // with help.
    const char* const names[] = {
        "with space.dfm",  "it's \"quoted\".dfm", "-dash.dfm",  "-o",          "--help",
        "line\nbreak.dfm", "\xB1\xA3\xB4\xE6.dfm", "caf\xC3\xA9.dfm", "tab\tand\\.dfm", " lead and trail ",
    };
    for (const char* name : names) {
        // Each name goes both ways, as a string inside this process and as a real argument of the
        // built program.
        for (bool viaExecutable : {false, true}) {
            TempDir dir;
            // Relative names, so that a leading dash is what the command line sees.
            const std::filesystem::path home = std::filesystem::current_path();
            // The current folder belongs to the whole process, so it is changed for one round only
            // and put back at the end of it.
            ASSERT_EQ(::chdir(dir.Path("").c_str()), 0);
            dir.Write(name, Original);
            const int status = viaExecutable ? Spawn({"clear", name, "2", "-o", name}) : ClearPanel(name, name).status;
            EXPECT_EQ(status, CliOk) << '"' << name << '"' << (viaExecutable ? " via tessel-cli" : "");
            // Read back through dir.Path rather than the bare name, so the check shows that the
            // file in the temporary folder was the one saved.
            EXPECT_EQ(ReadAll(dir.Path(name)), Cleared) << name;
            EXPECT_EQ(ReadAll(dir.Path(BackupName(name))), Original) << name;
            // Back before dir goes, so that the process does not stand in a folder being removed
            // and the next round finds a valid current folder.
            std::filesystem::current_path(home);
        }
    }
}

} // namespace
