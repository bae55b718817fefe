/*
 * Walks the form's lines once with a stack of open blocks and gathers the facts of each object the
 * outline knows. The outline supplies names, classes and kinds; the stack tells which object a
 * property line belongs to and whether it lies in an inline frame. Lines and outline must describe
 * the same state of the form, because entries are looked up by line number.
 */
#include "FormObjectFacts.h"

#include "FormCodePage.h"

#include "FormLines.h"
#include "StrTools.h"

#include <algorithm>

namespace {

bool IsNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameByte(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

bool IsName(std::string_view s)
{
    return !s.empty() && IsNameStart(s[0]) && std::all_of(s.begin(), s.end(), IsNameByte);
}

// The value of a "Property = Name" line when it is a bare name; else empty.
std::string_view BoundName(std::string_view line)
{
    const std::string_view trimmed = Trim(line);
    const std::size_t equals = trimmed.find(" = ");
    if (equals == std::string_view::npos || equals == 0)
        return {};
    const std::string_view value = Trim(trimmed.substr(equals + 3));
    // "OnClick = SaveClick" gives SaveClick, while "Left = 8" and "Caption = 'OK'" give nothing. A
    // word such as True passes too.
    return IsName(value) ? value : std::string_view();
}

// One open block: the fact it adds to (none for a block of an object
// cleared before), and whether it stands in an inline frame.
struct OpenBlock {
    std::size_t fact;
    bool inFrame;
};

constexpr std::size_t NoFact = static_cast<std::size_t>(-1);

} // namespace

FormObjectFacts ReadFormObjectFacts(const LineList& lines, const MemoryOutline& outline,
                                    const std::vector<std::size_t>& removed)
{
    FormObjectFacts facts;
    if (outline.size() > 0)
        facts.formClass = std::string(outline.Class(0));
    std::vector<std::size_t> removedSorted = removed;
    std::sort(removedSorted.begin(), removedSorted.end());
    std::vector<OpenBlock> open;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const LineKind kind = ClassifyBlockLine(line);
        const bool inFrame = !open.empty() && open.back().inFrame;
        if (kind == LineKind::Opener) {
            // The outline counts lines from 1; i and the removed indices count from 0.
            const Outline::Entry entry = outline.EntryAtLine(i + 1);
            if (entry == Outline::NoEntry) {
                // Pushed even without a fact, so that its "end" closes this block and not the one
                // around it.
                open.push_back({NoFact, inFrame});
                continue;
            }
            FormObjectFact fact;
            fact.name = std::string(outline.Name(entry));
            fact.className = std::string(outline.Class(entry));
            fact.removed = std::binary_search(removedSorted.begin(), removedSorted.end(), i);
            const ObjectKind objectKind = outline.Kind(entry);
            fact.ownField = !facts.objects.empty() && !inFrame && !fact.name.empty() && objectKind != ObjectKind::Inherited;
            // The frame itself was judged by the flag of the block around it, so it may have a
            // field; only what lies inside it gets the new flag.
            open.push_back({facts.objects.size(), inFrame || objectKind == ObjectKind::Inline});
            facts.objects.push_back(std::move(fact));
        } else if (kind == LineKind::Item) {
            // An item adds to the object around it, so names set within a collection count as that
            // object's.
            open.push_back({open.empty() ? NoFact : open.back().fact, inFrame});
        } else if (kind == LineKind::BlockEnd) {
            if (!open.empty())
                open.pop_back();
        } else if (!open.empty() && open.back().fact != NoFact) {
            const std::string_view name = BoundName(line);
            std::vector<std::string>& bound = facts.objects[open.back().fact].boundNames;
            if (!name.empty() && std::find(bound.begin(), bound.end(), name) == bound.end())
                bound.emplace_back(name);
        }
    }
    // Only a name beyond ASCII needs the text's encoding: one pass then.
    const bool anyBeyondAscii = std::any_of(facts.objects.begin(), facts.objects.end(),
                                            [](const FormObjectFact& o) { return HasNonAscii(o.name); });
    if (anyBeyondAscii)
        facts.encoding = EncodingOfText(lines.Joined(), StatedCodePage(lines));
    return facts;
}
