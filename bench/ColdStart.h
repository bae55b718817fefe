// Timings of fresh processes, as a user meets the programs: each run starts
// the program anew on a file already in the page cache.
#pragma once

#include "CoreBenchmark.h"

#include <string>

// Adds cold_wc_ms (`wc -l FILE`), cold_cli_outline_ms (`tessel-cli outline
// FILE`, output to /dev/null) and, when WindowProgram is not empty,
// cold_window_open_ms (`tessel FILE` on the offscreen platform, until the
// form has been painted once): medians of Runs fresh processes each, the
// three taken in turn so that all see the same machine.
void BenchmarkColdStart(const std::string& fileName, int runs, const std::string& cliProgram,
                        const std::string& windowProgram, Figures& figures);
