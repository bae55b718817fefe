// Timings of removing many objects at once, which must cost about what
// reading the form costs however many objects go and however deep they are
// nested.
#pragma once

#include "CoreBenchmark.h"
#include "Outline.h"

#include <string>

// Writes a form of 200,000 objects side by side and one of 10,000 objects
// each inside the one before into Folder, and adds for each, as fresh
// processes of tessel-cli: the outline (many_flat_outline_ms,
// many_nested_outline_ms) and clear --class of all those objects
// (clear_many_flat_ms, clear_many_nested_ms), medians of Runs each.
void BenchmarkManyObjects(const std::string& folder, int runs, const std::string& cliProgram, Figures& figures);

// The class most objects of the form have (the first such in the outline).
std::string CommonestClass(const MemoryOutline& outline);

// Adds cli_clear_many_ms: `tessel-cli clear FILE --class CLASS` of
// FileName's commonest class, a fresh process on a fresh copy each run.
void BenchmarkCliClearMany(const std::string& fileName, int runs, const std::string& cliProgram, Figures& figures);
