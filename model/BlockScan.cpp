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

ClearResult ClearableLines(const LineList& lineList, std::size_t lineCount, std::size_t b)
{
    ClearResult result;
    OwnLines own = ScanOwnLines(lineList, lineCount, b);
    if (!own.lines.empty() && !own.closed) {
        result.failure = ClearFailure::Unclosed;
        result.errorLine = std::min(lineCount, lineList.size());
        return result;
    }
    // Blanking on a misread block would break the form: refuse instead.
    if (own.lookAlike) {
        result.failure = ClearFailure::LookAlike;
        result.errorLine = *own.lookAlike + 1;
        return result;
    }
    result.lines = std::move(own.lines);
    return result;
}

ClearResult ClearOwnLines(LineList& lineList, std::size_t lineCount, std::size_t b)
{
    ClearResult result = ClearableLines(lineList, lineCount, b);
    for (std::size_t i : result.lines)
        lineList.Blank(i);
    return result;
}
