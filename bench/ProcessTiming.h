// Timing a program run as a fresh process, as a user would start it.
#pragma once

#include <string>
#include <vector>

// Starts Args (found on PATH when no path is given) with standard output and
// error thrown away; returns the milliseconds until it ended, and throws
// when it could not start or did not end with status 0.
double TimeProcess(const std::vector<std::string>& args);

// The middle of Times once sorted.
double Median(std::vector<double> times);
