/*
 * Starts programs with posix_spawnp and either measures them or captures what they print.
 * MeasureProcessApart joins the two: it starts this program again through OutputOfProgram,
 * RunMeasureProcessChild in that new process calls MeasureProcess, and the cost comes back as one
 * line of two numbers on the pipe. A program that fails to start or exits badly gives an exception
 * or an empty optional, so no figure is taken from it.
 */
#include "ProcessTiming.h"

#include <optional>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ProcessCost MeasureProcess(const std::vector<std::string>& args)
{
    // The pointers borrow the strings of args, and posix_spawnp finds the end of the list by the
    // null pointer.
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In a process started by MeasureProcessApart, standard output carries the report, which the
    // measured program's own output would spoil.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The clock starts before the spawn, so the cost of starting the program counts too.
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    struct rusage usage {};
    // wait4 gives the usage of this one child, not a total over several; a wait broken off by a
    // signal is taken up again.
    while (::wait4(child, &status, 0, &usage) < 0) {
    }
    const auto stop = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " " + args[1] + " failed in the benchmark");
    ProcessCost cost;
    cost.ms = std::chrono::duration<double, std::milli>(stop - start).count();
    cost.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux counts it in KB
    return cost;
}

namespace {

const char* const MeasureFlag = "--measure-process";

} // namespace

std::optional<std::string> OutputOfProgram(const std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output goes into the pipe; standard error stays inherited, so a failing
    // program's message still reaches the user.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    // The pipe is emptied before the wait, since a child that fills it would block and never exit.
    // The end of the data shows only once this process has closed its own writing end.
    while (spawned == 0 && (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0) {
        if (got > 0)
            output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (spawned == 0 && ::waitpid(child, &status, 0) < 0) {
    }
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

ProcessCost MeasureProcessApart(const std::string& self, const std::vector<std::string>& args)
{
    std::vector<std::string> words{self, MeasureFlag};
    words.insert(words.end(), args.begin(), args.end());
    const std::optional<std::string> report = OutputOfProgram(words);
    ProcessCost cost;
    // A report such as "12.345 6.789" fills both fields; fewer than two numbers counts as a
    // failure.
    if (!report || std::sscanf(report->c_str(), "%lf %lf", &cost.ms, &cost.peakRssMb) != 2)
        throw std::runtime_error(args[0] + " " + args[1] + " failed in the benchmark");
    return cost;
}

bool RunMeasureProcessChild(int argc, char* argv[])
{
    if (argc < 3 || std::strcmp(argv[1], MeasureFlag) != 0)
        return false;
    try {
        const ProcessCost cost = MeasureProcess(std::vector<std::string>(argv + 2, argv + argc));
        std::printf("%.3f %.3f\n", cost.ms, cost.peakRssMb);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessel-bench: %s\n", e.what());
        // The status makes OutputOfProgram return none in the parent, which then throws.
        std::exit(1);
    }
    return true;
}

double TimeProcess(const std::vector<std::string>& args)
{
    return MeasureProcess(args).ms;
}

// Times must not be empty. With an even number the upper of the two middle values is taken: of
// four times, index 2, the third smallest.
double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
