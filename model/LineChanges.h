// The lines one edit changed, in order, to be undone or redone: the bytes of
// each line before the change, and after it unless it was blanked. A removal
// may change a million lines, so their bytes stand side by side in a few
// blocks that never move and each change is four numbers: no line costs an
// allocation, and growing copies nothing.
#pragma once

#include "LineList.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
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
    std::string_view Before(std::size_t k) const
    {
        const Change& change = changes_[k];
        return std::string_view(change.bytes, change.beforeSize & SizeMask);
    }
    bool Blanked(std::size_t k) const { return (changes_[k].beforeSize & HasAfter) == 0; }
    // Empty for a blanked line.
    std::string_view After(std::size_t k) const
    {
        if (Blanked(k))
            return std::string_view();
        const Change& change = changes_[k];
        const char* const after = change.bytes + (change.beforeSize & SizeMask);
        std::uint32_t afterSize;
        std::memcpy(&afterSize, after, sizeof afterSize);
        return std::string_view(after + sizeof afterSize, afterSize);
    }

    // Makes the line of change K what it was after the change (Forward) or
    // before.
    void Apply(LineList& lines, std::size_t k, bool forward) const;

private:
    // Sixteen bytes for each change: a removal of a million lines keeps
    // sixteen megabytes of them. A line changed otherwise than blanked has
    // the size of its bytes after, then those bytes, behind its bytes before.
    static constexpr std::uint32_t HasAfter = std::uint32_t(1) << 31;
    static constexpr std::uint32_t SizeMask = HasAfter - 1;
    struct Change {
        const char* bytes;  // the bytes before
        std::uint32_t line;
        std::uint32_t beforeSize;  // with HasAfter unless the line was blanked
    };
    static std::uint32_t Narrow(std::size_t value, std::size_t limit);
    // Room for Size bytes that stays where it is.
    char* Room(std::size_t size);

    std::deque<Change> changes_;
    // Blocks of bytes, each twice the one before up to a limit: an edit of
    // a few lines holds little.
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    std::size_t room_ = 0;  // bytes left after next_ in the last block
};
