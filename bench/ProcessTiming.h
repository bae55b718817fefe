// Timing a program run as a fresh process, as a user would start it.
#pragma once

#include <optional>

#include <string>
#include <vector>

struct ProcessCost {
    double ms = 0;          // from its start until it ended
    double peakRssMb = 0;   // the most memory it held at once, in MB of 2^20 bytes
};

// Starts Args (found on PATH when no path is given) with standard output and
// error thrown away; returns what it cost, and throws when it could not
// start or did not end with status 0.
ProcessCost MeasureProcess(const std::vector<std::string>& args);

// MeasureProcess run from a fresh small process, Self (this benchmark's
// program) started anew: Linux counts the memory a process held when it
// started another program in that program's peak, so a program started
// straight from this benchmark would be charged with the benchmark's own.
ProcessCost MeasureProcessApart(const std::string& self, const std::vector<std::string>& args);

// When started as MeasureProcessApart starts Self, measures the program and
// prints its cost on standard output, and returns true (false otherwise).
bool RunMeasureProcessChild(int argc, char* argv[]);

// MeasureProcess's milliseconds.
double TimeProcess(const std::vector<std::string>& args);

// The middle of Times once sorted.
double Median(std::vector<double> times);

// What the program Words name (the first is the program, looked up on the
// PATH when it has no folder) prints on standard output; none when it can
// not be started or does not exit with 0.
std::optional<std::string> OutputOfProgram(const std::vector<std::string>& words);
