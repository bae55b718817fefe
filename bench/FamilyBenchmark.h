// Timing the reading of a real project's forms and units, and how far
// removals from its forms reach into their families.
#pragma once

#include "CoreBenchmark.h"

#include <iosfwd>
#include <string>

// Reads the project in Folder Runs times and prints the median time; then
// plans the removal of every object each form declares (none is saved) and
// prints how many of them reached other forms, and how many forms.
void BenchmarkProject(const std::string& folder, int runs, std::ostream& out);

// Writes into Folder a base form with one panel and Descendants forms that
// inherit it, each with its unit, and clears the panel from the base form
// and so from all of them (`tessel-cli clear BASE --name Panel1`), a fresh
// process on a freshly written family each run. Adds the family's bytes,
// forms and units (family_N_bytes_mb), and the medians of the clear's time
// (family_N_clear_ms) and of its peak resident memory
// (family_N_peak_rss_mb), megabytes being 2^20 bytes. Self is this
// benchmark's program, which measures the clear apart (MeasureProcessApart).
void BenchmarkFamilyClear(const std::string& folder, int descendants, int runs, const std::string& self,
                          const std::string& cliProgram, Figures& figures);
