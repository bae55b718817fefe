#include "OutlineBuilder.h"

#include "FormLines.h"
#include "MyStacks.h"
#include "StrTools.h"

namespace {

std::string MakeLabel(std::string_view header, std::size_t lineNumber)
{
    const HeaderNames names = SplitHeader(header);
    std::string label;
    label.reserve(names.name.size() + names.type.size() + 16);
    label.append(names.name).append(" : ").append(names.type).append(" : ");
    label.append(std::to_string(lineNumber));
    return label;
}

} // namespace

std::size_t BuildOutline(std::string_view text, Outline& outline)
{
    outline.Clear();
    MyStack.Clear();
    MyStack.Push(Outline::NoEntry);
    Outline::Entry parent = Outline::NoEntry;
    std::size_t lineNumber = 0;
    std::string_view line;
    text = SkipByteOrderMark(text);
    while (!text.empty()) {
        CutFirstLine(text, line);
        ++lineNumber;
        switch (ClassifyLine(line)) {
        case LineKind::BlockEnd:
            parent = MyStack.Pop();
            break;
        case LineKind::Item:
            MyStack.Push(parent);
            break;
        case LineKind::Opener: {
            const Outline::Entry entry = outline.AddChild(parent, MakeLabel(Trim(line), lineNumber));
            MyStack.Push(parent);
            parent = entry;
            break;
        }
        case LineKind::Empty:
        case LineKind::Other:
        case LineKind::LookAlike:
            break;
        }
    }
    outline.FullExpand();
    return lineNumber;
}
