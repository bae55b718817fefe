// Matching names against shell patterns, as a user types them for a search.
#pragma once

#include <string>

// True when Name matches Pattern (*, ?, [...] with ! or ^ to negate, and a
// backslash to take the next byte as it is), with ASCII letters of either case alike.
// Both are bytes, on every system: "?" stands for one byte, and bytes beyond
// ASCII match only themselves. A "/" or a leading "." is an ordinary
// character here.
bool MatchesShellPattern(const std::string& pattern, const std::string& name);
