#include "Removal.h"

#include "FormLines.h"
#include "FormProperties.h"
#include "StrTools.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::size_t TopLevel = static_cast<std::size_t>(-1);

WarnedObject ObjectAt(const LineList& lines, std::size_t header)
{
    const HeaderFacts facts = SplitHeader(Trim(lines[header]));
    return {std::string(facts.name), std::string(facts.type), header};
}

// The parent header of every object as the lines stand; TopLevel for the top.
std::map<std::size_t, std::size_t> ParentsOfObjects(const LineList& lines)
{
    constexpr std::size_t Top = TopLevel;
    std::map<std::size_t, std::size_t> parents;
    std::vector<std::size_t> open;  // object headers and items (Top marks an item)
    std::vector<std::size_t> objects;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        switch (ClassifyBlockLine(lines[i])) {
        case LineKind::Opener:
            // Headers come in order: each one goes last.
            parents.emplace_hint(parents.end(), i, objects.empty() ? Top : objects.back());
            objects.push_back(i);
            open.push_back(i);
            break;
        case LineKind::Item:
            open.push_back(Top);
            break;
        case LineKind::BlockEnd:
            if (!open.empty()) {
                if (open.back() != Top)
                    objects.pop_back();
                open.pop_back();
            }
            break;
        default:
            break;
        }
    }
    return parents;
}

class Remover {
    // How far the children of a removed object move.
    struct Shift {
        long long dx = 0;
        long long dy = 0;
    };

public:
    Remover(LineList& lines, const std::vector<std::size_t>& headers, const RemovalOptions& options)
        : lines_(lines), headers_(headers), options_(options), parents_(ParentsOfObjects(lines)), ends_(lines),
          childEnds_(ValuesHideBlockLines(lines) ? nullptr : &ends_), removing_(headers.begin(), headers.end())
    {
        for (std::size_t header : headers) {
            removedObjects_.push_back(ObjectAt(lines, header));
            removedNames_.push_back(removedObjects_.back().name);
        }
        // An ancestor's object this form only names: no header of its own here.
        for (const std::string& name : options.goneWithAncestor) {
            removedObjects_.push_back({name, std::string(), 0});
            removedNames_.push_back(name);
        }
    }

    RemovalResult Run()
    {
        pending_.insert(headers_.begin(), headers_.end());
        for (std::size_t header : headers_) {
            pending_.erase(header);
            if (!RemoveOne(header)) {
                Revert();
                return std::move(result_);
            }
        }
        ForgetWarningsAboutRemovedObjects();
        PutChildOrdersRight();
        FindReferences();
        return std::move(result_);
    }

private:
    // Line becomes After, and is told of as changed without being blanked.
    void Change(std::size_t line, std::string after)
    {
        std::string before(lines_[line]);
        lines_.ReplaceLine(line, after);
        result_.changes.push_back({line, std::move(before), std::move(after)});
        result_.changedLines.push_back(line);
    }

    void Blank(std::size_t line)
    {
        result_.changes.push_back({line, std::string(lines_[line]), std::string(), true});
        lines_.Blank(line);
    }

    void Revert()
    {
        for (auto change = result_.changes.rbegin(); change != result_.changes.rend(); ++change)
            lines_.ReplaceLine(change->line, change->before);
        result_.changes.clear();
        result_.changedLines.clear();
        result_.warnings.clear();
    }

    std::optional<WarnedObject> NewParent(std::size_t header)
    {
        const std::size_t parent = SurvivingAncestor(header);
        if (parent == TopLevel)
            return std::nullopt;
        return ObjectAt(lines_, parent);
    }

