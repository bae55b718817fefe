// Several files saved together, killed for real (SIGKILL) at each step of
// the save: once a later read has met what the save left, every file holds
// its previous text or every file its new one, and no version is lost (the
// previous texts are in the backups). What the save left is settled by the
// first read of any of its files, which says what it did.
#include "CliRun.h"
#include "FileDiskTools.h"
#include "FormDocument.h"
#include "FormUnitSave.h"
#include "SafeSave.h"
#include "SaveGroup.h"
#include "SaveJournal.h"
#include "ScratchFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The step of the save at which the child kills itself: the Nth time the
// save reaches any step.
int killAtStep = 0;
int stepsReached = 0;

void KillAtChosenStep(SaveStep)
{
    if (++stepsReached == killAtStep)
        ::raise(SIGKILL);
}

// Runs Save in a child that kills itself at its KillAt-th step (never, for
// 0); true when it was killed.
bool SaveInChildKilledAt(int killAt, const std::function<void()>& save)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        killAtStep = killAt;
        SetSaveStepHook(KillAtChosenStep);
        int status = 0;
        try {
            save();
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "the save failed";
    return WIFSIGNALED(status);
}

// The files of a family in two folders, as a clear of an ancestor writes them.
struct Family {
    TempDir dir;
    std::vector<std::string> files;
    std::vector<std::string> oldTexts;
    std::vector<std::string> newTexts;

    Family()
    {
        for (const char* name : {"Base.dfm", "Base.pas", "Child1.dfm", "other/Child2.dfm"}) {
            if (std::string(name).rfind("other/", 0) == 0)
                std::filesystem::create_directories(dir.Path("other"));
            oldTexts.push_back(std::string("old ") + name + "\r\n");
            newTexts.push_back(std::string("the new ") + name + "\r\n");
            files.push_back(dir.Write(name, oldTexts.back()));
        }
    }
    void Save(BackupStyle style) const
    {
        SaveGroup group;
        for (std::size_t i = 0; i < files.size(); ++i)
            SaveWithBackup(newTexts[i], files[i], StampOf(files[i]), nullptr, style);
        group.Commit();
    }
    std::string BackupOf(std::size_t i, BackupStyle style) const
    {
        return style == BackupStyle::Numbered ? NumberedBackupName(files[i], 1) : BackupName(files[i]);
    }
    // Every file old and no backup, or every file new with the old text its backup.
    void ExpectAllOldOrAllNew(BackupStyle style, const std::string& seen) const
    {
        const bool allNew = ReadAll(files[0]) == newTexts[0];
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(ReadAll(files[i]), allNew ? newTexts[i] : oldTexts[i]) << seen << ": " << files[i];
            if (allNew) {
                EXPECT_EQ(ReadAll(BackupOf(i, style)), oldTexts[i]) << seen << ": " << files[i];
            } else {
                EXPECT_FALSE(FileExists(BackupOf(i, style))) << seen << ": " << files[i];
            }
            EXPECT_FALSE(FileExists(FolderOfFile(i) + "/" + JournalName(Entry(i)))) << seen;
        }
    }
    std::string FolderOfFile(std::size_t i) const { return files[i].substr(0, files[i].rfind('/')); }
    std::string Entry(std::size_t i) const { return files[i].substr(files[i].rfind('/') + 1); }
};

// What reads reported.
struct Reports {
    std::vector<FinishedSave> finished;
    FinishedSaveReporting reporting{[this](const FinishedSave& f) { finished.push_back(f); }};
};

