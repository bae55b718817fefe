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

std::size_t BlockEnds::FirstOpenerFrom(std::size_t line) const
{
    const auto answers = [&](std::size_t k) {
        return k <= openers_.size() && (k == openers_.size() || openers_[k] >= line) && (k == 0 || openers_[k - 1] < line);
    };
    for (std::size_t k : {lastFound_, lastFound_ + 1}) {
        if (answers(k))
            return lastFound_ = k;
    }
    lastFound_ = static_cast<std::size_t>(std::lower_bound(openers_.begin(), openers_.end(), line) - openers_.begin());
    return lastFound_;
}

std::optional<std::size_t> BlockEnds::EndOf(std::size_t i) const
{
    const std::size_t k = FirstOpenerFrom(i);
    if (k == openers_.size() || openers_[k] != i || ends_[k] == NoEnd)
        return std::nullopt;
    return ends_[k];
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
    // The lines between the objects inside, which the ends tell without
    // reading the lines; each object's header is read to see that it still
    // stands. One that does not (removed by an earlier step of a removal,
    // or lines changed otherwise) has the block read line by line.
    std::size_t next = b;
    const bool stands = ends.ForEachObjectInside(b, *end, [&](std::size_t header, std::size_t inner) {
        if (ClassifyBlockLine(lineList[header]) != LineKind::Opener)
            return false;
        for (; next < header; ++next)
            own.lines.push_back(next);
        next = inner + 1;
        own.holdsObjects = true;
        return true;
    });
    if (!stands) {
        own = ScanOwnLines(lineList, lineCount, b);
        return;
    }
    for (; next <= *end; ++next)
        own.lines.push_back(next);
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
