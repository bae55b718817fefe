#include "BlockScan.h"

#include "FormLines.h"

#include <algorithm>
#include <string>

OwnLines ScanOwnLines(const LineList& lineList, std::size_t lineCount, std::size_t b)
{
    OwnLines own;
    const std::size_t last = std::min(lineCount, lineList.size());
    if (b >= last || ClassifyLine(lineList[b]) != LineKind::Opener)
        return own;

    // The blocks opened since the header, innermost last, so that every
    // "end" closes what it really closes: an item, or a nested object.
    enum class Block : char { Item, Object };
    std::vector<Block> open;
    long long depth = -1;
    for (std::size_t i = b; i < last; ++i) {
        const LineKind kind = ClassifyBlockLine(lineList[i]);
        if (kind == LineKind::LookAlike && !own.lookAlike)
            own.lookAlike = i;
        if (kind == LineKind::Item) {
            open.push_back(Block::Item);
        } else if (kind == LineKind::Opener) {
            open.push_back(Block::Object);
            own.holdsObjects = own.holdsObjects || i > b;
            ++depth;
        }
        if (depth == 0)
            own.lines.push_back(i);
        if (kind == LineKind::BlockEnd && !open.empty()) {
            if (open.back() == Block::Object)
                --depth;
            open.pop_back();
        }
        if (depth < 0) {
            own.closed = true;
            break;
        }
    }
    return own;
}

BlockEnds::BlockEnds(const LineList& lineList)
{
    std::vector<std::size_t> open;  // indices into openers_, innermost last
    for (std::size_t i = 0; i < lineList.size(); ++i) {
        const LineKind kind = ClassifyBlockLine(lineList[i]);
        switch (kind) {
        case LineKind::Opener:
        case LineKind::Item:
            around_.push_back(open.empty() ? NoEnd : open.back());
            open.push_back(openers_.size());
            openers_.push_back(i);
            ends_.push_back(NoEnd);
            objects_.push_back(kind == LineKind::Opener);
            break;
        case LineKind::BlockEnd:
            // An "end" closes the innermost open block, as it does for a
            // scan that starts at that block's opener.
            if (!open.empty()) {
                ends_[open.back()] = i;
                open.pop_back();
            }
            break;
        case LineKind::LookAlike:
            lookAlikes_.push_back(i);
            break;
        default:
            break;
        }
    }
}

std::optional<std::size_t> BlockEnds::EndOf(std::size_t i) const
{
    const auto found = std::lower_bound(openers_.begin(), openers_.end(), i);
    if (found == openers_.end() || *found != i)
        return std::nullopt;
    const std::size_t end = ends_[static_cast<std::size_t>(found - openers_.begin())];
    return end == NoEnd ? std::nullopt : std::optional<std::size_t>(end);
}

std::vector<std::pair<std::size_t, std::size_t>> BlockEnds::ObjectParents(std::size_t top) const
{
    std::vector<std::pair<std::size_t, std::size_t>> parents;
    std::vector<std::size_t> open;     // indices into openers_ of the blocks open, innermost last
    std::vector<std::size_t> objects;  // the headers of the objects among them
    for (std::size_t k = 0; k < openers_.size(); ++k) {
        const std::size_t line = openers_[k];
        // An inner block closes before the block around it; one never
        // closed stays open to the end, and so do those around it.
        while (!open.empty() && ends_[open.back()] != NoEnd && ends_[open.back()] < line) {
            if (objects_[open.back()])
                objects.pop_back();
            open.pop_back();
        }
        if (objects_[k]) {
            parents.emplace_back(line, objects.empty() ? top : objects.back());
            objects.push_back(line);
        }
        open.push_back(k);
    }
    return parents;
}

