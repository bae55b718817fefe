// The lines of a loaded form file. A line ends at CR LF, at a lone CR or at a
// lone LF; a break at the very end makes no empty last line. The lines are
// kept in one buffer in the form they are saved in, each followed by CR LF,
// so a byte offset into that buffer is also a position in the text view.
// A leading UTF-8 byte-order mark stays at the start of that buffer, before
// line 1, so it is saved again but never read as part of a line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class LineList {
public:
    LineList() = default;
    explicit LineList(std::string text);

    std::size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    std::string_view operator[](std::size_t i) const
    {
        return std::string_view(text_).substr(starts_[i], LineEnd(i) - starts_[i]);
    }
    // Offset of line I in Joined(); every earlier line counts its length + 2.
    std::size_t Start(std::size_t i) const { return starts_[i]; }

    // Offset of the end of line I, before its CR LF.
    std::size_t End(std::size_t i) const { return LineEnd(i); }
    // The line whose bytes or CR LF stand at offset Pos of Joined(); the
    // last line for offsets past the end. Needs at least one line.
    std::size_t LineAt(std::size_t pos) const;

    // Overwrites line I with as many spaces as it has bytes.
    void Blank(std::size_t i);
    // Replaces Length bytes at Offset within line I by Bytes, which must hold
    // no CR or LF; the later lines move by the difference in length.
    void ReplaceInLine(std::size_t i, std::size_t offset, std::size_t length, std::string_view bytes);

    // Every line followed by CR LF: the text as it is saved.
    const std::string& Joined() const { return text_; }

private:
    std::size_t LineEnd(std::size_t i) const
    {
        return (i + 1 < starts_.size() ? starts_[i + 1] : text_.size()) - 2;
    }

    std::string text_;
    std::vector<std::size_t> starts_;
};
