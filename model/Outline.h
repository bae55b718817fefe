// The outline of a form file: one labelled entry per object header, nested as
// the blocks are nested. The builder sees only the three operations of
// Outline; the window puts its tree view behind them, the tests and the
// command line use MemoryOutline.
#pragma once

#include <cstddef>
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

// An outline held in memory; entries are numbered in the order they were added.
class MemoryOutline : public Outline {
public:
    void Clear() override;
    Entry AddChild(Entry parent, std::string label) override;
    void FullExpand() override { expanded_ = true; }

    std::size_t size() const { return nodes_.size(); }
    const std::string& Label(Entry e) const { return nodes_[static_cast<std::size_t>(e)].label; }
    Entry Parent(Entry e) const { return nodes_[static_cast<std::size_t>(e)].parent; }
    // Children of E in order; NoEntry gives the top-level entries.
    const std::vector<Entry>& Children(Entry e) const;
    // Position of E among its parent's children.
    std::size_t Row(Entry e) const { return nodes_[static_cast<std::size_t>(e)].row; }
    int Depth(Entry e) const;
    bool expanded() const { return expanded_; }

private:
    struct Node {
        std::string label;
        Entry parent;
        std::size_t row;
        std::vector<Entry> children;
    };
    std::vector<Node> nodes_;
    std::vector<Entry> topLevel_;
    bool expanded_ = false;
};

// The field of an entry's label that names its header line: the text after
// its last ":", trimmed.
std::string_view LabelLineField(std::string_view label);

// The header line number an entry's label names, or 0 when its line field is
// not a decimal number.
std::size_t LabelLine(std::string_view label);