std::optional<std::size_t> BlockEnds::ObjectAround(std::size_t i) const
{
    // The last block opened before I, then outward to the first still open
    // at I that is an object.
    const auto after = std::upper_bound(openers_.begin(), openers_.end(), i);
    std::size_t k = after == openers_.begin() ? NoEnd : static_cast<std::size_t>(after - openers_.begin()) - 1;
    while (k != NoEnd && ((ends_[k] != NoEnd && ends_[k] < i) || !objects_[k]))
        k = around_[k];
    return k == NoEnd ? std::nullopt : std::optional<std::size_t>(openers_[k]);
}

std::optional<std::size_t> BlockEnds::LookAlikeFrom(std::size_t i) const
{
    const auto found = std::lower_bound(lookAlikes_.begin(), lookAlikes_.end(), i);
    return found == lookAlikes_.end() ? std::nullopt : std::optional<std::size_t>(*found);
}

OwnLines ScanOwnLines(const LineList& lineList, std::size_t lineCount, std::size_t b, const BlockEnds& ends)
{
    OwnLines own;
    ScanOwnLines(lineList, lineCount, b, ends, own);
    return own;
}

void ScanOwnLines(const LineList& lineList, std::size_t lineCount, std::size_t b, const BlockEnds& ends, OwnLines& own)
{
    own.lines.clear();
    own.closed = false;
    own.holdsObjects = false;
    own.lookAlike.reset();
    const std::size_t last = std::min(lineCount, lineList.size());
    if (b >= last || ClassifyLine(lineList[b]) != LineKind::Opener)
        return;
    // A block left open is read line by line, to where the scan gives up.
    const std::optional<std::size_t> end = ends.EndOf(b);
    if (!end || *end >= last) {
        own = ScanOwnLines(lineList, lineCount, b);
        return;
    }
    own.closed = true;
    own.lookAlike = ends.LookAlikeFrom(b);
    if (own.lookAlike && *own.lookAlike > *end)
        own.lookAlike.reset();
    own.lines.push_back(b);
    for (std::size_t i = b + 1; i < *end; ++i) {
        if (ClassifyBlockLine(lineList[i]) != LineKind::Opener) {
            own.lines.push_back(i);
            continue;
        }
        const std::optional<std::size_t> inner = ends.EndOf(i);
        if (!inner || *inner >= *end) {  // lines changed otherwise than by removals
            own = ScanOwnLines(lineList, lineCount, b);
            return;
        }
        own.holdsObjects = true;
        i = *inner;
    }
    own.lines.push_back(*end);
}

ClearResult ClearRefusal(const OwnLines& own, std::size_t lineCount, const LineList& lineList)
{
    ClearResult result;
    if (!own.lines.empty() && !own.closed) {
        result.failure = ClearFailure::Unclosed;
        result.errorLine = std::min(lineCount, lineList.size());
    } else if (own.lookAlike) {
        // Blanking on a misread block would break the form: refuse instead.
        result.failure = ClearFailure::LookAlike;
        result.errorLine = *own.lookAlike + 1;
    }
    return result;
}

namespace {

ClearResult ClearableOwnLines(OwnLines own, std::size_t lineCount, const LineList& lineList)
{
    ClearResult result = ClearRefusal(own, lineCount, lineList);
    if (result.ok())
        result.lines = std::move(own.lines);
    return result;
}

} // namespace

ClearResult ClearableLines(const LineList& lineList, std::size_t lineCount, std::size_t b)
{
    return ClearableOwnLines(ScanOwnLines(lineList, lineCount, b), lineCount, lineList);
}

ClearResult ClearableLines(const LineList& lineList, std::size_t lineCount, std::size_t b, const BlockEnds& ends)
{
    return ClearableOwnLines(ScanOwnLines(lineList, lineCount, b, ends), lineCount, lineList);
}

ClearResult ClearOwnLines(LineList& lineList, std::size_t lineCount, std::size_t b)
{
    ClearResult result = ClearableLines(lineList, lineCount, b);
    for (std::size_t i : result.lines)
        lineList.Blank(i);
    return result;
}
