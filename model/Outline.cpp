/*
 * Stores each entry as a node in one set of blocks and its name and class bytes in another, both
 * only growing until Clear. Entry numbers follow the order of adding, which lets line and row
 * lookups search by halves. The lists of children are not kept up while entries are added:
 * AddChild marks them stale, and Children, which Row also uses, rebuilds them when next asked.
 * That rebuild writes to the outline from a const method, so threads sharing one outline must not
 * ask at the same time without a lock.
 */
#include "Outline.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

// Frees the text, so views from Name and Class end here. With size_ and textRoom_ at 0, the next
// AddChild allocates its first node block anew, and text is not written through the old nextText_.
void MemoryOutline::Clear()
{
    nodeBlocks_.clear();
    size_ = 0;
    textBlocks_.clear();
    textRoom_ = 0;
    textBlockSize_ = 0;
    childList_.clear();
    childStart_.clear();
    childrenIndexed_ = false;
    expanded_ = false;
}

const char* MemoryOutline::StoreText(std::string_view name, std::string_view type)
{
    const std::size_t size = name.size() + type.size();
    // Name and class must lie side by side, as Class starts where the name ends. A text that does
    // not fit therefore starts a new block, and the old one's remaining bytes stay unused.
    if (size > textRoom_) {
        // Each block twice the one before, up to a huge page: in proportion
        // to the form, whatever its size.
        const std::size_t grown = textBlocks_.empty() ? FirstTextBlockSize
                                                      : std::min(LargestTextBlockSize, 2 * textBlockSize_);
        // A text larger than the planned block gets a block of exactly its size.
        textBlockSize_ = std::max(grown, size);
        textRoom_ = textBlockSize_;
        textBlocks_.push_back(AllocateHugePageBlock(textRoom_));
        nextText_ = textBlocks_.back().get();
    }
    char* stored = nextText_;
    // An unnamed object's name is an empty view with no bytes behind it,
    // which memcpy may not be given even for a length of 0.
    if (!name.empty())
        std::memcpy(stored, name.data(), name.size());
    if (!type.empty())
        std::memcpy(stored + name.size(), type.data(), type.size());
    nextText_ += size;
    textRoom_ -= size;
    return stored;
}

Outline::Entry MemoryOutline::AddChild(Entry parent, const HeaderFacts& header, std::size_t headerLine)
{
    const Entry e = static_cast<Entry>(size_);
    Node node{};
    node.text = StoreText(header.name, header.type);
    node.nameSize = static_cast<std::uint32_t>(header.name.size());
    node.classSize = static_cast<std::uint32_t>(header.type.size());
    node.headerLine = headerLine;
    // The node keeps two bits for the kind, so ObjectKind's values must stay within 0 to 3.
    node.kind = static_cast<std::uint64_t>(header.kind);
    node.hasChildOrder = header.childOrder.has_value();
    node.childOrder = header.childOrder.value_or(0);
    node.parent = static_cast<std::int32_t>(parent);
    // With 0 entries Shifted is 64 and a block of 64 nodes is made; with 64 entries it is 128 and
    // the next block takes 128.
    const std::size_t shifted = size_ + FirstNodes;
    if ((shifted & (shifted - 1)) == 0)  // the first entry of the next block, which holds Shifted nodes
        nodeBlocks_.push_back(AllocateHugePageBlock(shifted * sizeof(Node)));
    // The block is raw bytes, so the node is constructed in place, after its block exists for At
    // to find.
    new (&At(e)) Node(node);
    ++size_;
    childrenIndexed_ = false;
    return e;
}

std::string MemoryOutline::Label(Entry e) const
{
    std::string label;
    AppendLabel(e, label);
    return label;
}

// Grows the string by the most a label can need, writes in place, then cuts it back to the end
// WriteLabel returns.
void MemoryOutline::AppendLabel(Entry e, std::string& out) const
{
    const std::size_t size = out.size();
    out.resize(size + LabelRoom(e));
    out.resize(static_cast<std::size_t>(WriteLabel(e, out.data() + size) - out.data()));
}