TEST(SaveTogetherFaults, AKillAtAnyStepLeavesEveryFileOldOrEveryFileNew)
{
    for (const BackupStyle style : {BackupStyle::Simple, BackupStyle::Numbered}) {
        const char* styleName = style == BackupStyle::Simple ? "simple backups" : "numbered backups";
        // Lock and text for each of the four files, the journal, four renames.
        constexpr int Steps = 4 * 2 + 1 + 4;
        int newSeen = 0;
        for (int step = 1; step <= Steps + 1; ++step) {
            const std::string seen = std::string(styleName) + ", killed at step " + std::to_string(step);
            Family family;
            const bool killed = SaveInChildKilledAt(step, [&] { family.Save(style); });
            EXPECT_EQ(killed, step <= Steps) << seen;
            Reports reports;
            // The read of any one file settles all of them: here the last.
            std::string text;
            ASSERT_TRUE(ReadWholeFile(family.files.back(), text).ok()) << seen;
            const bool journalWritten = step > 4 * 2 && step <= Steps;
            ASSERT_EQ(reports.finished.size(), journalWritten ? 1u : 0u) << seen;
            if (journalWritten) {
                EXPECT_EQ(reports.finished[0].way, FinishedSave::Way::Finished) << seen;
                EXPECT_EQ(reports.finished[0].files.size(), 4u) << seen;
                EXPECT_EQ(reports.finished[0].metBeside, family.files.back()) << seen;
            }
            family.ExpectAllOldOrAllNew(style, seen);
            newSeen += ReadAll(family.files[0]) == family.newTexts[0];
            // Killed before the journal, the new texts it wrote are named by
            // the next save of each file; after it, nothing of the save is left.
            if (step > 4 * 2) {
                EXPECT_EQ(Entries(family.dir.Path("other")).size(), 2u) << seen;
                EXPECT_EQ(Entries(family.dir.Path("")).size(), 7u) << seen;
            }
            SaveNotes notes;
            SaveWithBackup("later\r\n", family.files[1], std::nullopt, &notes);
            if (step > 3 && step <= 4 * 2) {
                EXPECT_EQ(notes.leftovers.size(), 2u) << seen << ": the unit's new text and its previous file's second name";
            }
        }
        EXPECT_EQ(newSeen, 6) << styleName << ": killed at the journal or a rename, or not killed";
    }
}

TEST(SaveTogetherFaults, ANewTextNoLongerWholeTakesTheSaveBack)
{
    Family family;
    ASSERT_TRUE(SaveInChildKilledAt(4 * 2 + 1 + 2, [&] { family.Save(BackupStyle::Simple); }));
    // Two files have their new texts; the third one's is damaged.
    ASSERT_EQ(ReadAll(family.files[1]), family.newTexts[1]);
    std::string journalText;
    ASSERT_TRUE(ReadFileToStr(family.FolderOfFile(2) + "/" + JournalName(family.Entry(2)), journalText));
    const std::optional<Journal> journal = ParseJournal(journalText);
    ASSERT_TRUE(journal);
    // The journal beside a file other than the first names that file and the first.
    ASSERT_EQ(journal->files.size(), 2u);
    WriteAll(journal->files[0].folder + "/" + journal->files[0].fresh, "torn");

    // Any command that reads one of the files: here the command line's.
    const CliRun read = RunTool({"outline", family.files[2]});
    EXPECT_EQ(read.err.rfind(family.files[2] + ": warning: a save of it with other files was cut short before every "
                             "new text was in place; it was taken back: \"" + family.files[0] + "\", ", 0), 0u)
        << read.err;
    for (std::size_t i = 0; i < family.files.size(); ++i)
        EXPECT_EQ(ReadAll(family.files[i]), family.oldTexts[i]) << family.files[i];
    EXPECT_EQ(Entries(family.dir.Path("other")), (std::vector<std::string>{"Child2.dfm"}));
}

