#include "LineList.h"

#include "MemoryHints.h"
#include "StrTools.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

LineList::LineList(std::string text)
{
    // A close guess of the line count, so the starts are allocated once.
    starts_.reserve(CountLineFeeds(text) + 1);
    PreferHugePages(starts_.data(), starts_.capacity() * sizeof(std::size_t));
    // Most files already end every line with CR LF: then the buffer is kept
    // as it is, and only other files pay for a copy.
    bool allCrLf = true;
    std::size_t total = 0;  // the size of the text with CR LF after every line
    // A byte-order mark stays in the saved text but is no part of line 1.
    std::string_view rest = SkipByteOrderMark(text);
    const std::size_t markSize = text.size() - rest.size();
    total += markSize;
    std::string_view line;
    while (!rest.empty()) {
        CutFirstLine(rest, line);
        const std::size_t start = static_cast<std::size_t>(line.data() - text.data());
        const std::size_t next = static_cast<std::size_t>(rest.data() - text.data());
        allCrLf = allCrLf && next == start + line.size() + 2 && text[next - 2] == '\r';
        starts_.push_back(start);
        total += line.size() + 2;
    }
    if (allCrLf) {
        text_ = std::move(text);
        return;
    }
    text_.reserve(total);
    PreferHugePages(text_.data(), text_.capacity());
    text_.append(text, 0, markSize);
    for (std::size_t& start : starts_) {
        rest = std::string_view(text).substr(start);
        CutFirstLine(rest, line);
        start = text_.size();
        text_.append(line).append("\r\n");
    }
}

void LineList::Blank(std::size_t i)
{
    std::memset(text_.data() + starts_[i], ' ', LineEnd(i) - starts_[i]);
}

std::size_t LineList::LineAt(std::size_t pos) const
{
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), pos);
    return after == starts_.begin() ? 0 : static_cast<std::size_t>(after - starts_.begin()) - 1;
}

void LineList::ReplaceInLine(std::size_t i, std::size_t offset, std::size_t length, std::string_view bytes)
{
    if (offset + length > LineEnd(i) - starts_[i] || bytes.find_first_of("\r\n") != std::string_view::npos)
        throw std::invalid_argument("LineList: a replacement must stay within one line.");
    if (bytes.size() == length) {
        std::memcpy(text_.data() + starts_[i] + offset, bytes.data(), bytes.size());
        return;
    }
    text_.replace(starts_[i] + offset, length, bytes);
    for (std::size_t later = i + 1; later < starts_.size(); ++later)
        starts_[later] = starts_[later] + bytes.size() - length;
}
