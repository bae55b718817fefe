#include "BatchBenchmark.h"

#include "FormGenerator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t FormBytes = 20 * 1000;
constexpr const char* ClassToClear = "TPanel";

// Starts Args with standard output and error thrown away; returns the
// milliseconds until it ended, and throws when it did not end well.
double TimeProcess(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    const auto stop = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " " + args[1] + " failed in the batch benchmark");
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

std::vector<std::string> WriteForms(const std::string& folder, double& bytes)
{
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    bytes = 0;
    for (int i = 0; i < BatchFiles; ++i) {
        FormGeneratorOptions options;
        options.targetBytes = FormBytes;
        options.seed = static_cast<std::uint64_t>(i) + 1;
        const std::string text = GenerateForm(options);
        char name[32];
        std::snprintf(name, sizeof name, "/form-%04d.dfm", i);
        files.push_back(folder + name);
        // The benchmark's own files: no safe save, no sync of each.
        std::ofstream(files.back(), std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        bytes += static_cast<double>(text.size());
    }
    ::sync();
    return files;
}

// After a clear, each changed file's backup is the form as generated: put
// it back, so that every clear starts from the same folder.
void RestoreForms(const std::vector<std::string>& files)
{
    for (const std::string& file : files)
        std::rename((file + ".bak.qel").c_str(), file.c_str());
    ::sync();
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

void BenchmarkBatch(const std::string& folder, int runs, const std::string& cliProgram, Figures& figures)
{
    double bytes = 0;
    const std::vector<std::string> files = WriteForms(folder, bytes);
    std::vector<std::string> cat{"cat"};
    cat.insert(cat.end(), files.begin(), files.end());
    const std::vector<std::string> dryRun{cliProgram, "clear", folder, "--class", ClassToClear, "--dry-run"};
    const std::vector<std::string> clear{cliProgram, "clear", folder, "--class", ClassToClear};
    TimeProcess(cat);  // brings the files and the programs into the page cache
    TimeProcess(dryRun);
    std::vector<double> catTimes, dryRunTimes, clearTimes;
    for (int run = 0; run < runs; ++run) {
        catTimes.push_back(TimeProcess(cat));
        dryRunTimes.push_back(TimeProcess(dryRun));
        clearTimes.push_back(TimeProcess(clear));
        RestoreForms(files);
    }
    figures["batch_files"] = static_cast<double>(files.size());
    figures["batch_bytes"] = bytes;
    figures["batch_cat_ms"] = Median(catTimes);
    figures["batch_dry_run_ms"] = Median(dryRunTimes);
    figures["batch_clear_ms"] = Median(clearTimes);
}
