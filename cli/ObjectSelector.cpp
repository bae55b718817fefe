#include "ObjectSelector.h"

#include "ShellPattern.h"

#include "StrTools.h"

bool ObjectSelector::Matches(std::string_view name, std::string_view type) const
{
    if (className && !SameIgnoringCase(*className, type))
        return false;
    return !namePattern || MatchesShellPattern(*namePattern, std::string(name));
}
