/*
 * Turns a form's lines into outline entries while following its blocks. AddLine passes lines that
 * start like a keyword to AddBlockLine, where a header becomes an entry and the new parent_, and a
 * block's end takes the previous parent back from the stack. Layout checks run alongside and only
 * record the first problem, never stopping the build. BuildOutline and LayoutOfText feed the same
 * builder, so both judge a text alike.
 */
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
        // Before any header, a text is no form at all, which is said instead.
        if (depth_ == 0 && anyHeader_)
            NoteLayout(LayoutFault::NoBlock, lineNumber_);
        else
            --depth_;
        parent_ = stack_.Pop();
        break;
    case LineKind::Item:
        ++depth_;
        // An item makes no entry; it pushes the parent unchanged so that its own end pops the same
        // one back.
        stack_.Push(parent_);
        break;
    case LineKind::Opener: {
        anyHeader_ = true;
        const std::string_view header = Trim(line);
        const HeaderFacts facts = SplitHeader(header);
        CheckHeader(header, facts);
        // The entry is added under the old parent before parent_ moves to it. For a panel inside a
        // form, parent_ goes from -1 to 0 to 1, and the two ends bring back 0 and -1.
        const Outline::Entry entry = outline_.AddChild(parent_, facts, lineNumber_);
        ++depth_;
        stack_.Push(parent_);
        parent_ = entry;
        break;
    }
    case LineKind::Other:
        CheckOtherLine(line);
        break;
    case LineKind::Empty:
    case LineKind::LookAlike:
        break;
    }
}

void OutlineBuilder::CheckHeader(std::string_view header, const HeaderFacts& facts)
{
    switch (LayoutOfHeader(header, facts)) {
    case HeaderLayout::Whole:
        break;
    case HeaderLayout::Broken:
        NoteLayout(LayoutFault::Header, lineNumber_);
        break;
    case HeaderLayout::NameOnly:
        headerToCheck_ = lineNumber_;
        break;
    }
}

// Blank lines leave the question open; the first line with text settles it. The fault is put on
// the header's line, not on this one.
void OutlineBuilder::CheckLineAfterHeader(std::string_view line)
{
    const std::string_view t = Trim(line);
    if (t.empty())
        return;
    // "object Form1" with ": TForm1" below it.
    if (t.front() == ':')
        NoteLayout(LayoutFault::Header, headerToCheck_);
    headerToCheck_ = 0;
}

void OutlineBuilder::CheckOtherLine(std::string_view line)
{
    const LayoutFault fault = LayoutOfOtherLine(line);
    if (fault != LayoutFault::None)
        NoteLayout(fault, lineNumber_);
}

void OutlineBuilder::NoteLayout(LayoutFault fault, std::size_t line)
{
    // Later faults may merely follow from the first, so that one is kept.
    if (!layout_)
        layout_ = LayoutProblem{fault, line};
}

std::size_t OutlineBuilder::Finish()
{
    outline_.FullExpand();
    return lineNumber_;
}

namespace {

// Numbers its entries and keeps nothing.
class NoOutline : public Outline {
public:
    void Clear() override { size_ = 0; }
    Entry AddChild(Entry, const HeaderFacts&, std::size_t) override { return size_++; }
    void FullExpand() override {}

private:
    Entry size_ = 0;
};

void AddLines(std::string_view text, OutlineBuilder& builder)
{
    // The mark would otherwise stand before the first line's keyword and hide it.
    text = SkipByteOrderMark(text);
    std::string_view line;
    while (!text.empty()) {
        CutFirstLine(text, line);
        builder.AddLine(line);
    }
}

} // namespace

std::size_t BuildOutline(std::string_view text, Outline& outline)
{
    OutlineBuilder builder(outline);
    AddLines(text, builder);
    return builder.Finish();
}

// Returns a copy, as the builder holding the problem ends here.
LayoutProblem LayoutOfText(std::string_view text)
{
    NoOutline none;
    OutlineBuilder builder(none);
    AddLines(text, builder);
    return builder.Layout();
}
