/*
 * Decides whether an object is one the command works on, and words the patterns for messages. One
 * match within a list is enough, but both lists must agree, and an empty list accepts anything.
 */
#include "ObjectSelector.h"

#include "ShellPattern.h"

#include "StrTools.h"

namespace {

bool AnyMatches(const std::vector<std::string>& patterns, std::string_view text)
{
    if (patterns.empty())
        return true;
    const std::string subject(text);
    for (const std::string& pattern : patterns) {
        if (MatchesShellPattern(pattern, subject))
            return true;
    }
    return false;
}

} // namespace

bool ObjectSelector::Matches(std::string_view name, std::string_view type) const
{
    // With class TButton and names btn* and ok*, a TButton okSave passes, a TEdit okSave does not.
    return AnyMatches(classPatterns, type) && AnyMatches(namePatterns, name);
}

std::string ObjectSelector::Described() const
{
    std::string text;
    for (const std::string& pattern : classPatterns)
        text.append(text.empty() ? "" : " ").append("--class ").append(pattern);
    for (const std::string& pattern : namePatterns)
        text.append(text.empty() ? "" : " ").append("--name ").append(pattern);
    return text;
}