TEST(SaveTogetherFaults, AFormAndItsUnitKilledBetweenTheirRenamesAreFinishedByTheFormsNextOpen)
{
    TempDir dir;
    const std::string oldForm = "object Form1: TForm1\r\n  object Panel1: TPanel\r\n  end\r\nend\r\n";
    const std::string oldUnit = "type\r\n  TForm1 = class(TForm)\r\n    Panel1: TPanel;\r\n  end;\r\n";
    const std::string newUnit = "type\r\n  TForm1 = class(TForm)\r\n  end;\r\n";
    const std::string form = dir.Write("Unit1.dfm", oldForm);
    const std::string unit = dir.Write("Unit1.pas", oldUnit);
    // Unit and form each locked and written, the journal, the unit's rename.
    ASSERT_TRUE(SaveInChildKilledAt(2 + 2 + 1 + 1, [&] {
        FormDocument document;
        if (!document.Load(form).ok())
            throw FileError("not loaded");
        document.Clear({1});
        SaveFormWithUnit(document, {unit, newUnit, *StampOf(unit)});
    }));
    EXPECT_EQ(ReadAll(unit), newUnit);
    EXPECT_EQ(ReadAll(form), oldForm) << "mixed until the next read";

    Reports reports;
    FormDocument reopened;
    ASSERT_TRUE(reopened.Load(form).ok());
    ASSERT_EQ(reports.finished.size(), 1u);
    EXPECT_EQ(reports.finished[0].way, FinishedSave::Way::Finished);
    EXPECT_NE(ReadAll(form), oldForm);
    EXPECT_EQ(reopened.Outline().size(), 1u) << "the form as saved, Panel1 gone";
    EXPECT_EQ(ReadAll(BackupName(form)), oldForm);
    EXPECT_EQ(ReadAll(BackupName(unit)), oldUnit);
    EXPECT_EQ(Entries(dir.Path("")).size(), 4u);
}

// Killed before its journal, a save leaves the previous texts in place and
// its own files beside them; the next save of the pair names the unit's too.
TEST(SaveTogetherFaults, WhatASaveKilledBeforeItsJournalLeftIsNamedByTheNextSave)
{
    TempDir dir;
    const std::string oldForm = "object Form1: TForm1\r\n  object Panel1: TPanel\r\n  end\r\nend\r\n";
    const std::string oldUnit = "type\r\n  TForm1 = class(TForm)\r\n    Panel1: TPanel;\r\n  end;\r\n";
    const std::string form = dir.Write("Unit1.dfm", oldForm);
    const std::string unit = dir.Write("Unit1.pas", oldUnit);
    // The unit locked and written.
    ASSERT_TRUE(SaveInChildKilledAt(2, [&] {
        FormDocument document;
        if (!document.Load(form).ok())
            throw FileError("not loaded");
        document.Clear({1});
        SaveFormWithUnit(document, {unit, "type\r\n", *StampOf(unit)});
    }));
    EXPECT_EQ(ReadAll(form), oldForm);
    EXPECT_EQ(ReadAll(unit), oldUnit);
    const CliRun run = RunTool({"clear", form, "2", "-o", form});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadAll(BackupName(unit)), oldUnit);
    std::size_t named = 0;
    for (std::size_t at = run.err.find("an interrupted save of it left"); at != std::string::npos;
         at = run.err.find("an interrupted save of it left", at + 1))
        named += run.err.compare(run.err.find('"', at) + 1, dir.Path(".Unit1.pas.").size(), dir.Path(".Unit1.pas.")) == 0;
    EXPECT_EQ(named, 2u) << "the unit's new text and its previous file's second name\n" << run.err;
}

// ---- The command line, killed at random moments ----

const std::string BaseForm = "object BaseForm: TBaseForm\r\n  object Panel1: TPanel\r\n  end\r\n"
                             "  object Panel2: TPanel\r\n  end\r\nend\r\n";
const std::string BaseUnit = "unit Base;\r\ninterface\r\nuses Forms, ExtCtrls;\r\ntype\r\n"
                             "  TBaseForm = class(TForm)\r\n    Panel1: TPanel;\r\n    Panel2: TPanel;\r\n  end;\r\n"
                             "implementation\r\nend.\r\n";

std::string Descendant(const std::string& name, const std::string& parent)
{
    return "inherited " + name + ": T" + name + "\r\n  inherited Panel1: TPanel\r\n    Color = clRed\r\n  end\r\n"
           + "  inherited Panel2: TPanel\r\n    Color = clBlue\r\n  end\r\nend\r\n";
    (void)parent;
}

std::string DescendantUnit(const std::string& name, const std::string& parent)
{
    return "unit " + name + ";\r\ninterface\r\ntype\r\n  T" + name + " = class(T" + parent + ")\r\n  end;\r\n"
           + "implementation\r\nend.\r\n";
}

