// The lines of a loaded form file. The text is kept as one buffer with its
// original line breaks; each line is a span of it. A line ends at CR LF, at a
// lone CR or at a lone LF; a break at the very end makes no empty last line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class LineList {
public:
    LineList() = default;
    explicit LineList(std::string text);

    std::size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    std::string_view operator[](std::size_t i) const
    {
        return std::string_view(text_).substr(lines_[i].start, lines_[i].length);
    }

    // Overwrites line I with as many spaces as it has bytes.
    void Blank(std::size_t i);

    // Every line followed by CR LF: the text as it is saved.
    std::string Joined() const;

private:
    struct Span {
        std::size_t start;
        std::size_t length;
    };
    std::string text_;
    std::vector<Span> lines_;
};
