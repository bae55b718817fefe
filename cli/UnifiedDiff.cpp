#include "UnifiedDiff.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t Context = 3;


struct Hunk {
    std::size_t first;  // the first line shown
    std::size_t end;    // one past the last line shown
};

// Changes closer than twice the context share one hunk, as their contexts
// would meet.
std::vector<Hunk> HunksOf(const std::vector<std::size_t>& changed, std::size_t lineCount)
{
    std::vector<Hunk> hunks;
    for (std::size_t line : changed) {
        const std::size_t first = line >= Context ? line - Context : 0;
        const std::size_t end = std::min(lineCount, line + 1 + Context);
        if (!hunks.empty() && first <= hunks.back().end)
            hunks.back().end = end;
        else
            hunks.push_back({first, end});
    }
    return hunks;
}

// "START,COUNT", or "START" alone for one line, as diff writes it.
std::string Range(const Hunk& hunk)
{
    std::string range = std::to_string(hunk.first + 1);
    if (hunk.end - hunk.first != 1)
        range += ',' + std::to_string(hunk.end - hunk.first);
    return range;
}

// A hunk line ends with the line's own break, so that patch applies the diff
// to the file as it is: the old side's as read, the new side's as saved.
void AppendLine(std::string& out, char mark, std::string_view line, LineBreak lineBreak)
{
    out += mark;
    out.append(line);
    if (lineBreak == LineBreak::None)
        out += "\n\\ No newline at end of file\n";
    else
        out.append(LineBreakBytes(lineBreak));
}

void AppendHunk(std::string& out, const Hunk& hunk, const LineList& lines,
                const std::map<std::size_t, std::string>& before, LineBreakMode saved)
{
    const std::string range = Range(hunk);
    out += "@@ -" + range + " +" + range + " @@\n";
    for (std::size_t i = hunk.first; i < hunk.end;) {
        if (!before.count(i)) {
            AppendLine(out, ' ', lines[i], lines.BreakAsRead(i));
            ++i;
            continue;
        }
        // A run of changed lines: all of the old ones, then all of the new.
        std::size_t runEnd = i;
        while (runEnd < hunk.end && before.count(runEnd))
            ++runEnd;
        for (std::size_t k = i; k < runEnd; ++k)
            AppendLine(out, '-', before.at(k), lines.BreakAsRead(k));
        for (std::size_t k = i; k < runEnd; ++k)
            AppendLine(out, '+', lines[k], lines.SavedBreak(k, saved));
        i = runEnd;
    }
}

} // namespace

std::string UnifiedDiff(const std::string& fileName, const LineList& lines,
                        const std::map<std::size_t, std::string>& before, LineBreakMode saved)
{
    // A line whose break the save changes differs too.
    std::map<std::size_t, std::string> differing;
    for (const auto& [line, text] : before) {
        if (lines[line] != text)
            differing.emplace(line, text);
    }
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (lines.BreakAsRead(line) != lines.SavedBreak(line, saved))
            differing.emplace(line, std::string(lines[line]));
    }
    if (differing.empty())
        return std::string();
    std::vector<std::size_t> changed;
    for (const auto& entry : differing)
        changed.push_back(entry.first);
    std::string out = "--- " + fileName + "\n+++ " + fileName + "\n";
    for (const Hunk& hunk : HunksOf(changed, lines.size()))
        AppendHunk(out, hunk, lines, differing, saved);
    return out;
}

std::map<std::size_t, std::string> LinesBefore(const LineChanges& changes)
{
    std::map<std::size_t, std::string> before;
    for (std::size_t k = 0; k < changes.size(); ++k)
        before.emplace(changes.Line(k), changes.Before(k));
    return before;
}
