#include "BatchBenchmark.h"

#include "FormGenerator.h"
#include "ProcessTiming.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t FormBytes = 20 * 1000;
constexpr const char* ClassToClear = "TPanel";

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