    // The nearest ancestor of Header that this call does not remove, or
    // TopLevel. Each removed object's answer is kept, so that a chain of
    // nested objects is walked once, not once per object in it.
    std::size_t SurvivingAncestor(std::size_t header)
    {
        std::vector<std::size_t> walked;  // removed ancestors whose answer is this one
        std::size_t answer = TopLevel;
        for (auto p = parents_.find(header); p != parents_.end() && p->second != TopLevel; p = parents_.find(p->second)) {
            if (const auto known = survivors_.find(p->second); known != survivors_.end()) {
                answer = known->second;
                break;
            }
            if (removing_.count(p->second) == 0) {
                answer = p->second;
                break;
            }
            walked.push_back(p->second);
        }
        for (std::size_t removed : walked)
            survivors_.emplace(removed, answer);
        return answer;
    }

    void Warn(RemovalWarningKind kind, std::size_t line, WarnedObject object, std::string_view value = {})
    {
        RemovalWarning warning{kind, line, std::move(object), std::string(), removed_, std::string(value), newParent_};
        // An aligned or anchored object whose parent goes, and then its
        // new parent, is told of once: where it stands in the end.
        if (kind == RemovalWarningKind::Aligned || kind == RemovalWarningKind::Anchored) {
            const auto [told, first] = toldPlaces_.emplace(std::make_pair(kind, line), result_.warnings.size());
            if (!first) {
                result_.warnings[told->second] = std::move(warning);
                return;
            }
        }
        result_.warnings.push_back(std::move(warning));
    }

    bool RemoveOne(std::size_t header)
    {
        ClearResult clearable = ClearableLines(lines_, lines_.size(), header, ends_);
        if (!clearable.ok()) {
            result_.cleared = std::move(clearable);
            result_.refusedHeader = header;
            return false;
        }
        removed_ = ObjectAt(lines_, header);
        newParent_ = NewParent(header);
        const std::vector<PropertyLine> own = DirectProperties(lines_, header, &ends_);
        const std::vector<std::size_t> children = DirectChildren(lines_, header, childEnds_);
        WarnAboutLooks(header, own, children);
        // The values are read before the lines are blanked. What a repeated
        // block does not set it has from its ancestor.
        std::optional<long long> left = Integer(own, "Left");
        std::optional<long long> top = Integer(own, "Top");
        if (const InheritedPlace* inherited = InheritedPlaceOf(header)) {
            if (options_.keepPlace)
                WarnAboutInheritedChildren(children, left && left != inherited->left, top && top != inherited->top);
            left = left ? left : inherited->left;
            top = top ? top : inherited->top;
        }
        const bool placeKnown = TakesPlaceFromAnotherForm(header) ? left && top : left || top;
        for (std::size_t line : clearable.lines)
            Blank(line);
        result_.cleared.lines.insert(result_.cleared.lines.end(), clearable.lines.begin(), clearable.lines.end());
        if (options_.keepPlace && !children.empty())
            KeepPlace(header, children, placeKnown ? left.value_or(0) : 0, placeKnown ? top.value_or(0) : 0, placeKnown);
        return true;
    }

    const InheritedPlace* InheritedPlaceOf(std::size_t header) const
    {
        for (const InheritedPlace& place : options_.inheritedPlaces) {
            if (place.header == header)
                return &place;
        }
        return nullptr;
    }

    // An inherited child has its place from the ancestor, where it moved by
    // the ancestor's offset; when this form moved the removed object
    // elsewhere, the child needs a Left (Top) line of its own to keep its
    // place, which a removal does not add.
    void WarnAboutInheritedChildren(const std::vector<std::size_t>& children, bool movedLeft, bool movedTop)
    {
        for (std::size_t child : children) {
            if (!TakesPlaceFromAnotherForm(child))
                continue;
            const std::vector<PropertyLine> properties = DirectProperties(lines_, child, &ends_);
            for (const auto& [moved, name] : {std::make_pair(movedLeft, "Left"), std::make_pair(movedTop, "Top")}) {
                if (moved && !FindProperty(properties, name))
                    Warn(RemovalWarningKind::InheritedChildPlace, child, ObjectAt(lines_, child), name);
            }
        }
    }

