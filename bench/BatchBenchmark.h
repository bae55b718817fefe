// Timings of tessel-cli over a whole project: a folder of many small
// generated forms, each command a fresh process, next to cat of the same
// files as one process.
#pragma once

#include "CoreBenchmark.h"

#include <string>

// Writes BatchFiles forms of about 20 KB into Folder (made if need be), then
// adds batch_files, batch_bytes, batch_cat_ms (`cat` of every file),
// batch_dry_run_ms (`tessel-cli clear FOLDER --class TPanel --dry-run`) and
// batch_clear_ms (the same clear for real: every changed file saved with
// fsync and its backup), medians of Runs each, taken in turn. The folder is
// left with the forms as generated.
void BenchmarkBatch(const std::string& folder, int runs, const std::string& cliProgram, Figures& figures);

constexpr int BatchFiles = 1000;
