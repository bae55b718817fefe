#include "ShellPattern.h"

#include <fnmatch.h>

bool MatchesShellPattern(const std::string& pattern, const std::string& name)
{
    return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}
