// Saving while something works against it, for real: a link planted at the
// target during the save, another user racing to plant one, a save killed
// midway, two processes saving one file at once, a file owned by another
// user with an access list and extended attributes, and /dev/stdout as the
// target. Each must end with no file written through a link, no version
// lost and no edit lost while reported saved.
#include "CliCommands.h"
#include "CliRun.h"
#include "FaultMakers.h"
#include "FileDiskTools.h"
#include "SafeSave.h"
#include "ScratchFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;
constexpr uid_t Daemon = 1;

bool IsLink(const std::string& name)
{
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

struct stat StatOf(const std::string& name)
{
    struct stat info {};
    ::lstat(name.c_str(), &info);
    return info;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Runs Body in a child process, whose exit status is what Body returns.
pid_t Child(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 100;
        try {
            status = body();
        } catch (...) {
        }
        ::_exit(status);
    }
    return pid;
}

// The child's exit status; -1 when it did not exit by itself.
int Wait(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the built tessel-cli with Args; Stdout (when not -1) becomes its
// standard output, and its messages go nowhere.
pid_t SpawnCli(const std::vector<std::string>& args, int stdOut = -1)
{
    std::vector<std::string> words = args;
    words.insert(words.begin(), TESSEL_CLI_PATH);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (stdOut >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdOut, 1);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// ---- A link planted at the target while the save runs ----

std::function<void(SaveStep)> onStep;

void CallOnStep(SaveStep step)
{
    if (onStep)
        onStep(step);
}

// Calls Action at Step of every save while the object lives.
class AtStep {
public:
    AtStep(SaveStep step, std::function<void()> action)
    {
        onStep = [step, action](SaveStep reached) {
            if (reached == step)
                action();
        };
        SetSaveStepHook(CallOnStep);
    }
    ~AtStep()
    {
        SetSaveStepHook(nullptr);
        onStep = nullptr;
    }
    AtStep(const AtStep&) = delete;
    AtStep& operator=(const AtStep&) = delete;
};

TEST(SaveHazards, LinkPlantedDuringTheSaveIsNeverWrittenThrough)
{
    enum class At { Target, Backup };
    struct Case {
        const char* name;
        bool targetExists;
        bool hardLinked;
        SaveStep step;
        At at;
        bool saves;
    };
    const Case cases[] = {
        {"at the target, before the new file replaces it", true, false, SaveStep::TextWritten, At::Target, false},
        {"at a new target, before the new file takes its name", false, false, SaveStep::TextWritten, At::Target,
         false},
        {"at the backup name, before the previous file takes it", true, false, SaveStep::TextWritten, At::Backup,
         true},
        {"at a hard-linked target, before it is rewritten", true, true, SaveStep::BackupCopied, At::Target, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string victim = dir.Write("victim", "not yours\r\n");
        ASSERT_EQ(::mkdir(dir.Path("shared").c_str(), 0755), 0);
        const std::string out = dir.Path("shared/out.dfm");
        const std::string backup = dir.Path("shared/out.dfm.bak.qel");
        if (c.targetExists)
            dir.Write("shared/out.dfm", "previous\r\n");
        if (c.hardLinked) {
            ASSERT_EQ(::link(out.c_str(), dir.Path("shared/second.dfm").c_str()), 0);
        }
        const std::string plantAt = c.at == At::Target ? out : backup;

        std::string error;
        {
            AtStep plant(c.step, [&] {
                ::unlink(plantAt.c_str());
                ::symlink(victim.c_str(), plantAt.c_str());
            });
            try {
                SaveWithBackup("new\r\n", out);
            } catch (const FileError& e) {
                error = e.what();
            }
        }
        EXPECT_EQ(ReadAll(victim), "not yours\r\n") << c.name;
        if (c.saves) {
            EXPECT_EQ(error, "") << c.name;
            EXPECT_EQ(ReadAll(out), "new\r\n") << c.name;
            EXPECT_FALSE(IsLink(backup)) << c.name;
            EXPECT_EQ(ReadAll(backup), "previous\r\n") << c.name;
        } else {
            EXPECT_TRUE(Contains(error, out) && Contains(error, "another program")) << c.name << ": " << error;
            EXPECT_TRUE(IsLink(out)) << c.name << ": the planted link is left as it is";
            EXPECT_FALSE(FileExists(backup)) << c.name;
        }
        if (c.hardLinked) {
            EXPECT_EQ(ReadAll(dir.Path("shared/second.dfm")), "previous\r\n") << c.name;
        }
        for (const std::string& name : Entries(dir.Path("shared")))
            EXPECT_FALSE(Contains(name, ".tessel-save-")) << c.name << ": " << name << " left behind";
    }
}

// The attack as it happens: another user, in a shared folder where anyone
// may add names, plants a link at the target over and over while root saves.
TEST(SaveHazards, AnotherUserRacingToPlantALinkNeverRedirectsTheSave)
{
    if (!RunningAsRoot())
        GTEST_SKIP() << "only root can act as another user";
    for (bool targetExists : {true, false}) {
        TempDir dir;
        ::chmod(dir.Path("").c_str(), 0755);
        const std::string victim = dir.Write("victim", "not yours\r\n");
        const std::string shared = dir.Path("shared");
        ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
        ::chmod(shared.c_str(), 01777);
        const std::string out = shared + "/out.dfm";
        if (targetExists)
            dir.Write("shared/out.dfm", "previous\r\n");

        const pid_t attacker = Child([&] {
            if (::setgid(NoGroup) != 0 || ::setuid(Nobody) != 0)
                return 1;
            const auto end = Clock::now() + std::chrono::seconds(2);
            while (Clock::now() < end) {
                ::symlink(victim.c_str(), out.c_str());
                ::symlink(victim.c_str(), (out + ".bak.qel").c_str());
                if (IsLink(out))
                    ::unlink(out.c_str());
            }
            return 0;
        });
        int saved = 0;
        for (const auto end = Clock::now() + std::chrono::milliseconds(1500); Clock::now() < end;) {
            try {
                SaveWithBackup("new\r\n", out);
                ++saved;
                EXPECT_FALSE(IsLink(out));
            } catch (const FileError&) {
            }
        }
        EXPECT_EQ(Wait(attacker), 0);
        EXPECT_EQ(ReadAll(victim), "not yours\r\n") << (targetExists ? "existing target" : "new target");
        EXPECT_GT(saved, 0);
        std::cout << "[          ] " << saved << " saves beside the attacker\n";
    }
}

// ---- A save killed midway ----

constexpr std::size_t BigSize = std::size_t(200) << 20;

// A folder on a memory file system where there is one, removed afterwards.
class BigFolder {
public:
    BigFolder()
    {
        std::string pattern = (::access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm")
                                                                : std::filesystem::temp_directory_path().string())
                              + "/tessel-kill-XXXXXX";
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~BigFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The letter of the whole version the file holds: BigSize times one
// letter. Nothing for a missing, short or mixed file.
std::optional<char> WholeVersion(const std::string& name)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<char> letter;
    char first = 0;
    if (::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) == BigSize && ::pread(fd, &first, 1, 0) == 1) {
        const std::string same(std::size_t(1) << 20, first);
        std::string chunk(same.size(), '\0');
        letter = first;
        for (std::size_t at = 0; at < BigSize && letter; at += chunk.size()) {
            if (::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(chunk.size())
                || std::memcmp(chunk.data(), same.data(), chunk.size()) != 0)
                letter = std::nullopt;
        }
    }
    ::close(fd);
    return letter;
}

std::string Show(const std::optional<char>& version)
{
    return version ? std::string(1, *version) : std::string("(none or partial)");
}

// After each kill a whole version is at the target or the backup name: the
// target is the previous or the new one, never partial (a hard-linked file,
// rewritten in place, may be partial, but then its backup is whole), and
// the previous text is at the target or the backup name. The next save
// names what the killed ones left and removes none of it.
void KillSavesMidway(bool hardLinked)
{
    BigFolder folder;
    ASSERT_FALSE(folder.path().empty());
    std::mt19937 random(std::random_device{}());
    const char* name = hardLinked ? "hard-linked" : "one name";
    const std::string out = folder.path() + "/big.dfm";
    const std::string second = folder.path() + "/second.dfm";
    const std::string backup = BackupName(out);
    // One buffer for every version, made before the children start, so
    // that a child spends its time saving, which is when it is killed.
    std::string text(BigSize, 'a');
    SaveWithBackup(text, out);
    if (hardLinked) {
        ASSERT_EQ(::link(out.c_str(), second.c_str()), 0);
    }
    std::fill(text.begin(), text.end(), 'b');
    const auto start = Clock::now();
    ASSERT_EQ(Wait(Child([&] { SaveWithBackup(text, out); return 0; })), 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    std::optional<char> previous = 'b';
    std::optional<char> older = 'a';
    int interrupted = 0;
    for (char letter = 'c'; letter < 'h'; ++letter) {
        std::fill(text.begin(), text.end(), letter);
        const pid_t pid = Child([&] { SaveWithBackup(text, out); return 0; });
        std::this_thread::sleep_for(std::chrono::microseconds(random() % whole.count()));
        ::kill(pid, SIGKILL);
        interrupted += Wait(pid) != 0;

        const std::optional<char> now = WholeVersion(out);
        const std::optional<char> kept = WholeVersion(backup);
        const std::string seen = std::string(name) + ", saving " + letter + ": target " + Show(now) + ", backup "
                                 + Show(kept);
        if (now == letter) {
            EXPECT_EQ(kept, previous) << seen;
        } else if (now == previous) {
            // Killed before or after the backup took the previous text (an
            // older backup moved aside for a rewrite in place is put back by
            // the user, from the scratch file the next save names).
            EXPECT_TRUE(kept == older || kept == previous || (hardLinked && !FileExists(backup))) << seen;
        } else {
            ASSERT_TRUE(hardLinked) << seen;
            EXPECT_EQ(kept, previous) << seen;
            EXPECT_TRUE(InterruptedRewriteOf(out)) << seen << ": a torn file with no marker";
            // What a user would do: take the backup back.
            std::filesystem::copy_file(backup, out, std::filesystem::copy_options::overwrite_existing);
        }
        // A marker may stand over a whole file too (killed just before the
        // first byte or after the last): the file is refused all the same
        // until the user, who has looked, removes it.
        if (const std::optional<InterruptedRewrite> torn = InterruptedRewriteOf(out)) {
            EXPECT_TRUE(hardLinked) << seen;
            EXPECT_EQ(torn->backup, backup) << seen;
            EXPECT_THROW(SaveWithBackup("x", out), SaveError) << seen;
            ASSERT_EQ(::unlink(torn->marker.c_str()), 0) << seen;
        }
        if (hardLinked) {
            EXPECT_EQ(StatOf(second).st_ino, StatOf(out).st_ino) << seen;
        }
        older = WholeVersion(backup);
        previous = WholeVersion(out);
        ASSERT_TRUE(previous) << seen;
    }
    std::cout << "[          ] " << name << ": " << interrupted << " of 5 saves killed midway\n";

    std::fill(text.begin(), text.end(), 'z');
    SaveNotes notes;
    SaveWithBackup(text, out, std::nullopt, &notes);
    EXPECT_EQ(WholeVersion(out), 'z') << name;
    EXPECT_EQ(WholeVersion(backup), previous) << name;
    std::vector<std::string> expected = hardLinked ? std::vector<std::string>{"big.dfm", "big.dfm.bak.qel", "second.dfm"}
                                                   : std::vector<std::string>{"big.dfm", "big.dfm.bak.qel"};
    for (const std::string& left : notes.leftovers) {
        const std::string entry = std::filesystem::path(left).filename().string();
        EXPECT_EQ(entry.rfind(ScratchPrefix("big.dfm"), 0), 0u) << name << ": " << left;
        expected.push_back(entry);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(folder.path()), expected) << name << ": the killed saves' files are named and kept";
}

TEST(SaveHazards, SaveKilledMidwayLeavesAWholeVersion)
{
    KillSavesMidway(false);
}

TEST(SaveHazards, HardLinkedSaveKilledMidwayLeavesAWholeVersion)
{
    KillSavesMidway(true);
}

// A real kill -9 at each step of a save, from the save's own hook: whatever
// the step, the target holds a whole version, the previous text is at the
// target or the backup name, and the next save goes through, naming what
// the killed one left and keeping it.
TEST(SaveHazards, SaveKilledAtEachStepKeepsThePreviousText)
{
    struct Case {
        const char* name;
        SaveStep step;
        bool hardLinked;
    };
    const Case cases[] = {
        {"lock taken", SaveStep::Locked, false},
        {"new text written", SaveStep::TextWritten, false},
        {"between the renames", SaveStep::BackupKept, false},
        {"new file in place", SaveStep::Replaced, false},
        {"hard-linked, backup copied", SaveStep::BackupCopied, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string out = dir.Write("form.dfm", "previous\r\n");
        const std::string backup = BackupName(out);
        dir.Write("form.dfm.bak.qel", "older\r\n");
        if (c.hardLinked) {
            ASSERT_EQ(::link(out.c_str(), dir.Path("second.dfm").c_str()), 0);
        }
        const pid_t pid = Child([&] {
            AtStep die(c.step, [] { ::kill(::getpid(), SIGKILL); });
            SaveWithBackup("new\r\n", out);
            return 0;
        });
        ASSERT_EQ(Wait(pid), -1) << c.name << ": the save was not killed";

        const std::string now = ReadAll(out);
        const std::string kept = FileExists(backup) ? ReadAll(backup) : std::string();
        EXPECT_TRUE(now == "previous\r\n" || (now == "new\r\n" && kept == "previous\r\n"))
            << c.name << ": target " << now << ", backup " << kept;

        SaveNotes notes;
        SaveWithBackup("next\r\n", out, std::nullopt, &notes);
        EXPECT_EQ(ReadAll(out), "next\r\n") << c.name;
        EXPECT_EQ(ReadAll(backup), now) << c.name;
        for (const std::string& left : notes.leftovers) {
            const std::string held = ReadAll(left);
            EXPECT_TRUE(held == "previous\r\n" || held == "new\r\n" || held == "older\r\n") << c.name << ": " << left;
        }
        EXPECT_EQ(Entries(dir.Path("")).size(), (c.hardLinked ? 3 : 2) + notes.leftovers.size()) << c.name;
    }
}

// Forms whose names share their first 200 bytes, saved at once, round after
// round: each save's files are its own, and every save goes through.
TEST(SaveHazards, FormsWithLongNamesAlikeSavedAtOnce)
{
    constexpr int Forms = 80;
    constexpr int Rounds = 3;
    TempDir dir;
    const std::string common(200, 'n');
    std::vector<std::string> names;
    for (int i = 0; i < Forms; ++i)
        names.push_back(dir.Write(common + std::to_string(i) + ".dfm", "round 0\r\n"));
    std::atomic<int> failed{0};
    std::vector<std::thread> savers;
    for (const std::string& name : names) {
        savers.emplace_back([&failed, name] {
            for (int round = 1; round <= Rounds; ++round) {
                try {
                    SaveWithBackup("round " + std::to_string(round) + "\r\n", name);
                } catch (const FileError&) {
                    ++failed;
                }
            }
        });
    }
    for (std::thread& saver : savers)
        saver.join();
    EXPECT_EQ(failed, 0);
    for (const std::string& name : names) {
        EXPECT_EQ(ReadAll(name), "round 3\r\n") << name;
        EXPECT_EQ(ReadAll(BackupName(name)), "round 2\r\n") << name;
    }
    EXPECT_EQ(Entries(dir.Path("")).size(), 2u * Forms);
}

// A rewrite in place cut short leaves its marker: every later save and read
// of the file, through any name that leads to it, refuses and names the
// backup and the marker, until the marker is removed.
TEST(SaveHazards, InterruptedRewriteIsRefusedUntilItsMarkerGoes)
{
    const std::string Original = "object Form1: TForm1\r\n  object Panel1: TPanel\r\n  end\r\nend\r\n";
    TempDir dir;
    const std::string out = dir.Write("form.dfm", Original);
    const std::string backup = BackupName(out);
    ASSERT_EQ(::link(out.c_str(), dir.Path("second.dfm").c_str()), 0);
    ASSERT_EQ(::symlink(out.c_str(), dir.Path("alias.dfm").c_str()), 0);
    const pid_t pid = Child([&] {
        AtStep die(SaveStep::Rewriting, [] { ::kill(::getpid(), SIGKILL); });
        SaveWithBackup("new\r\n", out);
        return 0;
    });
    ASSERT_EQ(Wait(pid), -1);
    const std::optional<InterruptedRewrite> torn = InterruptedRewriteOf(out);
    ASSERT_TRUE(torn);
    EXPECT_EQ(torn->backup, backup);
    EXPECT_EQ(ReadAll(backup), Original);

    try {
        SaveWithBackup("new\r\n", out);
        ADD_FAILURE() << "saved over a file that may be torn";
    } catch (const SaveError& e) {
        EXPECT_EQ(e.Failure().kind, SaveFailureKind::InterruptedRewrite);
        EXPECT_EQ(e.Failure().other, backup);
        EXPECT_EQ(e.Failure().marker, torn->marker);
    }
    const std::string reason = "a save that rewrote it in place was interrupted, so it may be torn; its previous text is in \""
                               + backup + "\". Check the file or put that back, then remove \"" + torn->marker + "\".";
    for (const std::string& name : {out, dir.Path("alias.dfm")}) {
        const CliRun outline = RunTool({"outline", name});
        EXPECT_EQ(outline.status, CliFailed) << name;
        EXPECT_EQ(outline.err, "tessel-cli: " + name + ": " + reason + "\n") << name;
        const CliRun clear = RunTool({"clear", name, "2", "-o", name});
        EXPECT_EQ(clear.status, CliFailed) << name;
        EXPECT_EQ(clear.err, "tessel-cli: " + name + ": " + reason + "\n") << name;
    }
    EXPECT_EQ(ReadAll(out), Original);

    ASSERT_EQ(::unlink(torn->marker.c_str()), 0);
    SaveWithBackup("new\r\n", out);
    EXPECT_EQ(ReadAll(dir.Path("second.dfm")), "new\r\n");
    EXPECT_FALSE(InterruptedRewriteOf(out));
}

// ---- Two saves at once ----

// Each of two processes adds its own lines to one file, many times, each
// time reading it and saving it back: every line reported saved is in the
// final file, and the backup is the version before it.
TEST(SaveHazards, TwoProcessesSavingOneFileLoseNoEdit)
{
    struct Case {
        const char* name;
        bool lock;  // hold a SaveLock from the read to the save, or rely on the stamp alone
    };
    for (const Case& c : {Case{"save lock around read and save", true}, Case{"stamp only, retried", false}}) {
        TempDir dir;
        const std::string file = dir.Write("form.dfm", "object Form1: TForm1\r\n");
        constexpr int Rounds = 40;
        auto editor = [&](char who) {
            return Child([&, who] {
                int saved = 0;
                for (int round = 0; round < Rounds; ++round) {
                    const std::string line = std::string(1, who) + std::to_string(round) + "\r\n";
                    for (int attempt = 0; attempt < 1000; ++attempt) {
                        std::optional<SaveLock> lock;
                        if (c.lock)
                            lock.emplace(file);
                        std::string text;
                        FileStamp stamp;
                        if (!ReadWholeFile(file, text, &stamp).ok())
                            return 101;
                        try {
                            SaveWithBackup(text + line, file, stamp);
                            ++saved;
                            break;
                        } catch (const FileChangedError&) {
                            if (c.lock)
                                return 102;  // the lock should have kept the file as read
                        }
                    }
                }
                return saved;
            });
        };
        const pid_t first = editor('A');
        const pid_t second = editor('B');
        const int savedA = Wait(first);
        const int savedB = Wait(second);
        EXPECT_EQ(savedA, Rounds) << c.name;
        EXPECT_EQ(savedB, Rounds) << c.name;

        const std::string final = ReadAll(file);
        for (char who : {'A', 'B'}) {
            for (int round = 0; round < Rounds; ++round)
                EXPECT_TRUE(Contains(final, "\n" + std::string(1, who) + std::to_string(round) + "\r\n"))
                    << c.name << ": " << who << round << " lost";
        }
        const std::string backup = ReadAll(BackupName(file));
        const std::size_t lastLine = final.rfind('\n', final.size() - 3);
        EXPECT_EQ(backup, final.substr(0, lastLine + 1)) << c.name;
    }
}

// The same through the command line: two tessel-cli processes clear
// different objects of one file at once, round after round.
TEST(SaveHazards, TwoCommandLinesClearingOneFileLoseNoEdit)
{
    constexpr int Rounds = 15;
    std::string form = "object Form1: TForm1\r\n";
    for (int i = 0; i < 2 * Rounds; ++i)
        form += "  object P" + std::to_string(i) + ": TPanel\r\n  end\r\n";
    form += "end\r\n";
    TempDir dir;
    const std::string file = dir.Write("form.dfm", form);

    int succeeded = 0;
    for (int round = 0; round < Rounds; ++round) {
        const pid_t first = SpawnCli({"clear", file, std::to_string(2 + 4 * round), "-o", file});
        const pid_t second = SpawnCli({"clear", file, std::to_string(4 + 4 * round), "-o", file});
        succeeded += (Wait(first) == 0) + (Wait(second) == 0);
        EXPECT_NE(ReadAll(BackupName(file)), "") << "round " << round;
    }
    const std::string final = ReadAll(file);
    int cleared = 0;
    for (int i = 0; i < 2 * Rounds; ++i)
        cleared += !Contains(final, "object P" + std::to_string(i) + ":");
    EXPECT_EQ(cleared, succeeded) << "an edit reported saved was lost";
    EXPECT_EQ(succeeded, 2 * Rounds) << "the second command waits for the first instead of failing";
}

// A save that starts while another is renaming waits until that one is
// done: the lock covers every rename, on the new file as on the previous
// one. Both report success, and the backup is the first save's text.
TEST(SaveHazards, SaveStartedDuringAnothersRenamesWaitsForIt)
{
    for (SaveStep step : {SaveStep::BackupKept, SaveStep::Replaced}) {
        const char* name = step == SaveStep::BackupKept ? "between the renames" : "after the last rename";
        TempDir dir;
        const std::string file = dir.Write("form.dfm", "previous\r\n");
        int order[2];
        ASSERT_EQ(::pipe(order), 0);
        const pid_t first = Child([&] {
            AtStep pause(step, [&] {
                ::write(order[1], "r", 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                ::write(order[1], "a", 1);
            });
            SaveWithBackup("first\r\n", file);
            return 0;
        });
        char got = 0;
        ASSERT_EQ(::read(order[0], &got, 1), 1) << name;
        const pid_t second = Child([&] {
            AtStep locked(SaveStep::Locked, [&] { ::write(order[1], "b", 1); });
            SaveWithBackup("second\r\n", file);
            return 0;
        });
        EXPECT_EQ(Wait(first), 0) << name;
        EXPECT_EQ(Wait(second), 0) << name;
        ::close(order[1]);
        std::string seen(1, got);
        while (::read(order[0], &got, 1) == 1)
            seen += got;
        ::close(order[0]);
        EXPECT_EQ(seen, "rab") << name << ": the second save took the lock before the first was done";
        EXPECT_EQ(ReadAll(file), "second\r\n") << name;
        EXPECT_EQ(ReadAll(BackupName(file)), "first\r\n") << name;
        EXPECT_EQ(Entries(dir.Path("")), (std::vector<std::string>{"form.dfm", "form.dfm.bak.qel"})) << name;
    }
}

// A save that waits for the lock sees what the holder did meanwhile.
TEST(SaveHazards, StampIsCheckedAfterWaitingForTheLock)
{
    TempDir dir;
    const std::string file = dir.Write("form.dfm", "previous\r\n");
    std::string text;
    FileStamp stamp;
    ASSERT_TRUE(ReadWholeFile(file, text, &stamp).ok());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = Child([&] {
        SaveLock lock(file);
        ::write(ready[1], "x", 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SaveWithBackup("theirs\r\n", file);
        return 0;
    });
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    EXPECT_THROW(SaveWithBackup("mine\r\n", file, stamp), FileChangedError);
    EXPECT_EQ(Wait(holder), 0);
    EXPECT_EQ(ReadAll(file), "theirs\r\n");
    EXPECT_EQ(ReadAll(BackupName(file)), "previous\r\n");
    ::close(ready[0]);
    ::close(ready[1]);
}

// ---- Who may read the file ----

std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, got);
        ::pclose(pipe);
    }
    return text;
}

bool Shell(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

std::string Quote(const std::string& name)
{
    return "'" + name + "'";
}

// Owner, group, permissions and every extended attribute (the access list
// among them), as the tools show them.
std::string WhoMayRead(const std::string& file)
{
    const struct stat info = StatOf(file);
    return std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " " + std::to_string(info.st_mode & 07777)
           + "\n" + Output("getfacl --omit-header --absolute-names " + Quote(file) + " 2>&1")
           + Output("getfattr --dump --match=- --absolute-names " + Quote(file) + " 2>&1 | tail -n +2");
}

TEST(SaveHazards, SavedFileKeepsOwnerAccessListAndAttributes)
{
    if (!Shell("command -v setfacl getfacl setfattr getfattr >/dev/null"))
        GTEST_SKIP() << "setfacl and setfattr are not installed (packages acl, attr)";
    struct Case {
        const char* name;
        const char* setUp;  // run with F the file, D its folder
        bool hardLinked;
        bool asRoot;  // gives the file to another user
    };
    const Case cases[] = {
        {"another user's file with an access list and attributes",
         "chown 65534:65534 \"$F\" && chmod 640 \"$F\" && setfacl -m u:daemon:rw \"$F\""
         " && setfattr -n user.tessel -v kept \"$F\" && setfattr -n trusted.tessel -v root-only \"$F\"",
         false, true},
        {"read-only, with an access list",
         "chmod 440 \"$F\" && setfacl -m g:daemon:r \"$F\"", false, false},
        {"plain file in a folder whose default list new files take",
         "chmod 600 \"$F\" && setfacl -d -m u:daemon:rwx \"$D\"", false, false},
        {"hard-linked, another user's, with an attribute",
         "chown 65534:65534 \"$F\" && setfattr -n user.tessel -v kept \"$F\"", true, true},
    };
    for (const Case& c : cases) {
        if (c.asRoot && !RunningAsRoot()) {
            std::cout << "[  SKIPPED ] " << c.name << ": only root can give a file to another user\n";
            continue;
        }
        TempDir dir;
        const std::string file = dir.Write("form.dfm", "previous\r\n");
        if (c.hardLinked) {
            ASSERT_EQ(::link(file.c_str(), dir.Path("second.dfm").c_str()), 0);
        }
        if (!Shell("F=" + Quote(file) + " D=" + Quote(dir.Path("")) + "; " + c.setUp)) {
            std::cout << "[  SKIPPED ] " << c.name << ": the file system takes no access lists or attributes here\n";
            continue;
        }
        const std::string before = WhoMayRead(file);
        const unsigned mode = Permissions(file);

        SaveWithBackup("new\r\n", file);
        EXPECT_EQ(ReadAll(file), "new\r\n") << c.name;
        std::string expected = before;
        if ((mode & 0200) == 0) {
            // Today's rule: the saved file is writable by its owner.
            ASSERT_EQ(::chmod(BackupName(file).c_str(), mode | 0200), 0);
            expected = WhoMayRead(BackupName(file));
            ::chmod(BackupName(file).c_str(), mode);
            std::size_t at;
            while ((at = expected.find(BackupName(file))) != std::string::npos)
                expected.replace(at, BackupName(file).size(), file);
        }
        EXPECT_EQ(WhoMayRead(file), expected) << c.name;
        std::string backupNow = WhoMayRead(BackupName(file));
        std::size_t at;
        while ((at = backupNow.find(BackupName(file))) != std::string::npos)
            backupNow.replace(at, BackupName(file).size(), file);
        EXPECT_EQ(backupNow, before) << c.name << ": the backup, the previous file or its copy, keeps them too";
    }
}

// A user who may write another user's file but not give a file away saves
// it in place: it stays the other user's, and the backup, a copy this user
// owns, is open to this user alone.
TEST(SaveHazards, FileThatCanNotBeGivenBackIsSavedInPlace)
{
    if (!RunningAsRoot())
        GTEST_SKIP() << "only root can act as two other users";
    TempDir dir;
    ::chmod(dir.Path("").c_str(), 0777);
    const std::string file = dir.Write("form.dfm", "previous\r\n");
    ASSERT_EQ(::chown(file.c_str(), Daemon, NoGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    const ino_t inode = StatOf(file).st_ino;

    const pid_t saver = Child([&] {
        if (::setgid(NoGroup) != 0 || ::setuid(Nobody) != 0)
            return 1;
        SaveWithBackup("new\r\n", file);
        return 0;
    });
    ASSERT_EQ(Wait(saver), 0);
    const struct stat saved = StatOf(file);
    EXPECT_EQ(ReadAll(file), "new\r\n");
    EXPECT_EQ(saved.st_ino, inode);
    EXPECT_EQ(saved.st_uid, Daemon);
    EXPECT_EQ(saved.st_mode & 0777, 0664u);
    const struct stat backup = StatOf(BackupName(file));
    EXPECT_EQ(ReadAll(BackupName(file)), "previous\r\n");
    EXPECT_EQ(backup.st_uid, Nobody);
    EXPECT_EQ(backup.st_mode & 0777, 0600u);
}

// ---- /dev/stdout ----

// Wherever standard output goes, nothing in /dev is renamed or replaced:
// a pipe or a device is refused, a regular file is saved where it is.
TEST(SaveHazards, DevStdoutIsNeverRenamed)
{
    TempDir dir;
    const std::string source = dir.Write("source.dfm", "object Form1: TForm1\r\n  object P: TPanel\r\n  end\r\nend\r\n");
    const std::vector<std::string> devBefore = Entries("/dev");
    const struct stat stdoutBefore = StatOf("/dev/stdout");
    const struct stat nullBefore = StatOf("/dev/null");

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const std::string redirected = dir.Write("redirected.dfm", "previous\r\n");
    const int regular = ::open(redirected.c_str(), O_WRONLY | O_CLOEXEC);
    struct Case {
        const char* name;
        int stdOut;
        int status;
    };
    for (const Case& c : {Case{"a pipe", pipeEnds[1], CliFailed}, Case{"/dev/null", devNull, CliFailed},
                          Case{"a regular file", regular, CliOk}}) {
        EXPECT_EQ(Wait(SpawnCli({"clear", source, "2", "-o", "/dev/stdout"}, c.stdOut)), c.status) << c.name;
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::close(devNull);
    ::close(regular);

    EXPECT_EQ(Entries("/dev"), devBefore);
    EXPECT_EQ(StatOf("/dev/stdout").st_ino, stdoutBefore.st_ino);
    EXPECT_TRUE(IsLink("/dev/stdout"));
    EXPECT_EQ(StatOf("/dev/null").st_ino, nullBefore.st_ino);
    EXPECT_TRUE(S_ISCHR(StatOf("/dev/null").st_mode));
    EXPECT_TRUE(Contains(ReadAll(redirected), "object Form1"));
    EXPECT_FALSE(Contains(ReadAll(redirected), "object P:"));
    EXPECT_EQ(ReadAll(BackupName(redirected)), "previous\r\n");
}

} // namespace
