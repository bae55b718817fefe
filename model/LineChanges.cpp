#include "LineChanges.h"

void LineChanges::Add(std::size_t line, std::string_view before, std::string_view after)
{
    changes_.push_back({line, bytes_.size(), before.size(), after.size()});
    bytes_.append(before).append(after);
}

void LineChanges::AddBlanked(std::size_t line, std::string_view before)
{
    changes_.push_back({line, bytes_.size(), before.size(), BlankedSize});
    bytes_.append(before);
}

void LineChanges::Clear()
{
    changes_.clear();
    bytes_.clear();
}

void LineChanges::Apply(LineList& lines, std::size_t k, bool forward) const
{
    if (!forward)
        lines.ReplaceLine(Line(k), Before(k));
    else if (Blanked(k))
        lines.Blank(Line(k));
    else
        lines.ReplaceLine(Line(k), After(k));
}
