// Timings of the platform-free core on one form file.
#pragma once

#include <map>
#include <string>

using Figures = std::map<std::string, double>;

// Reads FileName and times every step of the core's work on it: reading,
// the line-count baseline, splitting, the outline, marking and clearing the
// root object, writing the result next to the file, and turning the text
// into a binary form and back.
Figures BenchmarkCore(const std::string& fileName, int runs);

// Times turning the binary form file FileName into its text form and that
// text back into the binary form (to_text_ms, to_binary_ms).
Figures BenchmarkBinaryForm(const std::string& fileName, int runs);
