#include "Outline.h"

#include "StrTools.h"

#include <charconv>

void MemoryOutline::Clear()
{
    nodes_.clear();
    topLevel_.clear();
    expanded_ = false;
}

Outline::Entry MemoryOutline::AddChild(Entry parent, std::string label)
{
    const Entry e = static_cast<Entry>(nodes_.size());
    std::vector<Entry>& siblings = parent == NoEntry ? topLevel_ : nodes_[static_cast<std::size_t>(parent)].children;
    nodes_.push_back(Node{std::move(label), parent, siblings.size(), {}});
    // nodes_ may have moved: look the parent's list up again.
    (parent == NoEntry ? topLevel_ : nodes_[static_cast<std::size_t>(parent)].children).push_back(e);
    return e;
}

const std::vector<Outline::Entry>& MemoryOutline::Children(Entry e) const
{
    return e == NoEntry ? topLevel_ : nodes_[static_cast<std::size_t>(e)].children;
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

std::size_t LabelLine(std::string_view label)
{
    const std::string_view field = LabelLineField(label);
    std::size_t line = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), line);
    if (error != std::errc() || end != field.data() + field.size() || field.empty())
        return 0;
    return line;
}
