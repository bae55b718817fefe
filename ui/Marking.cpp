/*
 * Turns TColor values into the view's colours and applies them by selecting text and colouring the
 * selection. The helpers therefore move the selection, and callers find it on the last line marked
 * or, after ResetMarks, at the start.
 */
#include "Marking.h"

#include <algorithm>

namespace {

// How far below the first visible line a header may stand and still count
// as in sight, and the lines at the top that never scroll.
constexpr std::size_t HeaderReach = 25;

bool IsSystemColour(TColor colour) { return (colour & 0xFF000000u) == 0xFF000000u; }

} // namespace

QColor ResolveColour(const TextView& view, TColor colour)
{
    if (colour == clWindowText)
        return view.DefaultTextColour();
    if (colour == clWindow)
        return view.DefaultBackColour();
    if (IsSystemColour(colour) || colour == clNone)
        return QColor();
    // Red is the low byte: clNavy, 0x800000, gives red 0, green 0, blue 128.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

void HighlightLine(TextView& view, const LineList& lineList, std::size_t k, TColor text, TColor back)
{
    if (lineList.empty())
        return;
    // Needs the check for an empty list above, as size() - 1 would wrap round.
    k = std::min(k, lineList.size() - 1);
    view.SetSelStart(view.LineStart(k));
    view.SetSelLength(lineList[k].size());
    view.ColourSelection(ResolveColour(view, text), ResolveColour(view, back));
}

void HighlightLines(TextView& view, const LineList& lineList, const std::vector<std::size_t>& lines, TColor text,
                    TColor back)
{
    if (lineList.empty() || lines.empty())
        return;
    view.ColourLines(lines, ResolveColour(view, text), ResolveColour(view, back));
    // Colours the last line a second time, for the selection this leaves behind.
    HighlightLine(view, lineList, lines.back(), text, back);
}

void SetSelColor(TextView& view, TColor text, TColor back)
{
    view.ColourSelection(ResolveColour(view, text), back == clNone ? QColor() : ResolveColour(view, back));
}

void ResetMarks(TextView& view)
{
    view.SetSelStart(0);
    view.SetSelLength(view.TextLength());
    SetSelColor(view, clWindowText, clWindow);
    // Only after the colouring may the selection shrink, since the colours go to what is selected.
    view.SetSelLength(0);
}

void ScrollToLine(TextView& view, std::size_t lineCount, std::size_t b)
{
    const auto all = static_cast<long long>(lineCount);
    const std::size_t first = view.FirstVisibleLine();
    if (b < first || b > first + HeaderReach) {
        view.ScrollLines(-all);
        view.ScrollLines(static_cast<long long>(b) - 1);
    }
    if (b < HeaderReach)
        view.ScrollLines(-all);
}
