/*
 * Times whole processes from just before the spawn until they have been waited for. Each command
 * is run once untimed to warm the page cache, then all of them take turns within every round, and
 * the median of each goes into the shared figures under the command's own key. A process that
 * can't start or doesn't exit with 0 throws, so a failed run never counts as a fast one.
 */
#include "ColdStart.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// One program to time: the figure its median is stored under, its arguments with the program
// first, and "NAME=value" strings added to the inherited environment.
struct Command {
    const char* figure;
    std::vector<std::string> args;
    std::vector<std::string> extraEnvironment;
};

// Starts Args with its output thrown away and returns the milliseconds
// until it ended; throws when it fails.
double TimeProcess(const Command& command)
{
    std::vector<char*> argv;
    for (const std::string& arg : command.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // Both arrays must end in a null pointer, and they point into command's strings, which
    // therefore have to outlive the spawn.
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    for (const std::string& extra : command.extraEnvironment)
        envp.push_back(const_cast<char*>(extra.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + command.args[0]);
    int status = 0;
    // A signal can interrupt the wait and make it return -1, so it's tried again.
    while (::waitpid(child, &status, 0) < 0) {
    }
    const auto stop = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(command.args[0] + " failed in the cold-start benchmark");
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

// Needs at least one time. An even count takes the upper of the middle two: of four, the third
// smallest.
double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

void BenchmarkColdStart(const std::string& fileName, int runs, const std::string& cliProgram,
                        const std::string& windowProgram, Figures& figures)
{
    std::vector<Command> commands = {
        {"cold_wc_ms", {"wc", "-l", fileName}, {}},
        {"cold_cli_outline_ms", {cliProgram, "outline", fileName}, {}},
    };
    if (!windowProgram.empty())
        commands.push_back({"cold_window_open_ms", {windowProgram, fileName},
                            {"QT_QPA_PLATFORM=offscreen", "TESSEL_QUIT_WHEN_SHOWN=1"}});
    for (const Command& command : commands)
        TimeProcess(command);  // brings the file and the programs into the page cache
    std::vector<std::vector<double>> times(commands.size());
    // Fewer than five runs are raised to five, so --runs 1 still gives medians of five here.
    for (int run = 0; run < std::max(runs, 5); ++run) {
        for (std::size_t c = 0; c < commands.size(); ++c)
            times[c].push_back(TimeProcess(commands[c]));
    }
    for (std::size_t c = 0; c < commands.size(); ++c)
        figures[commands[c].figure] = Median(times[c]);
}
