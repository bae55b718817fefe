#include "OutlineBuilder.h"

#include "FormLines.h"
#include "StrTools.h"

OutlineBuilder::OutlineBuilder(Outline& outline) : outline_(outline)
{
    outline_.Clear();
    stack_.Clear();
    stack_.Push(Outline::NoEntry);
}

void OutlineBuilder::AddBlockLine(std::string_view line)
{
    switch (ClassifyLine(line)) {
    case LineKind::BlockEnd:
        parent_ = stack_.Pop();
        break;
    case LineKind::Item:
        stack_.Push(parent_);
        break;
    case LineKind::Opener: {
        const Outline::Entry entry = outline_.AddChild(parent_, SplitHeader(Trim(line)), lineNumber_);
        stack_.Push(parent_);
        parent_ = entry;
        break;
    }
    case LineKind::Empty:
    case LineKind::Other:
    case LineKind::LookAlike:
        break;
    }
}

std::size_t OutlineBuilder::Finish()
{
    outline_.FullExpand();
    return lineNumber_;
}

std::size_t BuildOutline(std::string_view text, Outline& outline)
{
    OutlineBuilder builder(outline);
    text = SkipByteOrderMark(text);
    std::string_view line;
    while (!text.empty()) {
        CutFirstLine(text, line);
        builder.AddLine(line);
    }
    return builder.Finish();
}