    // Rewrites the N of each marker asked for; a header the removal blanked
    // has none left to rewrite.
    void PutChildOrdersRight()
    {
        for (const ChildOrderChange& order : options_.childOrders) {
            const std::string_view line = lines_[order.header];
            if (ClassifyBlockLine(line) != LineKind::Opener)
                continue;
            const std::size_t open = line.rfind('[');
            const std::size_t close = line.rfind(']');
            if (open == std::string_view::npos || close == std::string_view::npos || close < open)
                continue;
            std::string changed(line.substr(0, open + 1));
            changed += std::to_string(order.order);
            changed += line.substr(close);
            Change(order.header, std::move(changed));
        }
    }

    bool IsTopLevel(std::size_t header) const
    {
        const auto parent = parents_.find(header);
        return parent == parents_.end() || parent->second == TopLevel;
    }

    // Inherited and inline objects take what they do not write from another
    // form: a missing Left or Top is unknown there, not 0.
    bool TakesPlaceFromAnotherForm(std::size_t header) const
    {
        const std::string_view t = Trim(lines_[header]);
        return t.rfind("inherited", 0) == 0 || t.rfind("inline", 0) == 0;
    }

    static std::optional<long long> Integer(const std::vector<PropertyLine>& properties, std::string_view name)
    {
        const PropertyLine* property = FindProperty(properties, name);
        return property ? IntegerValue(property->value) : std::nullopt;
    }

    // Left and Top are the removed object's, known when Known: a value equal
    // to its default is not written, so a missing one of the two is 0; with
    // neither, the object is placed by something else.
    void KeepPlace(std::size_t header, const std::vector<std::size_t>& children, long long left, long long top,
                   bool known)
    {
        // A form's own Left and Top place it on the screen; they are no
        // offset of what it holds.
        if (IsTopLevel(header))
            return;
        if (!known)
            Warn(RemovalWarningKind::NoPosition, header, removed_);
        // What a removed ancestor could not give the object's own lines.
        const Shift owed = owed_[header];
        const Shift shift{left + owed.dx, top + owed.dy};
        if (shift.dx == 0 && shift.dy == 0)
            return;
        for (std::size_t child : children) {
            // A child removed later in this call passes the shift on to its own children.
            if (pending_.count(child) != 0) {
                owed_[child].dx += shift.dx;
                owed_[child].dy += shift.dy;
                continue;
            }
            MoveBy(child, shift);
        }
    }

    void MoveBy(std::size_t child, const Shift& shift)
    {
        for (const PropertyLine& property : DirectProperties(lines_, child, &ends_)) {
            const bool horizontal = SameIgnoringCase(property.name, "Left") || SameIgnoringCase(property.name, "ExplicitLeft");
            const bool vertical = SameIgnoringCase(property.name, "Top") || SameIgnoringCase(property.name, "ExplicitTop");
            const long long by = horizontal ? shift.dx : vertical ? shift.dy : 0;
            const std::optional<long long> value = IntegerValue(property.value);
            if (by == 0 || !value)
                continue;
            const std::string_view line = lines_[property.line];
            std::string moved(line.substr(0, property.valueOffset));
            moved += std::to_string(*value + by);
            moved += line.substr(property.valueOffset + property.value.size());
            Change(property.line, std::move(moved));
        }
    }

