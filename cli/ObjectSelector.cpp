#include "ObjectSelector.h"

#include "ShellPattern.h"

#include <algorithm>
#include <cctype>

namespace {

// Class names are identifiers: only ASCII letters have another case.
bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

bool ObjectSelector::Matches(std::string_view name, std::string_view type) const
{
    if (className && !SameIgnoringCase(*className, type))
        return false;
    return !namePattern || MatchesShellPattern(*namePattern, std::string(name));
}
