// Timing the reading of a real project's forms and units, and how far
// removals from its forms reach into their families.
#pragma once

#include <iosfwd>
#include <string>

// Reads the project in Folder Runs times and prints the median time; then
// plans the removal of every object each form declares (none is saved) and
// prints how many of them reached other forms, and how many forms.
void BenchmarkProject(const std::string& folder, int runs, std::ostream& out);
