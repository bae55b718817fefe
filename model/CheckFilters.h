// Which findings of a check a project chooses not to see: rules ignored
// (everywhere or below a path) and a baseline of findings accepted earlier.
// A baseline names each finding by its rule, its file and its message, not
// its line, so that it still matches after lines above it moved.
#pragma once

#include "FormCheck.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// "RULE" or "RULE:PATH": the rule's findings everywhere, or in the files
// PATH names (a file, a folder and everything below it, or a shell pattern).
struct IgnoreRule {
    std::string rule;
    std::string path;  // empty: everywhere
};
// The rule Text says, or none when it names no rule of the check.
std::optional<IgnoreRule> ReadIgnoreRule(std::string_view text);
bool Ignores(const IgnoreRule& rule, const CheckFinding& finding);

// One line of a baseline: the rule, the file as the check was given it
// (with "/" between folders), what the finding is about (object, class,
// property and value: no line number, which moves) and, for the reader,
// the message; separated by tabs. The first three identify the finding.
struct BaselineEntry {
    std::string rule;
    std::string file;
    std::string subject;
    std::string message;  // not compared

    bool operator<(const BaselineEntry& other) const
    {
        return std::tie(rule, file, subject) < std::tie(other.rule, other.file, other.subject);
    }
};
BaselineEntry BaselineEntryOf(const CheckFinding& finding);

// A baseline file's text for Findings, a line each, sorted.
std::string BaselineText(const std::vector<CheckFinding>& findings);

// The entries of a baseline's text, each with how often it stands there;
// or the 1-based line that is no entry.
struct Baseline {
    std::map<BaselineEntry, std::size_t> entries;
    std::size_t badLine = 0;

    bool ok() const { return badLine == 0; }
};
Baseline ReadBaseline(std::string_view text);

// Findings less those the baseline holds (each entry as often as it stands
// there) and those an ignore rule covers.
std::vector<CheckFinding> UnacceptedFindings(std::vector<CheckFinding> findings, Baseline baseline,
                                             const std::vector<IgnoreRule>& ignores);
