#include "BlockScan.h"

#include "FormLines.h"

#include <algorithm>

OwnLines ScanOwnLines(const LineList& lineList, std::size_t lineCount, std::size_t b)
{
    OwnLines own;
    const std::size_t last = std::min(lineCount, lineList.size());
    if (b >= last || ClassifyLine(lineList[b]) != LineKind::Opener)
        return own;

    long long depth = -1;
    std::size_t openItems = 0;
    for (std::size_t i = b; i < last; ++i) {
        const LineKind kind = ClassifyLine(lineList[i]);
        if (kind == LineKind::Item)
            ++openItems;
        else if (kind == LineKind::Opener)
            ++depth;
        if (depth == 0)
            own.lines.push_back(i);
        if (kind == LineKind::BlockEnd) {
            if (openItems > 0)
                --openItems;
            else
                --depth;
        }
        if (depth < 0) {
            own.closed = true;
            break;
        }
    }
    return own;
}

ClearResult ClearOwnLines(LineList& lineList, std::size_t lineCount, std::size_t b)
{
    ClearResult result;
    OwnLines own = ScanOwnLines(lineList, lineCount, b);
    if (!own.lines.empty() && !own.closed) {
        result.error = "Clear It: the object has no closing end; nothing was cleared.";
        result.errorLine = std::min(lineCount, lineList.size());
        return result;
    }
    for (std::size_t i : own.lines)
        lineList.Blank(i);
    result.lines = std::move(own.lines);
    return result;
}
