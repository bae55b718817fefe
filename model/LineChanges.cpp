/*
 * Records line edits and replays them on a LineList. Add and AddBlanked copy the bytes into blocks
 * handed out by Room and append one small record, which Apply later reads to restore either side.
 */
#include "LineChanges.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

char* LineChanges::Room(std::size_t size)
{
    if (size > room_) {
        constexpr std::size_t First = 4096;
        constexpr std::size_t Largest = std::size_t(4) << 20;
        // Blocks grow from 4 KB by doubling, and the shift stops at 10, where 4096 << 10 is the 4
        // MB limit.
        const std::size_t grown = std::min(Largest, First << std::min<std::size_t>(blocks_.size(), 10));
        // A request above that gets a block of its own size.
        room_ = std::max(grown, size);
        blocks_.emplace_back(new char[room_]);  // not cleared: every byte is written before it is read
        next_ = blocks_.back().get();
    }
    char* const room = next_;
    next_ += size;
    room_ -= size;
    return room;
}

std::uint32_t LineChanges::Narrow(std::size_t value, std::size_t limit)
{
    if (value > limit)
        throw std::length_error("LineChanges: a form of more than 4 billion lines, or a line of more than 2 GB");
    return static_cast<std::uint32_t>(value);
}

void LineChanges::Add(std::size_t line, std::string_view before, std::string_view after)
{
    const std::uint32_t afterSize = Narrow(after.size(), SizeMask);
    char* const bytes = Room(before.size() + sizeof afterSize + after.size());
    // An empty view may have no bytes behind it, which memcpy may not be given.
    if (!before.empty())
        std::memcpy(bytes, before.data(), before.size());
    // Copied bytewise, since this place may not be aligned for an integer.
    std::memcpy(bytes + before.size(), &afterSize, sizeof afterSize);
    if (!after.empty())
        std::memcpy(bytes + before.size() + sizeof afterSize, after.data(), after.size());
    changes_.push_back({bytes, Narrow(line, UINT32_MAX), Narrow(before.size(), SizeMask) | HasAfter});
}

void LineChanges::AddBlanked(std::size_t line, std::string_view before)
{
    char* const bytes = Room(before.size());
    if (!before.empty())
        std::memcpy(bytes, before.data(), before.size());
    changes_.push_back({bytes, Narrow(line, UINT32_MAX), Narrow(before.size(), SizeMask)});
}

// Views got from Before or After dangle after this.
void LineChanges::Clear()
{
    changes_.clear();
    blocks_.clear();
    next_ = nullptr;
    room_ = 0;
}

// When a line was changed more than once, undo must run from the last change to the first.
void LineChanges::Apply(LineList& lines, std::size_t k, bool forward) const
{
    if (!forward)
        lines.ReplaceLine(Line(k), Before(k));
    else if (Blanked(k))
        lines.Blank(Line(k));
    else
        lines.ReplaceLine(Line(k), After(k));
}
