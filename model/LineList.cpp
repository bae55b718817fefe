/*
 * Keeps a form's lines in one buffer with CR LF after each, and finds, edits and saves them by
 * offset. The constructor template calls Begin, collects the line starts, and lets Finish bring
 * the buffer to that layout. After that starts_ and the slots in text_ stay fixed: a line of
 * another length goes to moved_, and the shift tree corrects the offsets of later lines. Joined
 * puts the text together again only when it is needed, and TextToSave swaps in other line breaks.
 */
#include "LineList.h"

#include "MemoryHints.h"
#include "StrTools.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

std::string_view LineBreakBytes(LineBreak lineBreak)
{
    switch (lineBreak) {
    case LineBreak::CrLf:
        return "\r\n";
    case LineBreak::Lf:
        return "\n";
    case LineBreak::Cr:
        return "\r";
    case LineBreak::None:
        break;
    }
    return "";
}

LineList::LineList(std::string text) : LineList(std::move(text), [](std::string_view) {}) {}

void LineList::Begin(const std::string& text)
{
    // A close guess of the line count, so the starts are allocated once.
    starts_.reserve(CountLineFeeds(text) + 1);
    PreferHugePages(starts_.data(), starts_.capacity() * sizeof(std::size_t));
}

void LineList::Finish(std::string text, bool allCrLf, std::size_t savedSize)
{
    // Most files already end every line with CR LF: then the buffer is kept
    // as it is, and only other files pay for a copy.
    if (allCrLf) {
        text_ = std::move(text);
        return;
    }
    // The starts count from the beginning of the text with its mark, so the mark is copied first
    // and the new starts count it too.
    const std::size_t markSize = text.size() - SkipByteOrderMark(text).size();
    text_.reserve(savedSize);
    PreferHugePages(text_.data(), text_.capacity());
    text_.append(text, 0, markSize);
    std::string_view rest;
    std::string_view line;
    // Each entry holds the offset in the old text until it is overwritten with the one in the new
    // buffer. SavedSize is the exact final size, so the appends never reallocate.
    for (std::size_t& start : starts_) {
        rest = std::string_view(text).substr(start);
        CutFirstLine(rest, line);
        start = text_.size();
        text_.append(line).append("\r\n");
    }
}

// The length stays the same, so no offsets shift, and only the joined copy goes stale.
void LineList::Blank(std::size_t i)
{
    const auto found = moved_.empty() ? moved_.end() : moved_.find(i);
    if (found != moved_.end()) {
        found->second.assign(found->second.size(), ' ');
        joinedStale_ = true;
        return;
    }
    std::memset(text_.data() + starts_[i], ' ', SlotSize(i));
    joinedStale_ = true;
}

std::size_t LineList::LineAt(std::size_t pos) const
{
    if (shifts_.empty()) {
        const auto after = std::upper_bound(starts_.begin(), starts_.end(), pos);
        return after == starts_.begin() ? 0 : static_cast<std::size_t>(after - starts_.begin()) - 1;
    }
    // The last line starting at or before Pos.
    std::size_t low = 0;
    std::size_t high = starts_.size();
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        (Start(middle) <= pos ? low : high) = middle;
    }
    return low;
}

void LineList::ReplaceLine(std::size_t i, std::string_view bytes)
{
    if (bytes.find_first_of("\r\n") != std::string_view::npos)
        throw std::invalid_argument("LineList: a replacement must stay within one line.");
    const auto found = moved_.find(i);
    // Taken before anything is written, because the shift is the difference from the current
    // length, not from the slot.
    const long long oldSize = static_cast<long long>((*this)[i].size());
    const std::size_t slot = SlotSize(i);
    // With a slot of 5, a line of 3 bytes goes to moved_ with a shift of -2; a later one of 5
    // bytes returns to the slot with +2, and the entry is dropped.
    if (bytes.size() == slot) {
        std::memcpy(text_.data() + starts_[i], bytes.data(), bytes.size());
        if (found != moved_.end())
            moved_.erase(found);
    } else if (found != moved_.end()) {
        found->second.assign(bytes);
    } else {
        moved_.emplace(i, std::string(bytes));
    }
    AddShift(i, static_cast<long long>(bytes.size()) - oldSize);
    joinedStale_ = true;
}

