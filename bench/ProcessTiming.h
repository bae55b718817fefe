// Timing a program run as a fresh process, as a user would start it.
#pragma once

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

// MeasureProcess's milliseconds.
double TimeProcess(const std::vector<std::string>& args);

// The middle of Times once sorted.
double Median(std::vector<double> times);
