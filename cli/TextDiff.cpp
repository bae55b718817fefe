#include "TextDiff.h"

#include "StrTools.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t Context = 3;
// How far ahead a line of the new text is looked for among the old lines.
constexpr std::size_t LookAhead = 200;

enum class Op { Same, Gone, Added };

struct Step {
    Op op;
    std::size_t oldLine;  // the old line (Same, Gone), or the old line it stands before (Added)
    std::size_t newLine;
};

// An edit script: the old lines are walked in order; a new line found a
// little ahead among them takes the lines before it away, one not found
// replaces the old line.
std::vector<Step> StepsOf(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b)
{
    std::vector<Step> steps;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) {
            steps.push_back({Op::Same, i++, j++});
            continue;
        }
        const std::size_t limit = std::min(a.size(), i + LookAhead);
        std::size_t k = i + 1;
        while (k < limit && a[k] != b[j])
            ++k;
        if (k < limit) {
            while (i < k)
                steps.push_back({Op::Gone, i++, j});
        } else {
            steps.push_back({Op::Gone, i++, j});
            steps.push_back({Op::Added, i, j++});
        }
    }
    while (i < a.size())
        steps.push_back({Op::Gone, i++, j});
    while (j < b.size())
        steps.push_back({Op::Added, i, j++});
    return steps;
}

void AppendLine(std::string& out, char mark, std::string_view line)
{
    out += mark;
    out.append(line);
    if (line.empty() || (line.back() != '\n' && line.back() != '\r'))
        out += "\n\\ No newline at end of file\n";
}

std::string Range(std::size_t first, std::size_t count)
{
    // An empty side names the line before it, as diff does.
    std::string range = std::to_string(count == 0 ? first : first + 1);
    if (count != 1)
        range += ',' + std::to_string(count);
    return range;
}

} // namespace

std::string UnifiedTextDiff(const std::string& fileName, std::string_view before, std::string_view after)
{
    if (before == after)
        return std::string();
    const std::vector<std::string_view> a = LinesWithBreaks(before);
    const std::vector<std::string_view> b = LinesWithBreaks(after);
    const std::vector<Step> steps = StepsOf(a, b);
    std::string out = "--- " + fileName + "\n+++ " + fileName + "\n";
    for (std::size_t s = 0; s < steps.size();) {
        if (steps[s].op == Op::Same) {
            ++s;
            continue;
        }
        // A hunk: from Context steps before this change to Context after the
        // last change that is closer than twice the context to the next.
        const std::size_t first = s >= Context ? s - Context : 0;
        std::size_t last = s;
        for (std::size_t t = s; t < steps.size(); ++t) {
            if (steps[t].op != Op::Same) {
                if (t > last + 2 * Context)
                    break;
                last = t;
            }
        }
        const std::size_t end = std::min(steps.size(), last + 1 + Context);
        std::size_t oldCount = 0, newCount = 0;
        for (std::size_t t = first; t < end; ++t) {
            oldCount += steps[t].op != Op::Added ? 1 : 0;
            newCount += steps[t].op != Op::Gone ? 1 : 0;
        }
        out += "@@ -" + Range(steps[first].oldLine, oldCount) + " +" + Range(steps[first].newLine, newCount) + " @@\n";
        for (std::size_t t = first; t < end; ++t) {
            const Step& step = steps[t];
            AppendLine(out, step.op == Op::Same ? ' ' : step.op == Op::Gone ? '-' : '+',
                       step.op == Op::Added ? b[step.newLine] : a[step.oldLine]);
        }
        s = end;
    }
    return out;
}
