// The lines one edit changed, in order, to be undone or redone: the bytes of
// each line before the change, and after it unless it was blanked. A removal
// may change a million lines, so their bytes stand side by side in a few
// blocks that never move and each change is four numbers: no line costs an
// allocation, and growing copies nothing.
#pragma once

#include "LineList.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

class LineChanges {
public:
    // Line became After.
    void Add(std::size_t line, std::string_view before, std::string_view after);
    // Line became as many spaces as Before has bytes; no copy of the spaces
    // is kept.
    void AddBlanked(std::size_t line, std::string_view before);
    void Clear();

    std::size_t size() const { return changes_.size(); }
    bool empty() const { return changes_.empty(); }
    std::size_t Line(std::size_t k) const { return changes_[k].line; }
    std::string_view Before(std::size_t k) const { return std::string_view(changes_[k].bytes, changes_[k].beforeSize); }
    bool Blanked(std::size_t k) const { return changes_[k].afterSize == BlankedSize; }
    // Empty for a blanked line.
    std::string_view After(std::size_t k) const
    {
        const Change& change = changes_[k];
        return Blanked(k) ? std::string_view() : std::string_view(change.bytes + change.beforeSize, change.afterSize);
    }

    // Makes the line of change K what it was after the change (Forward) or
    // before.
    void Apply(LineList& lines, std::size_t k, bool forward) const;

private:
    static constexpr std::size_t BlankedSize = static_cast<std::size_t>(-1);
    struct Change {
        std::size_t line;
        const char* bytes;  // the bytes before, which the bytes after follow
        std::size_t beforeSize;
        std::size_t afterSize;  // BlankedSize for a blanked line
    };
    // Room for Size bytes that stays where it is.
    char* Room(std::size_t size);

    std::deque<Change> changes_;
    // Blocks of bytes, each twice the one before up to a limit: an edit of
    // a few lines holds little.
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    std::size_t room_ = 0;  // bytes left after next_ in the last block
};