void LineList::ReplaceInLine(std::size_t i, std::size_t offset, std::size_t length, std::string_view bytes)
{
    const std::string_view old = (*this)[i];
    if (offset + length > old.size() || bytes.find_first_of("\r\n") != std::string_view::npos)
        throw std::invalid_argument("LineList: a replacement must stay within one line.");
    // Built apart because the old view points into the storage that ReplaceLine overwrites.
    std::string line;
    line.reserve(old.size() - length + bytes.size());
    line.append(old.substr(0, offset)).append(bytes).append(old.substr(offset + length));
    ReplaceLine(i, line);
}

std::size_t LineList::ShiftBefore(std::size_t i) const
{
    long long sum = 0;
    for (std::size_t k = shifts_.empty() ? 0 : i; k > 0; k &= k - 1)
        sum += shifts_[k];
    // A negative sum wraps, and adding it to a start wraps back to the right offset.
    return static_cast<std::size_t>(sum);
}

void LineList::AddShift(std::size_t i, long long delta)
{
    // Edits that keep the length never allocate the tree.
    if (delta == 0)
        return;
    if (shifts_.empty())
        shifts_.assign(starts_.size() + 1, 0);
    // Line I's change moves every line after it: slot I + 1 of the tree.
    for (std::size_t k = i + 1; k < shifts_.size(); k += k & (~k + 1))
        shifts_[k] += delta;
}

const std::string& LineList::Joined() const
{
    // With no moved lines text_ is already the joined text. The swap frees the old copy's memory,
    // which clear would keep.
    if (moved_.empty()) {
        if (!joined_.empty())
            std::string().swap(joined_);
        return text_;
    }
    if (joinedStale_) {
        joined_.clear();
        joined_.reserve(End(size() - 1) + 2);
        joined_.append(text_, 0, starts_[0]);  // the byte-order mark, if any
        for (std::size_t i = 0; i < size(); ++i)
            joined_.append((*this)[i]).append("\r\n");
        joinedStale_ = false;
    }
    return joined_;
}

// Under Keep, a last line read without a break gives None, so the save adds none.
LineBreak LineList::SavedBreak(std::size_t i, LineBreakMode mode) const
{
    switch (mode) {
    case LineBreakMode::Keep:
        return BreakAsRead(i);
    case LineBreakMode::Lf:
        return LineBreak::Lf;
    case LineBreakMode::Cr:
        return LineBreak::Cr;
    case LineBreakMode::CrLf:
        break;
    }
    return LineBreak::CrLf;
}

bool LineList::BreaksChange(LineBreakMode mode) const
{
    if (mode == LineBreakMode::Keep || (mode == LineBreakMode::CrLf && breaks_.empty()))
        return false;
    for (std::size_t i = 0; i < size(); ++i) {
        // A last line without a break counts as a change in every mode but Keep.
        if (SavedBreak(i, mode) != BreakAsRead(i))
            return true;
    }
    return false;
}

// The view points into this list or into Storage, so it holds only while both stay unchanged.
std::string_view LineList::TextToSave(LineBreakMode mode, std::string& storage) const
{
    const std::string& joined = Joined();
    if (mode == LineBreakMode::CrLf || (mode == LineBreakMode::Keep && breaks_.empty()))
        return joined;
    // A byte-order mark stands before line 1.
    storage.assign(joined, 0, empty() ? joined.size() : Start(0));
    storage.reserve(joined.size());
    for (std::size_t i = 0; i < size(); ++i)
        storage.append((*this)[i]).append(LineBreakBytes(SavedBreak(i, mode)));
    return storage;
}

void LineList::TakeSavedBreaks(LineBreakMode mode)
{
    if (mode == LineBreakMode::Keep)
        return;
    if (mode == LineBreakMode::CrLf) {
        // An empty vector means CR LF throughout.
        breaks_.clear();
        return;
    }
    breaks_.assign(size(), mode == LineBreakMode::Lf ? LineBreak::Lf : LineBreak::Cr);
}
