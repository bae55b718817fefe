// Finds an object's own lines: its header, its properties, its collection
// items and its closing "end", but not the blocks of the objects inside it.
#pragma once

#include "LineList.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct OwnLines {
    std::vector<std::size_t> lines;  // indices into LineList, increasing
    bool closed = false;             // the object's own closing "end" was found
    // The first line of the scanned range that only looks like a block line.
    std::optional<std::size_t> lookAlike;
};

// The own lines of the block whose header has index B, scanning no further
// than index LineCount - 1. Nothing when line B does not open a block.
OwnLines ScanOwnLines(const LineList& lineList, std::size_t lineCount, std::size_t b);

enum class ClearFailure {
    None,
    Unclosed,   // the object has no closing "end"
    LookAlike,  // a line in its range only looks like a block line
};

struct ClearResult {
    std::vector<std::size_t> lines;  // the lines now made of spaces
    ClearFailure failure = ClearFailure::None;
    std::size_t errorLine = 0;       // 1-based line where the scan gave up

    bool ok() const { return failure == ClearFailure::None; }
};

// The own lines that clearing the block at index B would blank, or why it
// would be refused; changes nothing.
ClearResult ClearableLines(const LineList& lineList, std::size_t lineCount, std::size_t b);

// Overwrites the own lines of the block at index B with spaces of the same
// length. Clears nothing when line B no longer opens a block, and nothing,
// with an error, when the block has no closing "end".
ClearResult ClearOwnLines(LineList& lineList, std::size_t lineCount, std::size_t b);
