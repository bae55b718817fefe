// Builds the outline of a form file: one entry per object header, holding
// what the header says and its line number, nested as the blocks are nested.
#pragma once

#include "FormLines.h"
#include "MyStacks.h"
#include "Outline.h"

#include <cstddef>
#include <string_view>

// Takes a form's lines one after another, so that a file can be outlined a
// piece at a time without holding its whole text.
class OutlineBuilder {
public:
    // Clears Outline; the lines that follow fill it.
    explicit OutlineBuilder(Outline& outline);

    void AddLine(std::string_view line)
    {
        ++lineNumber_;
        if (headerToCheck_ != 0)
            CheckLineAfterHeader(line);
        // What follows looks at the line from its first byte that is no
        // blank, found once here.
        const std::string_view fromFirst = line.substr(LeadingBlanks(line));
        if (StartsLikeKeyword(fromFirst))
            AddBlockLine(fromFirst);
        else if (MayEndInBlockEnd(line))
            CheckOtherLine(line);
    }
    // Expands the outline and returns the number of lines taken.
    std::size_t Finish();

    // The first line laid out otherwise than the form designer writes, when
    // one was seen: the outline may then not be what the form says.
    const LayoutProblem& Layout() const { return layout_; }

private:
    void AddBlockLine(std::string_view line);
    void CheckHeader(std::string_view header, const HeaderFacts& facts);
    void CheckLineAfterHeader(std::string_view line);
    void CheckOtherLine(std::string_view line);
    void NoteLayout(LayoutFault fault, std::size_t line);

    Outline& outline_;
    TMyStack stack_;
    Outline::Entry parent_ = Outline::NoEntry;
    std::size_t lineNumber_ = 0;
    bool anyHeader_ = false;
    std::size_t depth_ = 0;  // blocks open, however deep (the stack holds only so many)
    // The line of a header "object Word" until the next line with text
    // says whether a class follows it there.
    std::size_t headerToCheck_ = 0;
    LayoutProblem layout_;
};

// Clears Outline, fills it from Text, expands it, and returns the number of
// lines in Text (the same lines LineList holds).
std::size_t BuildOutline(std::string_view text, Outline& outline);

// The layout problem BuildOutline would find in Text, without keeping an
// outline.
LayoutProblem LayoutOfText(std::string_view text);
