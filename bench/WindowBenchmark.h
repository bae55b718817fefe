// Timings of the window, taken in a child process per file so that its peak
// memory is the window's alone.
#pragma once

#include "CoreBenchmark.h"

// Adds the window_* figures for FileName to Figures; Self is this program's
// path, started again as the child. Does nothing in a build without the window.
void BenchmarkWindow(const char* self, const std::string& fileName, int runs, Figures& figures);

// When this process was started as that child, does its work and returns true.
bool RunWindowBenchmarkChild(int argc, char* argv[]);
