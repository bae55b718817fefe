// The outline of a form file: one entry per object header, nested as the
// blocks are nested. Each entry holds what its header says (name, class,
// kind, child-order marker) and the header's line, as values; its label
// ("Name : Class : Line") is made from them only to be shown. The builder
// fills an outline through Outline's operations (Clear, AddChild,
// FullExpand); MemoryOutline is the one kind there is, and the window (whose
// tree model shows one), the command line and the tests read it.
#pragma once

#include "FormLines.h"
#include "MemoryHints.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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
    // Adds the object whose header (on HeaderLine, 1-based) says Header as
    // the last child of Parent (or at top level) and returns its entry.
    virtual Entry AddChild(Entry parent, const HeaderFacts& header, std::size_t headerLine) = 0;
    virtual void FullExpand() = 0;
};

// The entries of one parent, in order.
class EntryRange {
public:
    EntryRange(const std::uint32_t* first, std::size_t count) : first_(first), count_(count) {}
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Outline::Entry operator[](std::size_t i) const { return static_cast<Outline::Entry>(first_[i]); }
    const std::uint32_t* begin() const { return first_; }
    const std::uint32_t* end() const { return first_ + count_; }

private:
    const std::uint32_t* first_;
    std::size_t count_;
};

// An outline held in memory; entries are numbered in the order they were
// added, which is the order of their header lines. An entry costs its name's
// and class's bytes and a few numbers, as forms of hundreds of thousands of
// objects are outlined whole.
class MemoryOutline : public Outline {
public:
    void Clear() override;
    Entry AddChild(Entry parent, const HeaderFacts& header, std::size_t headerLine) override;
    void FullExpand() override { expanded_ = true; }

    std::size_t size() const { return size_; }
    std::string_view Name(Entry e) const
    {
        const Node& node = At(e);
        return std::string_view(node.text, node.nameSize);
    }
    std::string_view Class(Entry e) const
    {
        const Node& node = At(e);
        return std::string_view(node.text + node.nameSize, node.classSize);
    }
    // The header's line number, 1-based.
    std::size_t HeaderLine(Entry e) const { return static_cast<std::size_t>(At(e).headerLine); }
    ObjectKind Kind(Entry e) const { return static_cast<ObjectKind>(At(e).kind); }
    // The N of a "[N]" after the class, or none.
    std::optional<std::int32_t> ChildOrder(Entry e) const
    {
        const Node& node = At(e);
        return node.hasChildOrder ? std::optional<std::int32_t>(node.childOrder) : std::nullopt;
    }
    // "Name : Class : Line", as the outline is shown.
    std::string Label(Entry e) const;
    void AppendLabel(Entry e, std::string& out) const;
    // The label written at Out, which has room for LabelRoom(E) bytes; the
    // end of what was written. For a listing of many entries.
    std::size_t LabelRoom(Entry e) const
    {
        const Node& node = At(e);
        return node.nameSize + node.classSize + LabelNumberRoom;
    }
    char* WriteLabel(Entry e, char* out) const;

    // The entry whose header is on Line (1-based), or NoEntry.
    Entry EntryAtLine(std::size_t line) const;
    // EntryAtLine(h + 1) for each H of Headers, line indices counted from
    // 0; headers in the order of the lines are matched in one walk.
    std::vector<Entry> EntriesAtHeaders(const std::vector<std::size_t>& headers) const;

    Entry Parent(Entry e) const { return At(e).parent; }
    // Children of E in order; NoEntry gives the top-level entries.
    EntryRange Children(Entry e) const;
    // Position of E among its parent's children.
    std::size_t Row(Entry e) const;
    int Depth(Entry e) const;
    bool expanded() const { return expanded_; }

private:
    struct Node {
        const char* text;  // the name, then the class
        std::uint32_t nameSize;
        std::uint32_t classSize;
        std::uint64_t headerLine : 56;
        std::uint64_t kind : 2;
        std::uint64_t hasChildOrder : 1;
        std::int32_t parent;
        std::int32_t childOrder;
    };
    // Nodes and names are kept in blocks that never move: growing the
    // outline copies nothing. Each block of nodes holds twice the one
    // before, so a small form's outline takes a few kilobytes, not megabytes
    // (a family holds a thousand of them at once), and a large one's a few
    // dozen blocks. Entry e lies in block b where e + FirstNodes has its
    // highest bit at FirstNodeBits + b.
    static constexpr int FirstNodeBits = 6;
    static constexpr std::size_t FirstNodes = std::size_t(1) << FirstNodeBits;
    static constexpr std::size_t FirstTextBlockSize = 1 << 10;
    static constexpr std::size_t LargestTextBlockSize = 2 << 20;
    static int HighestBit(std::size_t n)
    {
#if defined(__GNUC__)
        return static_cast<int>(sizeof(unsigned long long) * 8 - 1) - __builtin_clzll(n);
#else
        int bit = 0;
        while (n >>= 1)
            ++bit;
        return bit;
#endif
    }
    Node& At(Entry e)
    {
        const std::size_t shifted = static_cast<std::size_t>(e) + FirstNodes;
        const int bit = HighestBit(shifted);
        Node* block = reinterpret_cast<Node*>(nodeBlocks_[static_cast<std::size_t>(bit - FirstNodeBits)].get());
        return block[shifted - (std::size_t(1) << bit)];
    }
    const Node& At(Entry e) const { return const_cast<MemoryOutline*>(this)->At(e); }
    static constexpr std::size_t LabelNumberRoom = 32;  // two separators and the line's digits
    const char* StoreText(std::string_view name, std::string_view type);
    void IndexChildren() const;

    std::vector<std::unique_ptr<char[], FreeHugePageBlock>> nodeBlocks_;
    std::size_t size_ = 0;
    std::vector<std::unique_ptr<char[], FreeHugePageBlock>> textBlocks_;
    char* nextText_ = nullptr;
    std::size_t textRoom_ = 0;  // bytes left after nextText_ in the last block
    std::size_t textBlockSize_ = 0;  // the last block's
    // Every parent's children side by side, the top level first: made on the
    // first question after the outline changed.
    mutable std::vector<std::uint32_t> childList_;
    mutable std::vector<std::uint32_t> childStart_;
    mutable bool childrenIndexed_ = false;
    bool expanded_ = false;
};
