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
        if (MayBeBlockLine(line))
            AddBlockLine(line);
    }
    // Expands the outline and returns the number of lines taken.
    std::size_t Finish();

private:
    void AddBlockLine(std::string_view line);

    Outline& outline_;
    TMyStack stack_;
    Outline::Entry parent_ = Outline::NoEntry;
    std::size_t lineNumber_ = 0;
};

// Clears Outline, fills it from Text, expands it, and returns the number of
// lines in Text (the same lines LineList holds).
std::size_t BuildOutline(std::string_view text, Outline& outline);
