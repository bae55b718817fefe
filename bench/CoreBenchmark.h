// Timings of the platform-free core on one form file.
#pragma once

#include <map>
#include <string>

using Figures = std::map<std::string, double>;

// Reads FileName and times every step of the core's work on it: reading,
// the line-count baseline, splitting, the outline, marking and clearing the
// root object, and writing the result next to the file.
Figures BenchmarkCore(const std::string& fileName, int runs);
