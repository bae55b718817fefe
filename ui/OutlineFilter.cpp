/*
 * Decides which outline entries stay visible under a filter, in one backward pass that hands each
 * match up to its parent. For a form, a panel in it and a button in that, a filter matching only
 * the button marks all three. Children of a match do not stay on its account.
 */
#include "OutlineFilter.h"

#include "DisplayText.h"

std::vector<bool> EntriesInSight(const MemoryOutline& outline, const QString& filter)
{
    std::vector<bool> inSight(outline.size(), filter.isEmpty());
    if (filter.isEmpty())
        return inSight;
    // Children come after their parent: going backwards, an entry's
    // descendants are settled before it.
    for (std::size_t e = outline.size(); e-- > 0;) {
        const auto entry = static_cast<Outline::Entry>(e);
        const QString name = DecodeText(outline.Name(entry));
        const QString type = DecodeText(outline.Class(entry));
        if (name.contains(filter, Qt::CaseInsensitive) || type.contains(filter, Qt::CaseInsensitive))
            inSight[e] = true;
        const Outline::Entry parent = outline.Parent(entry);
        // The parent has a lower number and is visited later, so the mark climbs on to the top
        // level.
        if (inSight[e] && parent != Outline::NoEntry)
            inSight[static_cast<std::size_t>(parent)] = true;
    }
    return inSight;
}
