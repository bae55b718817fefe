// Colouring and scrolling the text view for the outline commands: the own
// lines of an object are shown white on navy, cleared lines white on red.
#pragma once

#include "LineList.h"
#include "TextView.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A colour written 0x00BBGGRR (blue in the high byte), or a system colour.
using TColor = std::uint32_t;

constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNavy = 0x800000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clLightYellow = 0xE0FFFF;
// "No colour": SetSelColor leaves the background alone.
constexpr TColor clNone = 0x1FFFFFFF;
// System colours, resolved against the view's palette when applied.
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clWindow = 0xFF000005;

QColor ResolveColour(const TextView& view, TColor colour);

// Selects line K (the last line when K is beyond it), without its line
// break, and gives it the two colours. The selection stays on the line.
void HighlightLine(TextView& view, const LineList& lineList, std::size_t k, TColor text, TColor back);

// Gives each of Lines (the last line for one beyond it) the two colours, as
// HighlightLine does one by one, and leaves the selection on the last of
// them as HighlightLine would: many lines cost no more than their number.
void HighlightLines(TextView& view, const LineList& lineList, const std::vector<std::size_t>& lines, TColor text,
                    TColor back);

// Colours the selection; Back may be clNone.
void SetSelColor(TextView& view, TColor text, TColor back);

// Takes every colour off the text and puts the caret at its start.
void ResetMarks(TextView& view);

// After marking the block whose header has index B: brings the header into
// sight unless it is already near the top of the view, and keeps the view at
// the top for a header among the first lines.
void ScrollToLine(TextView& view, std::size_t lineCount, std::size_t b);