// A base form, its unit and two descendants: a clear of Panel1 in place
// changes the four.
struct CliFamily {
    TempDir dir;
    std::vector<std::string> changed;
    std::vector<std::string> before;

    CliFamily()
    {
        changed = {dir.Write("Base.dfm", BaseForm), dir.Write("Base.pas", BaseUnit),
                   dir.Write("Child.dfm", Descendant("ChildForm", "BaseForm")),
                   dir.Write("Grand.dfm", Descendant("GrandForm", "ChildForm"))};
        dir.Write("Child.pas", DescendantUnit("ChildForm", "BaseForm"));
        dir.Write("Grand.pas", DescendantUnit("GrandForm", "ChildForm"));
        for (const std::string& file : changed)
            before.push_back(ReadAll(file));
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const std::string& file : changed)
            texts.push_back(ReadAll(file));
        return texts;
    }
};

// The clear, its renames, links and syncs slowed by strace, in a process
// group of its own, so that a kill reaches the command and not only strace.
pid_t SpawnSlowedClear(const std::string& base)
{
    std::vector<std::string> words = {"strace", "-f", "-o", "/dev/null", "-e",
                                      "inject=rename,renameat,renameat2,linkat,fsync,fdatasync:delay_enter=20000",
                                      TESSEL_CLI_PATH, "clear", base, "2", "-o", base};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The leak check of a sanitized build refuses to run under a tracer.
    std::vector<std::string> environment;
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        if (variable.rfind("ASAN_OPTIONS=", 0) == 0)
            asan = variable + ":detect_leaks=0";
        else
            environment.push_back(variable);
    }
    environment.push_back(asan);
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "strace", &actions, &attributes, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SaveTogetherFaults, AFamilyClearKilledAtRandomMomentsIsNeverLeftMixed)
{
    if (::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace can not trace here";
    using Clock = std::chrono::steady_clock;
    std::vector<std::string> after;
    Clock::duration whole{};
    {
        CliFamily family;
        const auto start = Clock::now();
        ASSERT_EQ(WaitFor(SpawnSlowedClear(family.changed[0])), 0);
        whole = Clock::now() - start;
        after = family.Texts();
        for (std::size_t i = 0; i < after.size(); ++i)
            ASSERT_NE(after[i], family.before[i]) << family.changed[i] << " is not changed by the clear";
    }
    std::mt19937 random(std::random_device{}());
    const auto wholeUs = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
    int oldSeen = 0, newSeen = 0, settled = 0;
    for (int run = 0; run < 20; ++run) {
        CliFamily family;
        const pid_t pid = SpawnSlowedClear(family.changed[0]);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % wholeUs));
        ::kill(-pid, SIGKILL);
        WaitFor(pid);
        // Any later command that reads one of the files settles the save.
        const CliRun read = RunTool({"outline", family.changed[0]});
        settled += Contains(read.err, "cut short");
        // Killed while the journals went, the others are there until their
        // files are read, and then settle nothing more.
        for (const std::string& file : family.changed) {
            std::string text;
            ReadWholeFile(file, text);
        }
        const std::vector<std::string> now = family.Texts();
        const bool allNew = now[0] == after[0];
        const std::string seen = "run " + std::to_string(run) + (allNew ? ", new" : ", old") + ": " + read.err;
        for (std::size_t i = 0; i < now.size(); ++i) {
            EXPECT_EQ(now[i], allNew ? after[i] : family.before[i]) << seen << family.changed[i];
            if (allNew) {
                EXPECT_EQ(ReadAll(BackupName(family.changed[i])), family.before[i]) << seen << family.changed[i];
            }
        }
        for (const std::string& entry : Entries(family.dir.Path("")))
            EXPECT_EQ(entry.find("journal"), std::string::npos) << seen << entry;
        (allNew ? newSeen : oldSeen)++;
    }
    std::cout << "[          ] 20 kills: " << oldSeen << " left every file old, " << newSeen << " every file new, "
              << settled << " settled by the next command\n";
}

} // namespace
