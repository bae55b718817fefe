// Matching names against shell patterns, as a user types them for a search.
#pragma once

#include <string>

// True when Name matches Pattern (*, ?, [...] as in the shell), with letters
// of any case alike. A "/" or a leading "." is an ordinary character here.
bool MatchesShellPattern(const std::string& pattern, const std::string& name);
