#include "LineChanges.h"

#include <algorithm>
#include <cstring>

char* LineChanges::Room(std::size_t size)
{
    if (size > room_) {
        constexpr std::size_t First = 4096;
        constexpr std::size_t Largest = std::size_t(4) << 20;
        const std::size_t grown = std::min(Largest, First << std::min<std::size_t>(blocks_.size(), 10));
        room_ = std::max(grown, size);
        blocks_.emplace_back(new char[room_]);  // not cleared: every byte is written before it is read
        next_ = blocks_.back().get();
    }
    char* const room = next_;
    next_ += size;
    room_ -= size;
    return room;
}

void LineChanges::Add(std::size_t line, std::string_view before, std::string_view after)
{
    char* const bytes = Room(before.size() + after.size());
    // An empty view may have no bytes behind it, which memcpy may not be given.
    if (!before.empty())
        std::memcpy(bytes, before.data(), before.size());
    if (!after.empty())
        std::memcpy(bytes + before.size(), after.data(), after.size());
    changes_.push_back({line, bytes, before.size(), after.size()});
}

void LineChanges::AddBlanked(std::size_t line, std::string_view before)
{
    char* const bytes = Room(before.size());
    if (!before.empty())
        std::memcpy(bytes, before.data(), before.size());
    changes_.push_back({line, bytes, before.size(), BlankedSize});
}

void LineChanges::Clear()
{
    changes_.clear();
    blocks_.clear();
    next_ = nullptr;
    room_ = 0;
}

void LineChanges::Apply(LineList& lines, std::size_t k, bool forward) const
{
    if (!forward)
        lines.ReplaceLine(Line(k), Before(k));
    else if (Blanked(k))
        lines.Blank(Line(k));
    else
        lines.ReplaceLine(Line(k), After(k));
}
