#include "Outline.h"

#include "StrTools.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

void MemoryOutline::Clear()
{
    nodeBlocks_.clear();
    size_ = 0;
    labelBlocks_.clear();
    labelRoom_ = 0;
    topLevelCount_ = 0;
    childList_.clear();
    childStart_.clear();
    childrenIndexed_ = false;
    expanded_ = false;
}

const char* MemoryOutline::StoreLabel(std::string_view label)
{
    if (label.size() > labelRoom_) {
        labelRoom_ = std::max(LabelBlockSize, label.size());
        labelBlocks_.push_back(AllocateHugePageBlock(labelRoom_));
        nextLabel_ = labelBlocks_.back().get();
    }
    char* stored = nextLabel_;
    std::memcpy(stored, label.data(), label.size());
    nextLabel_ += label.size();
    labelRoom_ -= label.size();
    return stored;
}

Outline::Entry MemoryOutline::AddChild(Entry parent, std::string label)
{
    const Entry e = static_cast<Entry>(size_);
    std::uint32_t& siblings = parent == NoEntry ? topLevelCount_ : At(parent).childCount;
    const Node node{StoreLabel(label), static_cast<std::uint32_t>(label.size()), siblings,
                    static_cast<std::int32_t>(parent), 0};
    ++siblings;
    if ((size_ & NodeMask) == 0)
        nodeBlocks_.push_back(AllocateHugePageBlock((NodeMask + 1) * sizeof(Node)));
    new (&At(e)) Node(node);
    ++size_;
    childrenIndexed_ = false;
    return e;
}

void MemoryOutline::IndexChildren() const
{
    // Slot 0 holds the top level, slot E + 1 the children of entry E.
    childStart_.assign(size_ + 2, 0);
    childStart_[1] = topLevelCount_;
    for (std::size_t e = 0; e < size_; ++e)
        childStart_[e + 2] = childStart_[e + 1] + At(static_cast<Entry>(e)).childCount;
    childList_.resize(size_);
    std::vector<std::uint32_t> next(childStart_.begin(), childStart_.end() - 1);
    for (std::size_t e = 0; e < size_; ++e)
        childList_[next[static_cast<std::size_t>(At(static_cast<Entry>(e)).parent + 1)]++] = static_cast<std::uint32_t>(e);
    childrenIndexed_ = true;
}

EntryRange MemoryOutline::Children(Entry e) const
{
    if (!childrenIndexed_)
        IndexChildren();
    const std::size_t slot = static_cast<std::size_t>(e + 1);
    return EntryRange(childList_.data() + childStart_[slot], childStart_[slot + 1] - childStart_[slot]);
}

int MemoryOutline::Depth(Entry e) const
{
    int depth = 0;
    for (Entry p = Parent(e); p != NoEntry; p = Parent(p))
        ++depth;
    return depth;
}

std::string_view LabelLineField(std::string_view label)
{
    const std::size_t colon = label.rfind(':');
    return Trim(label.substr(colon == std::string_view::npos ? 0 : colon + 1));
}

std::string_view LabelName(std::string_view label)
{
    return label.substr(0, label.find(" : "));
}

std::string_view LabelClass(std::string_view label)
{
    const std::size_t nameEnd = label.find(" : ");
    const std::size_t lineStart = label.rfind(" : ");
    if (nameEnd == std::string_view::npos || lineStart == nameEnd)
        return std::string_view();
    return label.substr(nameEnd + 3, lineStart - nameEnd - 3);
}

std::size_t LabelLine(std::string_view label)
{
    const std::string_view field = LabelLineField(label);
    std::size_t line = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), line);
    if (error != std::errc() || end != field.data() + field.size() || field.empty())
        return 0;
    return line;
}
