// The lines of a loaded form file. A line ends at CR LF, at a lone CR or at a
// lone LF; a break at the very end makes no empty last line. The lines are
// kept in one buffer in the form they are saved in, each followed by CR LF,
// so a byte offset into the joined text is also a position in the text view.
// A leading UTF-8 byte-order mark stays at the start of that buffer, before
// line 1, so it is saved again but never read as part of a line.
//
// A line may be replaced by one of another length: its new bytes are kept
// apart and the offsets of the later lines move by a running sum, so an edit
// costs the length of its line and a logarithm, never a copy of the text.
#pragma once

#include "StrTools.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What ended a line in the text it was read from.
enum class LineBreak : std::uint8_t { CrLf, Lf, Cr, None };

// The bytes of a line break ("" for None).
std::string_view LineBreakBytes(LineBreak lineBreak);

// What a save writes after each line: CR LF after every line (the form
// designer's own layout), each line's own break as read, or LF or CR after
// every line.
enum class LineBreakMode { CrLf, Keep, Lf, Cr };

class LineList {
public:
    LineList() = default;
    explicit LineList(std::string text);
    // Also hands each line to EachLine as it is found, so that a reader of
    // the lines (the outline builder) needs no pass of its own.
    template <class EachLine> LineList(std::string text, EachLine&& eachLine);

    std::size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    std::string_view operator[](std::size_t i) const
    {
        if (!moved_.empty()) {
            const auto found = moved_.find(i);
            if (found != moved_.end())
                return found->second;
        }
        return std::string_view(text_).substr(starts_[i], SlotSize(i));
    }
    // The break that ended line I in the text it was read from (None for a
    // last line without one).
    LineBreak BreakAsRead(std::size_t i) const { return breaks_.empty() ? LineBreak::CrLf : breaks_[i]; }
    // The break a save in Mode writes after line I.
    LineBreak SavedBreak(std::size_t i, LineBreakMode mode) const;
    // True when a save in Mode ends some line otherwise than it was read.
    bool BreaksChange(LineBreakMode mode) const;
    // The text a save in Mode writes: Joined() itself for CR LF, else a
    // copy with each line's break, made in Storage.
    std::string_view TextToSave(LineBreakMode mode, std::string& storage) const;
    // After a save in Mode: the file's lines now end as that save ended them.
    void TakeSavedBreaks(LineBreakMode mode);

    // Offset of line I in Joined(); every earlier line counts its length + 2.
    std::size_t Start(std::size_t i) const { return starts_[i] + ShiftBefore(i); }

    // Offset of the end of line I, before its CR LF.
    std::size_t End(std::size_t i) const { return Start(i) + (*this)[i].size(); }
    // The line whose bytes or CR LF stand at offset Pos of Joined(); the
    // last line for offsets past the end. Needs at least one line.
    std::size_t LineAt(std::size_t pos) const;

    // Overwrites line I with as many spaces as it has bytes.
    void Blank(std::size_t i);
    // Line I becomes Bytes, which must hold no CR or LF.
    void ReplaceLine(std::size_t i, std::string_view bytes);
    // Replaces Length bytes at Offset within line I by Bytes, which must hold
    // no CR or LF; the later lines move by the difference in length.
    void ReplaceInLine(std::size_t i, std::size_t offset, std::size_t length, std::string_view bytes);

    // Every line followed by CR LF: the text as it is saved. After a change
    // of length it is put together anew, once per change.
    const std::string& Joined() const;

private:
    void Begin(const std::string& text);
    void Finish(std::string text, bool allCrLf, std::size_t savedSize);
    std::size_t SlotSize(std::size_t i) const
    {
        return (i + 1 < starts_.size() ? starts_[i + 1] : text_.size()) - 2 - starts_[i];
    }
    std::size_t ShiftBefore(std::size_t i) const;
    void AddShift(std::size_t i, long long delta);

    static LineBreak BreakAt(const char* text, std::size_t size, std::size_t pos)
    {
        if (pos >= size)
            return LineBreak::None;
        if (text[pos] == '\n')
            return LineBreak::Lf;
        return pos + 1 < size && text[pos + 1] == '\n' ? LineBreak::CrLf : LineBreak::Cr;
    }

    std::string text_;
    std::vector<std::size_t> starts_;
    // Each line's break as read; empty while every line ended with CR LF,
    // as most forms' lines do.
    std::vector<LineBreak> breaks_;
    // Lines whose bytes no longer fit their place in text_.
    std::unordered_map<std::size_t, std::string> moved_;
    // A Fenwick tree of the moved lines' changes of length; empty until the
    // first one.
    std::vector<long long> shifts_;
    mutable std::string joined_;
    mutable bool joinedStale_ = false;
};

template <class EachLine> LineList::LineList(std::string text, EachLine&& eachLine)
{
    Begin(text);
    // A byte-order mark stays in the saved text but is no part of line 1.
    const std::string_view body = SkipByteOrderMark(text);
    const char* const base = text.data();
    const std::size_t size = text.size();
    bool allCrLf = true;
    std::size_t savedSize = size - body.size();  // the text with CR LF after every line
    const auto take = [&](std::string_view line) {
        const auto start = static_cast<std::size_t>(line.data() - base);
        const LineBreak lineBreak = BreakAt(base, size, start + line.size());
        if (lineBreak != LineBreak::CrLf && allCrLf) {
            breaks_.assign(starts_.size(), LineBreak::CrLf);
            allCrLf = false;
        }
        starts_.push_back(start);
        if (!allCrLf)
            breaks_.push_back(lineBreak);
        savedSize += line.size() + 2;
        eachLine(line);
    };
    bool endsInCr = false;
    const std::string_view last = ForEachEndedLine(body, endsInCr, take);
    if (!last.empty())
        take(last);
    Finish(std::move(text), allCrLf, savedSize);
}
