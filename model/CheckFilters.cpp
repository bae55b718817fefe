/*
 * Drops the findings a project chose not to see, first by ignore rules, then by a baseline.
 * BaselineText writes findings as tab-separated lines, ReadBaseline counts such lines back, and
 * UnacceptedFindings looks each finding up by the entry BaselineEntryOf builds, so writing and
 * matching share one key.
 */
#include "CheckFilters.h"

#include "CheckMessages.h"
#include "ShellPattern.h"

#include <algorithm>

namespace {

std::string WithForwardSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    // Repeated, so "././a.dfm" gives "a.dfm"; a bare "./" stays, so no path becomes empty here.
    while (path.size() > 2 && path.compare(0, 2, "./") == 0)
        path.erase(0, 2);
    return path;
}

// Tabs and line breaks would split an entry; a message never holds them
// but a file name may.
std::string OneField(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

} // namespace

std::optional<IgnoreRule> ReadIgnoreRule(std::string_view text)
{
    // The first colon splits, so a path may hold colons itself; with no colon, substr takes the
    // whole text as the rule.
    const std::size_t colon = text.find(':');
    IgnoreRule rule{std::string(text.substr(0, colon)), colon == std::string_view::npos ? "" : std::string(text.substr(colon + 1))};
    for (std::size_t k = 0; k < FindingKindCount; ++k) {
        if (rule.rule == FindingRuleId(static_cast<FindingKind>(k))) {
            rule.path = WithForwardSlashes(rule.path);
            // Ignores looks for the "/" after the path itself, so "src/" must become "src"; a lone
            // "/" is kept.
            while (rule.path.size() > 1 && rule.path.back() == '/')
                rule.path.pop_back();
            return rule;
        }
    }
    return std::nullopt;
}

bool Ignores(const IgnoreRule& rule, const CheckFinding& finding)
{
    if (rule.rule != FindingRuleId(finding.kind))
        return false;
    if (rule.path.empty())
        return true;
    const std::string file = WithForwardSlashes(finding.file);
    // The "/" asked for after the prefix keeps a rule for "src" from covering "src2/a.dfm".
    const bool below = file.size() > rule.path.size() && file.compare(0, rule.path.size(), rule.path) == 0
                       && file[rule.path.size()] == '/';
    return file == rule.path || below || MatchesShellPattern(rule.path, file);
}

BaselineEntry BaselineEntryOf(const CheckFinding& finding)
{
    const std::string file = WithForwardSlashes(finding.file);
    // For example "Button1:TButton.OnClick=Go"; a change to this form makes existing baselines
    // stop matching.
    const std::string subject = finding.object + ":" + finding.className + "." + finding.property + "=" + finding.value;
    return BaselineEntry{FindingRuleId(finding.kind), OneField(file), OneField(subject), OneField(FindingText(finding, file))};
}

std::string BaselineText(const std::vector<CheckFinding>& findings)
{
    std::vector<BaselineEntry> entries;
    for (const CheckFinding& finding : findings)
        entries.push_back(BaselineEntryOf(finding));
    // Equal entries stay as repeated lines, which ReadBaseline counts.
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const BaselineEntry& e : entries)
        text.append(e.rule).append("\t").append(e.file).append("\t").append(e.subject).append("\t").append(e.message).append("\n");
    return text;
}

Baseline ReadBaseline(std::string_view text)
{
    Baseline baseline;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        std::vector<std::string> fields;
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            // The last field has no tab after it: npos as the length takes the rest of the line.
            fields.emplace_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
        // Three tabs make four fields; any other number stops the reading, with the entries before
        // it kept.
        if (fields.size() != 4) {
            baseline.badLine = number;
            return baseline;
        }
        ++baseline.entries[BaselineEntry{fields[0], fields[1], fields[2], fields[3]}];
    }
    return baseline;
}

std::vector<CheckFinding> UnacceptedFindings(std::vector<CheckFinding> findings, Baseline baseline,
                                             const std::vector<IgnoreRule>& ignores)
{
    std::vector<CheckFinding> kept;
    for (CheckFinding& finding : findings) {
        // Ignored findings go first, so that they use up no count of the baseline.
        if (std::any_of(ignores.begin(), ignores.end(), [&](const IgnoreRule& rule) { return Ignores(rule, finding); }))
            continue;
        const auto accepted = baseline.entries.find(BaselineEntryOf(finding));
        if (accepted != baseline.entries.end() && accepted->second > 0) {
            // Baseline is our own copy, so its counts can be used up: an entry standing twice
            // accepts two equal findings, and a third is kept.
            --accepted->second;
            continue;
        }
        kept.push_back(std::move(finding));
    }
    return kept;
}
