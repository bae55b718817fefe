#include "LineList.h"

#include "StrTools.h"

#include <cstring>

LineList::LineList(std::string text) : text_(std::move(text))
{
    std::string_view rest(text_);
    std::string_view line;
    while (!rest.empty()) {
        CutFirstLine(rest, line);
        lines_.push_back(Span{static_cast<std::size_t>(line.data() - text_.data()), line.size()});
    }
}

void LineList::Blank(std::size_t i)
{
    std::memset(text_.data() + lines_[i].start, ' ', lines_[i].length);
}

std::string LineList::Joined() const
{
    std::size_t total = 0;
    for (const Span& span : lines_)
        total += span.length + 2;
    std::string out;
    out.reserve(total);
    for (const Span& span : lines_) {
        out.append(text_, span.start, span.length);
        out.append("\r\n");
    }
    return out;
}