char* MemoryOutline::WriteLabel(Entry e, char* out) const
{
    const Node& node = At(e);
    const auto put = [&out](const char* bytes, std::size_t size) {
        // An unnamed object's name has no bytes behind it, which memcpy may
        // not be given even for a length of 0.
        if (size != 0)
            std::memcpy(out, bytes, size);
        out += size;
    };
    constexpr std::string_view Separator = " : ";
    put(node.text, node.nameSize);
    put(Separator.data(), Separator.size());
    put(node.text + node.nameSize, node.classSize);
    put(Separator.data(), Separator.size());
    // Twenty digits hold any 64-bit number; with six bytes of separators that stays within
    // LabelNumberRoom. No terminating zero is written.
    return std::to_chars(out, out + 20, static_cast<std::uint64_t>(node.headerLine)).ptr;
}

Outline::Entry MemoryOutline::EntryAtLine(std::size_t line) const
{
    // Entries were added as their headers came, so their lines ascend.
    std::size_t low = 0;
    std::size_t high = size_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (HeaderLine(static_cast<Entry>(middle)) < line)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < size_ && HeaderLine(static_cast<Entry>(low)) == line)
        return static_cast<Entry>(low);
    return NoEntry;
}

std::vector<Outline::Entry> MemoryOutline::EntriesAtHeaders(const std::vector<std::size_t>& headers) const
{
    std::vector<Entry> entries;
    entries.reserve(headers.size());
    if (!std::is_sorted(headers.begin(), headers.end())) {
        for (std::size_t header : headers)
            entries.push_back(EntryAtLine(header + 1));
        return entries;
    }
    std::size_t e = 0;
    for (std::size_t header : headers) {
        // The walk stops on a match without stepping past it, so a header given twice finds the
        // same entry twice.
        while (e < size_ && HeaderLine(static_cast<Entry>(e)) < header + 1)
            ++e;
        const bool found = e < size_ && HeaderLine(static_cast<Entry>(e)) == header + 1;
        entries.push_back(found ? static_cast<Entry>(e) : NoEntry);
    }
    return entries;
}

// A counting sort by parent. For entries 0 and 2 at top level and 1 inside 0, the counts add up to
// starts 0, 2, 3, 3, 3 and the list becomes 0, 2, 1.
void MemoryOutline::IndexChildren() const
{
    // Slot 0 holds the top level, slot E + 1 the children of entry E.
    childStart_.assign(size_ + 2, 0);
    for (std::size_t e = 0; e < size_; ++e)
        ++childStart_[static_cast<std::size_t>(At(static_cast<Entry>(e)).parent + 1) + 1];
    for (std::size_t slot = 1; slot < childStart_.size(); ++slot)
        childStart_[slot] += childStart_[slot - 1];
    childList_.resize(size_);
    // The fill advances a copy, as childStart_ must keep the starts for Children.
    std::vector<std::uint32_t> next(childStart_.begin(), childStart_.end() - 1);
    for (std::size_t e = 0; e < size_; ++e)
        childList_[next[static_cast<std::size_t>(At(static_cast<Entry>(e)).parent + 1)]++] = static_cast<std::uint32_t>(e);
    childrenIndexed_ = true;
}

// The range points into childList_, so it must not be used after the outline is cleared or indexed
// again.
EntryRange MemoryOutline::Children(Entry e) const
{
    if (!childrenIndexed_)
        IndexChildren();
    const std::size_t slot = static_cast<std::size_t>(e + 1);
    return EntryRange(childList_.data() + childStart_[slot], childStart_[slot + 1] - childStart_[slot]);
}

// E must be a real entry: NoEntry has no node to read a parent from.
std::size_t MemoryOutline::Row(Entry e) const
{
    // A parent's children were added in order, so their numbers ascend.
    const EntryRange siblings = Children(Parent(e));
    return static_cast<std::size_t>(std::lower_bound(siblings.begin(), siblings.end(), static_cast<std::uint32_t>(e))
                                    - siblings.begin());
}

// Counts the ancestors, so a top-level entry has depth 0.
int MemoryOutline::Depth(Entry e) const
{
    int depth = 0;
    for (Entry p = Parent(e); p != NoEntry; p = Parent(p))
        ++depth;
    return depth;
}
