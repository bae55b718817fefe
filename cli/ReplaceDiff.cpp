/*
 * Writes unified diffs from lists of changed line ranges. FormEditsDiff derives the ranges from
 * the line edits and from line breaks the save changes; TextDiff finds a single range by trimming
 * what both texts share at their ends. Both pass them to Diff, which groups nearby ranges into
 * hunks and adds the context. Lines are views into the texts, so the texts must outlive the call
 * to Diff.
 */
#include "ReplaceDiff.h"

#include "StrTools.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t Context = 3;

// Lines [oldFirst, oldEnd) became lines [newFirst, newEnd).
struct Block {
    // Line numbers here count from 0. Equal first and end on one side mean that nothing was there
    // (an insertion) or nothing is left (a deletion).
    std::size_t oldFirst;
    std::size_t oldEnd;
    std::size_t newFirst;
    std::size_t newEnd;
};

// Each line with its break.
std::vector<std::string_view> LinesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        // A last line without a break ends with the text; an empty text gives no lines.
        end = end == std::string_view::npos ? text.size() : end + LineBreakLength(text, end);
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

std::string Range(std::size_t first, std::size_t count)
{
    // An empty range names the line before it, as diff does.
    std::string range = std::to_string(count == 0 ? first : first + 1);
    // A count of 1 is left out: from index 4, one line is "5", three lines are "5,3" and none is
    // "4,0".
    if (count != 1)
        range += ',' + std::to_string(count);
    return range;
}

void AppendLine(std::string& out, char mark, std::string_view line)
{
    out += mark;
    out.append(line);
    if (line.empty() || (line.back() != '\n' && line.back() != '\r'))
        out.append("\n\\ No newline at end of file\n");
}

std::string Diff(const std::string& fileName, const std::vector<std::string_view>& before,
                 const std::vector<std::string_view>& after, const std::vector<Block>& blocks)
{
    if (blocks.empty())
        return std::string();
    std::string out = "--- " + fileName + "\n+++ " + fileName + "\n";
    for (std::size_t b = 0; b < blocks.size();) {
        // Blocks whose contexts meet share a hunk.
        std::size_t last = b;
        // Up to six unchanged lines between two blocks keep them in one hunk: after a block ending
        // at 10, one starting at 16 joins and one at 17 does not.
        while (last + 1 < blocks.size() && blocks[last + 1].oldFirst <= blocks[last].oldEnd + 2 * Context)
            ++last;
        const std::size_t lead = std::min(Context, blocks[b].oldFirst);
        const std::size_t trail = std::min(Context, before.size() - blocks[last].oldEnd);
        const std::size_t oldFirst = blocks[b].oldFirst - lead;
        const std::size_t oldEnd = blocks[last].oldEnd + trail;
        // Can not go below zero: the lead lines are unchanged, so each has its counterpart in the
        // new text.
        const std::size_t newFirst = blocks[b].newFirst - lead;
        const std::size_t newEnd = blocks[last].newEnd + trail;
        out += "@@ -" + Range(oldFirst, oldEnd - oldFirst) + " +" + Range(newFirst, newEnd - newFirst) + " @@\n";
        std::size_t oldAt = oldFirst;
        for (std::size_t k = b; k <= last; ++k) {
            for (; oldAt < blocks[k].oldFirst; ++oldAt)
                AppendLine(out, ' ', before[oldAt]);
            for (std::size_t i = blocks[k].oldFirst; i < blocks[k].oldEnd; ++i)
                AppendLine(out, '-', before[i]);
            for (std::size_t i = blocks[k].newFirst; i < blocks[k].newEnd; ++i)
                AppendLine(out, '+', after[i]);
            oldAt = blocks[k].oldEnd;
        }
        for (; oldAt < oldEnd; ++oldAt)
            AppendLine(out, ' ', before[oldAt]);
        b = last + 1;
    }
    return out;
}

} // namespace

std::string FormEditsDiff(const std::string& fileName, const LineList& lines, const std::vector<LineEdit>& edits,
                          LineBreakMode saved)
{
    std::string storage;
    const std::string_view beforeText = lines.TextToSave(LineBreakMode::Keep, storage);
    std::string afterText = TextWithEdits(lines, edits);
    if (saved != LineBreakMode::Keep) {
        const LineList afterLines(std::move(afterText));
        // TextToSave may return a view into this string or into afterLines, so the text is copied
        // out while both still exist.
        std::string savedStorage;
        afterText = std::string(afterLines.TextToSave(saved, savedStorage));
    }
    const std::vector<std::string_view> before = LinesOf(beforeText);
    const std::vector<std::string_view> after = LinesOf(afterText);
    std::vector<Block> blocks;
    // The edits must be in line order, one a line at most: the iterator only moves forward, and an
    // edit it passed by would hold up all later ones.
    auto edit = edits.begin();
    std::size_t newAt = 0;
    for (std::size_t oldAt = 0; oldAt < before.size(); ++oldAt) {
        // An edited line becomes its edit's lines; any other stays one line,
        // changed only when the save ends it otherwise.
        const bool edited = edit != edits.end() && edit->line == oldAt;
        const std::size_t count = edited ? (edit++)->becomes.size() : 1;
        // For an edited line after[newAt] is not read; it may lie past the end when the last line
        // was taken away.
        if (edited || before[oldAt] != after[newAt]) {
            if (!blocks.empty() && blocks.back().oldEnd == oldAt) {
                blocks.back().oldEnd += 1;
                blocks.back().newEnd += count;
            } else {
                blocks.push_back({oldAt, oldAt + 1, newAt, newAt + count});
            }
        }
        newAt += count;
    }
    return Diff(fileName, before, after, blocks);
}

std::string TextDiff(const std::string& fileName, std::string_view beforeText, std::string_view afterText)
{
    const std::vector<std::string_view> before = LinesOf(beforeText);
    const std::vector<std::string_view> after = LinesOf(afterText);
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    if (head == before.size() && head == after.size())
        return std::string();
    std::size_t tail = 0;
    // The tail stops where the head ended, so no line is counted in both. From two equal lines to
    // one, head is 1 and tail stays 0, which leaves the second line as the one removed.
    while (tail < before.size() - head && tail < after.size() - head
           && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    return Diff(fileName, before, after, {{head, before.size() - tail, head, after.size() - tail}});
}