    // What the children may have taken from the removed object. The object's
    // own alignment goes with it.
    void WarnAboutLooks(std::size_t header, const std::vector<PropertyLine>& own, const std::vector<std::size_t>& children)
    {
        const bool setsFont = std::any_of(own.begin(), own.end(), [](const PropertyLine& p) {
            return p.name.size() > 5 && SameIgnoringCase(p.name.substr(0, 5), "Font.");
        });
        const bool setsColour = FindProperty(own, "Color") != nullptr;
        for (std::size_t child : children) {
            const std::vector<PropertyLine> properties = DirectProperties(lines_, child, &ends_);
            const WarnedObject object = ObjectAt(lines_, child);
            if (const PropertyLine* align = FindProperty(properties, "Align"); align && !SameIgnoringCase(align->value, "alNone"))
                Warn(RemovalWarningKind::Aligned, align->line, object, align->value);
            if (const PropertyLine* anchors = FindProperty(properties, "Anchors");
                anchors && (ContainsIgnoringCase(anchors->value, "akRight") || ContainsIgnoringCase(anchors->value, "akBottom")))
                Warn(RemovalWarningKind::Anchored, anchors->line, object, anchors->value);
            if (setsFont && !IsFalse(properties, "ParentFont"))
                Warn(RemovalWarningKind::TookFont, child, object);
            if (setsColour && !IsFalse(properties, "ParentColor"))
                Warn(RemovalWarningKind::TookColour, child, object);
        }
        (void)header;
    }


    static bool IsFalse(const std::vector<PropertyLine>& properties, std::string_view name)
    {
        const PropertyLine* property = FindProperty(properties, name);
        return property && SameIgnoringCase(property->value, "False");
    }

    // An object removed by a later step of this call is gone too: what was
    // said of its looks is no longer true.
    void ForgetWarningsAboutRemovedObjects()
    {
        const std::set<std::size_t> removed(headers_.begin(), headers_.end());
        const auto gone = [&](const RemovalWarning& warning) {
            return warning.kind != RemovalWarningKind::NoPosition && removed.count(warning.object.header) != 0;
        };
        result_.warnings.erase(std::remove_if(result_.warnings.begin(), result_.warnings.end(), gone),
                               result_.warnings.end());
    }

    void FindReferences()
    {
        for (const IdentifierProperty& found : IdentifierProperties(lines_, removedNames_)) {
            const WarnedObject& removed = removedObjects_[found.name];
            const bool drop = options_.dropReferences;
            result_.warnings.push_back({drop ? RemovalWarningKind::ReferenceDropped : RemovalWarningKind::Reference,
                                        found.property.line, ObjectAt(lines_, found.objectHeader),
                                        std::string(found.property.name), removed, std::string(), std::nullopt});
            if (drop) {
                const std::size_t line = found.property.line;
                Blank(line);
                result_.cleared.lines.push_back(line);
            }
        }
    }

    LineList& lines_;
    const std::vector<std::size_t>& headers_;
    RemovalOptions options_;
    std::map<std::size_t, std::size_t> parents_;
    // Where the blocks close, so that each scan steps over the objects
    // inside; the scan for children only when values hide no block line.
    BlockEnds ends_;
    const BlockEnds* childEnds_;
    std::unordered_set<std::size_t> removing_;            // every header of this call
    std::unordered_map<std::size_t, std::size_t> survivors_;  // SurvivingAncestor of removed objects
    std::vector<WarnedObject> removedObjects_;  // as they stood before the removal
    std::vector<std::string> removedNames_;      // their names, in the same order
    WarnedObject removed_;
    std::optional<WarnedObject> newParent_;
    std::set<std::size_t> pending_;          // headers of this call not yet removed
    std::map<std::pair<RemovalWarningKind, std::size_t>, std::size_t> toldPlaces_;  // warning index by kind and line
    std::map<std::size_t, Shift> owed_;      // shifts their removed ancestors passed on
    RemovalResult result_;
};

} // namespace

void ApplyLineChange(LineList& lines, const LineChange& change, bool forward)
{
    if (!forward)
        lines.ReplaceLine(change.line, change.before);
    else if (change.blanked)
        lines.Blank(change.line);
    else
        lines.ReplaceLine(change.line, change.after);
}

RemovalResult RemoveObjects(LineList& lines, const std::vector<std::size_t>& headers, const RemovalOptions& options)
{
    return Remover(lines, headers, options).Run();
}
