// The outline of a form file: one labelled entry per object header, nested as
// the blocks are nested. The builder sees only the three operations of
// Outline; the window puts its tree view behind them, the tests and the
// command line use MemoryOutline.
#pragma once

#include "MemoryHints.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Outline {
public:
    // An entry handle; NoEntry stands for the top level.
    using Entry = std::ptrdiff_t;
    static constexpr Entry NoEntry = -1;

    virtual ~Outline() = default;
    virtual void Clear() = 0;
    // Adds an entry as the last child of Parent (or at top level) and returns it.
    virtual Entry AddChild(Entry parent, std::string label) = 0;
    virtual void FullExpand() = 0;
};

// The entries of one parent, in order.
class EntryRange {
public:
    EntryRange(const std::uint32_t* first, std::size_t count) : first_(first), count_(count) {}
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Outline::Entry operator[](std::size_t i) const { return static_cast<Outline::Entry>(first_[i]); }

private:
    const std::uint32_t* first_;
    std::size_t count_;
};

// An outline held in memory; entries are numbered in the order they were
// added. An entry costs its label's bytes and a few numbers, as forms of
// hundreds of thousands of objects are outlined whole.
class MemoryOutline : public Outline {
public:
    void Clear() override;
    Entry AddChild(Entry parent, std::string label) override;
    void FullExpand() override { expanded_ = true; }

    std::size_t size() const { return size_; }
    std::string_view Label(Entry e) const
    {
        const Node& node = At(e);
        return std::string_view(node.label, node.labelSize);
    }
    Entry Parent(Entry e) const { return At(e).parent; }
    // Children of E in order; NoEntry gives the top-level entries.
    EntryRange Children(Entry e) const;
    // Position of E among its parent's children.
    std::size_t Row(Entry e) const { return At(e).row; }
    int Depth(Entry e) const;
    bool expanded() const { return expanded_; }

private:
    struct Node {
        const char* label;
        std::uint32_t labelSize;
        std::uint32_t row;
        std::int32_t parent;
        std::uint32_t childCount;
    };
    // Nodes and labels are kept in blocks that never move: growing the
    // outline copies nothing.
    static constexpr int NodeBlockBits = 16;
    static constexpr std::size_t LabelBlockSize = 2 << 20;
    Node& At(Entry e)
    {
        Node* block = reinterpret_cast<Node*>(nodeBlocks_[static_cast<std::size_t>(e) >> NodeBlockBits].get());
        return block[static_cast<std::size_t>(e) & NodeMask];
    }
    const Node& At(Entry e) const { return const_cast<MemoryOutline*>(this)->At(e); }
    static constexpr std::size_t NodeMask = (std::size_t(1) << NodeBlockBits) - 1;
    const char* StoreLabel(std::string_view label);
    void IndexChildren() const;

    std::vector<std::unique_ptr<char[], FreeHugePageBlock>> nodeBlocks_;
    std::size_t size_ = 0;
    std::vector<std::unique_ptr<char[], FreeHugePageBlock>> labelBlocks_;
    char* nextLabel_ = nullptr;
    std::size_t labelRoom_ = 0;  // bytes left after nextLabel_ in the last block
    std::uint32_t topLevelCount_ = 0;
    // Every parent's children side by side, the top level first: made on the
    // first question after the outline changed.
    mutable std::vector<std::uint32_t> childList_;
    mutable std::vector<std::uint32_t> childStart_;
    mutable bool childrenIndexed_ = false;
    bool expanded_ = false;
};

// The field of an entry's label that names its header line: the text after
// its last ":", trimmed.
std::string_view LabelLineField(std::string_view label);

// The object's name and class in an entry's label ("Name : Class : Line").
std::string_view LabelName(std::string_view label);
std::string_view LabelClass(std::string_view label);

// The header line number an entry's label names, or 0 when its line field is
// not a decimal number.
std::size_t LabelLine(std::string_view label);
