// Finds an object's own lines: its header, its properties, its collection
// items and its closing "end", but not the blocks of the objects inside it.
#pragma once

#include "LineList.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct OwnLines {
    std::vector<std::size_t> lines;  // indices into LineList, increasing
    bool closed = false;             // the object's own closing "end" was found
    bool holdsObjects = false;       // an object's header stands among the lines scanned
    // The first line of the scanned range that only looks like a block line.
    std::optional<std::size_t> lookAlike;
};

// The own lines of the block whose header has index B, scanning no further
// than index LineCount - 1. Nothing when line B does not open a block.
OwnLines ScanOwnLines(const LineList& lineList, std::size_t lineCount, std::size_t b);

// Where every block of the lines closes, found in one pass, so that a scan
// of an object's own lines can step over the objects inside it rather than
// read them: reading the own lines of every object then costs the lines
// once, however deep the objects are nested. It stays true while the lines
// change only as removing objects changes them (whole objects' own lines
// blanked, property values rewritten), as the blocks left still close where
// they did, and again when such a change is undone.
class BlockEnds {
public:
    explicit BlockEnds(const LineList& lineList);

    // The "end" closing the block (object or item) opened on line I; none
    // when that block is never closed, or line I opened none.
    std::optional<std::size_t> EndOf(std::size_t i) const;
    // The first line at or after I that only looks like a block line.
    std::optional<std::size_t> LookAlikeFrom(std::size_t i) const;
    // Each object's header with the header of the object it stands in (Top
    // for none), in the order of the lines: from the blocks found, without
    // reading the lines again.
    std::vector<std::pair<std::size_t, std::size_t>> ObjectParents(std::size_t top) const;
    // Calls Visit(header, end) for each object opened inside the block that
    // line B opens and line End closes, and held by no other such object
    // (one inside an item counts), in order. False, having stopped, when
    // one of them is never closed or closes at or after End, or when Visit
    // returns false.
    template <class Visit>
    bool ForEachObjectInside(std::size_t b, std::size_t end, Visit visit) const
    {
        std::size_t k = FirstOpenerFrom(b + 1);
        while (k < openers_.size() && openers_[k] < end) {
            if (!objects_[k]) {
                ++k;  // an item: the objects inside it are the block's
                continue;
            }
            if (ends_[k] == NoEnd || ends_[k] >= end || !visit(openers_[k], ends_[k]))
                return false;
            k = static_cast<std::size_t>(std::upper_bound(openers_.begin() + static_cast<std::ptrdiff_t>(k),
                                                          openers_.end(), ends_[k]) - openers_.begin());
        }
        return true;
    }
    // The header of the innermost object open at line I, a line of no block
    // (for a line inside an item, the object holding the collection); none
    // outside every object.
    std::optional<std::size_t> ObjectAround(std::size_t i) const;

private:
    static constexpr std::size_t NoEnd = static_cast<std::size_t>(-1);
    // The index of the first block opened on line Line or after. Asked
    // mostly in the order of the lines, it looks where the last answer was
    // first: a removal of many objects then costs no search for each.
    std::size_t FirstOpenerFrom(std::size_t line) const;
    mutable std::size_t lastFound_ = 0;  // so a BlockEnds is for one thread
    std::vector<std::size_t> openers_;  // lines opening a block, increasing
    std::vector<std::size_t> ends_;     // the end of each, or NoEnd
    std::vector<bool> objects_;         // whether each opens an object (or an item)
    std::vector<std::size_t> around_;   // the block each stands in (an index into openers_), or NoEnd
    std::vector<std::size_t> lookAlikes_;
};

// ScanOwnLines, stepping over the objects inside block B by Ends, which were
// found in these lines or in lines they came from by removals.
OwnLines ScanOwnLines(const LineList& lineList, std::size_t lineCount, std::size_t b, const BlockEnds& ends);
// The same into Own, whose room is kept from one object to the next.
void ScanOwnLines(const LineList& lineList, std::size_t lineCount, std::size_t b, const BlockEnds& ends, OwnLines& own);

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
// The same, stepping over the objects inside by Ends.
ClearResult ClearableLines(const LineList& lineList, std::size_t lineCount, std::size_t b, const BlockEnds& ends);
// Why the own lines scanned may not be cleared, in a result that holds no
// lines; ok when they may.
ClearResult ClearRefusal(const OwnLines& own, std::size_t lineCount, const LineList& lineList);

// Overwrites the own lines of the block at index B with spaces of the same
// length. Clears nothing when line B no longer opens a block, and nothing,
// with an error, when the block has no closing "end".
ClearResult ClearOwnLines(LineList& lineList, std::size_t lineCount, std::size_t b);
