#include "FormFamily.h"

#include "FormMessages.h"
#include "FormProject.h"
#include "FormProperties.h"
#include "SaveGroup.h"
#include "SaveMessages.h"
#include "SaveTakeBack.h"
#include "StrTools.h"
#include "UnitFile.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

namespace {

using Entry = Outline::Entry;

std::string Lower(std::string_view s)
{
    std::string lower(s);
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

Entry RootOf(const MemoryOutline& outline)
{
    return outline.size() == 0 ? Outline::NoEntry : outline.Children(Outline::NoEntry)[0];
}

// The names from the root's child down to E; nothing when one of them is
// unnamed (it can not be found in another form) or E is the root.
std::optional<std::vector<std::string>> PathOf(const MemoryOutline& outline, Entry e)
{
    std::vector<std::string> path;
    for (; outline.Parent(e) != Outline::NoEntry; e = outline.Parent(e)) {
        if (outline.Name(e).empty())
            return std::nullopt;
        path.emplace_back(outline.Name(e));
    }
    if (path.empty())
        return std::nullopt;
    std::reverse(path.begin(), path.end());
    return path;
}

// The object at Path under From (the root when NoEntry), names compared as
// Delphi compares them: letters of any case alike.
Entry FindByPath(const MemoryOutline& outline, const std::vector<std::string>& path, Entry from = Outline::NoEntry)
{
    Entry at = from == Outline::NoEntry ? RootOf(outline) : from;
    for (const std::string& name : path) {
        if (at == Outline::NoEntry)
            return at;
        Entry found = Outline::NoEntry;
        for (std::uint32_t child : outline.Children(at)) {
            if (SameIgnoringCase(outline.Name(static_cast<Entry>(child)), name)) {
                found = static_cast<Entry>(child);
                break;
            }
        }
        at = found;
    }
    return at;
}

// FindByPath for many paths into one form: each object's children are
// indexed by name the first time one of them is looked for, so following
// many objects into a wide form reads each parent's children once.
class NamedChildren {
public:
    Entry Find(const MemoryOutline& outline, const std::vector<std::string>& path)
    {
        Entry at = RootOf(outline);
        for (const std::string& name : path) {
            if (at == Outline::NoEntry)
                return at;
            const auto& named = Of(outline, at);
            const auto found = named.find(Lower(name));
            at = found == named.end() ? Outline::NoEntry : found->second;
        }
        return at;
    }

private:
    const std::unordered_map<std::string, Entry>& Of(const MemoryOutline& outline, Entry parent)
    {
        auto [it, added] = byParent_.try_emplace(parent);
        if (added) {
            for (std::uint32_t child : outline.Children(parent))
                it->second.emplace(Lower(outline.Name(static_cast<Entry>(child))), static_cast<Entry>(child));
        }
        return it->second;
    }

    std::map<Entry, std::unordered_map<std::string, Entry>> byParent_;
};

std::size_t HeaderIndex(const MemoryOutline& outline, Entry e)
{
    return outline.HeaderLine(e) - 1;
}


struct Place {
    std::optional<long long> left;
    std::optional<long long> top;
};

// Left and Top as the block at Header sets them.
Place OwnPlace(const LineList& lines, std::size_t header)
{
    const std::vector<PropertyLine> own = DirectProperties(lines, header);
    Place place;
    if (const PropertyLine* left = FindProperty(own, "Left"))
        place.left = IntegerValue(left->value);
    if (const PropertyLine* top = FindProperty(own, "Top"))
        place.top = IntegerValue(top->value);
    return place;
}

WarnedObject Warned(const MemoryOutline& outline, Entry e)
{
    return {std::string(outline.Name(e)), std::string(outline.Class(e)), HeaderIndex(outline, e)};
}

// Where E stands among its parent's children in the creation order: its
// own marker says so; else, when its parent is declared in this very form,
// every child is in sight and its place in the text is its place.
std::optional<std::int32_t> OrderInForm(const MemoryOutline& outline, Entry e)
{
    if (const auto marker = outline.ChildOrder(e))
        return marker;
    const Entry parent = outline.Parent(e);
    if (parent != Outline::NoEntry && outline.Kind(parent) == ObjectKind::Object)
        return static_cast<std::int32_t>(outline.Row(e));
    return std::nullopt;
}

// The markers of removed objects' siblings that their going makes untrue:
// one after a removed object's place moves up by one for each; with that
// place unknown each is told of. The removals are gathered first and each
// parent's children read once, so that a form losing most of its objects
// costs no more than reading it.
class ChildOrders {
public:
    void Check(const MemoryOutline& outline, Entry e, std::optional<std::int32_t> order)
    {
        const Entry parent = outline.Parent(e);
        if (parent == Outline::NoEntry)
            return;
        outline_ = &outline;
        removed_[parent].push_back({e, order, false});
    }

    // The same with the place E has in this very form (OrderInForm), found
    // only where a sibling has a marker it could make untrue.
    void CheckInForm(const MemoryOutline& outline, Entry e)
    {
        const Entry parent = outline.Parent(e);
        if (parent == Outline::NoEntry)
            return;
        outline_ = &outline;
        const auto marker = outline.ChildOrder(e);
        const bool row = !marker && outline.Kind(parent) == ObjectKind::Object;
        removed_[parent].push_back({e, marker, row});
    }

    std::vector<ChildOrderChange> Changes() const
    {
        std::map<std::size_t, std::int32_t> moved;  // header -> its new marker
        for (const auto& [parent, removals] : removed_) {
            if (!AnyMarked(parent))
                continue;
            std::vector<std::int32_t> orders;
            for (const Removed& removed : removals) {
                if (removed.order)
                    orders.push_back(*removed.order);
                else if (removed.row)
                    orders.push_back(static_cast<std::int32_t>(outline_->Row(removed.entry)));
            }
            std::sort(orders.begin(), orders.end());
            ForEachMarked(parent, [&](Entry sibling, std::int32_t marker) {
                auto before = std::lower_bound(orders.begin(), orders.end(), marker) - orders.begin();
                if (before > 0)
                    moved[HeaderIndex(*outline_, sibling)] = marker - static_cast<std::int32_t>(before);
            });
        }
        std::vector<ChildOrderChange> changes;
        for (const auto& [header, order] : moved)
            changes.push_back({header, order});
        return changes;
    }

    std::vector<RemovalWarning> Unknown() const
    {
        std::vector<RemovalWarning> unknown;
        for (const auto& [parent, removals] : removed_) {
            if (!AnyMarked(parent))
                continue;
            for (const Removed& removed : removals) {
                if (removed.order || removed.row)
                    continue;
                ForEachMarked(parent, [&](Entry sibling, std::int32_t marker) {
                    if (sibling != removed.entry)
                        unknown.push_back({RemovalWarningKind::ChildOrderUnknown, HeaderIndex(*outline_, sibling),
                                           Warned(*outline_, sibling), std::string(),
                                           Warned(*outline_, removed.entry), "[" + std::to_string(marker) + "]",
                                           std::nullopt});
                });
            }
        }
        return unknown;
    }

private:
    struct Removed {
        Entry entry;
        std::optional<std::int32_t> order;
        bool row;  // its order is its row among its siblings
    };

    bool AnyMarked(Entry parent) const
    {
        const EntryRange children = outline_->Children(parent);
        return std::any_of(children.begin(), children.end(),
                           [&](std::uint32_t child) { return outline_->ChildOrder(static_cast<Entry>(child)).has_value(); });
    }

    template <typename Visit>
    void ForEachMarked(Entry parent, Visit visit) const
    {
        for (std::uint32_t child : outline_->Children(parent)) {
            const Entry sibling = static_cast<Entry>(child);
            if (const auto marker = outline_->ChildOrder(sibling))
                visit(sibling, *marker);
        }
    }

    const MemoryOutline* outline_ = nullptr;
    std::map<Entry, std::vector<Removed>> removed_;  // by parent
};

// How an object removed from a chosen form is followed into a form of the
// family: where it stands there, and what the forms before have said of its
// place.
struct Trail {
    std::string name;
    std::vector<std::string> path;
    Place place;
    std::optional<std::int32_t> order;
    bool namesIt = true;          // a descendant: the form's own objects may name the object
    std::size_t origin = 0;       // the project's form it was removed from (NoForm: none)
    const std::string* fromFile;  // that form's file
    std::vector<InheritedChild> children = {};  // the object's children not removed, with their place in it
};

// The children of E in this form: each already on the list gets the place
// this form gives it, each this form adds joins it (what it does not set is
// its default).
void TakeChildren(const MemoryOutline& outline, const LineList& lines, Entry e, std::vector<InheritedChild>& children)
{
    for (const std::uint32_t c : outline.Children(e)) {
        const auto child = static_cast<Entry>(c);
        const Place own = OwnPlace(lines, HeaderIndex(outline, child));
        const std::string_view name = outline.Name(child);
        if (name.empty())  // no block of a descendant can name it
            continue;
        const auto known = std::find_if(children.begin(), children.end(),
                                        [&](const InheritedChild& k) { return SameIgnoringCase(k.name, name); });
        if (known != children.end()) {
            known->left = own.left ? own.left : known->left;
            known->top = own.top ? own.top : known->top;
        } else if (outline.Kind(child) == ObjectKind::Object) {
            children.push_back({std::string(name), std::string(outline.Class(child)), own.left.value_or(0),
                                own.top.value_or(0)});
        } else {
            children.push_back({std::string(name), std::string(outline.Class(child)), own.left, own.top});
        }
    }
}

// What the removal does to one form of the family, chosen or not.
struct FormWork {
    const FormDocument* form = nullptr;
    std::unique_ptr<FormDocument> owned;  // a form the plan read itself
    std::size_t chosen = NoChosen;        // index into the chosen forms
    std::vector<FamilyBlock> blocks;
    std::vector<InheritedPlace> places;
    std::vector<std::string> gone;
    ChildOrders orders;
    NamedChildren named;
    std::set<std::size_t> ordered;  // headers whose siblings' markers were checked

    static constexpr std::size_t NoChosen = static_cast<std::size_t>(-1);

    void CheckOrders(const MemoryOutline& outline, Entry e, std::optional<std::int32_t> order)
    {
        if (ordered.insert(HeaderIndex(outline, e)).second)
            orders.Check(outline, e, order);
    }
};

// A class is a frame's when its line of ancestors leaves the project at
// TFrame (or another class named so, TCustomFrame).
bool IsFrameClass(const FormProject& project, std::string className)
{
    for (int step = 0; step < 64; ++step) {
        const std::vector<std::size_t> forms = project.FormsOfClass(className);
        if (forms.empty())
            return className.size() >= 5 && SameIgnoringCase(className.substr(className.size() - 5), "Frame");
        const std::string& parent = project.Forms()[forms[0]].parentClass;
        if (parent.empty())
            return false;
        className = parent;
    }
    return false;
}

// Every inline block of the project: only forms whose text holds the word
// are outlined.
std::vector<InlineUse> ReadInlineUses(const FormProject& project)
{
    std::vector<InlineUse> uses;
    for (std::size_t i = 0; i < project.Forms().size(); ++i) {
        std::string text;
        if (!ReadFileToStr(project.Forms()[i].path, text) || text.find("inline") == std::string::npos)
            continue;
        const PreparedForm form = PrepareForm(project.Forms()[i].path);
        if (!form.status.ok())
            continue;
        for (std::size_t e = 0; e < form.outline.size(); ++e) {
            const auto entry = static_cast<Entry>(e);
            if (form.outline.Kind(entry) != ObjectKind::Inline)
                continue;
            if (const auto path = PathOf(form.outline, entry))
                uses.push_back({i, *path, Lower(form.outline.Class(entry))});
        }
    }
    return uses;
}

class FamilyPlanner {
public:
    FamilyPlanner(const std::vector<ChosenForm>& chosen, const RemovalOptions& options, const FormProject& project,
                  const std::vector<InlineUse>* inlineUses)
        : chosen_(chosen), options_(options), project_(project), givenUses_(inlineUses)
    {
        plan_.chosen.resize(chosen.size());
        for (std::size_t c = 0; c < chosen.size(); ++c) {
            const std::size_t index = project.FormOfFile(chosen[c].form->FileName());
            chosenIndex_.push_back(index);
            chosenEntries_.push_back(chosen[c].form->Outline().EntriesAtHeaders(chosen[c].headers));
            if (index == FormProject::NoForm)
                continue;
            FormWork& work = work_[index];
            work.form = chosen[c].form;
            work.chosen = c;
        }
    }

    GroupPlan Run()
    {
        for (std::size_t c = 0; c < chosen_.size() && plan_.status.ok(); ++c)
            FollowChosen(c);
        if (plan_.status.ok())
            PlanChosen();
        if (plan_.status.ok())
            RemoveFromMembers();
        return std::move(plan_);
    }

private:
    // Every chosen object the form declares (not one it only repeats) is
    // followed into the forms that have it too.
    void FollowChosen(std::size_t c)
    {
        const FormDocument& form = *chosen_[c].form;
        const MemoryOutline& outline = form.Outline();
        const Entry root = RootOf(outline);
        if (root == Outline::NoEntry)
            return;
        FormWork* own = OwnWork(c);
        const std::string rootClass(outline.Class(root));
        const bool inherited = !HeirsOf(rootClass).empty();
        const std::vector<std::size_t>& headers = chosen_[c].headers;
        const std::vector<Entry>& entries = chosenEntries_[c];
        for (std::size_t k = 0; k < headers.size(); ++k) {
            const std::size_t header = headers[k];
            const Entry e = entries[k];
            if (e == Outline::NoEntry || outline.Kind(e) == ObjectKind::Inherited)
                continue;
            ChildOrders& orders = own ? own->orders : ownOrders_[c];
            if (own)
                own->ordered.insert(header);
            if (!inherited) {
                orders.CheckInForm(outline, e);
                continue;
            }
            const std::optional<std::int32_t> order = OrderInForm(outline, e);
            orders.Check(outline, e, order);
            const std::optional<std::vector<std::string>> path = PathOf(outline, e);
            if (!path)
                continue;
            Trail trail{std::string(outline.Name(e)), *path, OwnPlace(form.Lines(), header), order,
                        true, chosenIndex_[c], &form.FileName()};
            // What an object declared here does not set is its default.
            if (outline.Kind(e) == ObjectKind::Object)
                trail.place = {trail.place.left.value_or(0), trail.place.top.value_or(0)};
            if (options_.keepPlace) {
                TakeChildren(outline, form.Lines(), e, trail.children);
                // A child removed too is followed on its own.
                trail.children.erase(std::remove_if(trail.children.begin(), trail.children.end(),
                                                    [&](const InheritedChild& child) {
                                                        return ChosenHere(outline, entries, child.name);
                                                    }),
                                     trail.children.end());
            }
            Follow(rootClass, trail);
            if (!plan_.status.ok())
                return;
        }
    }

    // The forms that descend from ClassName, and the inline blocks that
    // embed it as a frame.
    struct Heirs {
        std::vector<std::size_t> children;
        std::vector<InlineUse> uses;
        bool empty() const { return children.empty() && uses.empty(); }
    };
    Heirs HeirsOf(const std::string& className)
    {
        Heirs heirs{project_.ChildrenOfClass(className), {}};
        if (IsFrameClass(project_, className)) {
            const std::string lower = Lower(className);
            for (const InlineUse& use : InlineUses()) {
                if (use.className == lower)
                    heirs.uses.push_back(use);
            }
        }
        return heirs;
    }

    FormWork* OwnWork(std::size_t c)
    {
        const auto found = work_.find(chosenIndex_[c]);
        return found == work_.end() ? nullptr : &found->second;
    }

    static bool ChosenHere(const MemoryOutline& outline, const std::vector<Entry>& entries, std::string_view name)
    {
        return std::any_of(entries.begin(), entries.end(), [&](Entry e) {
            return e != Outline::NoEntry && SameIgnoringCase(outline.Name(e), name);
        });
    }

    // Every form that descends from ClassName, and every form that embeds
    // it as a frame, has the object of the trail.
    void Follow(const std::string& className, const Trail& trail)
    {
        if (!plan_.status.ok())
            return;
        const Heirs heirs = HeirsOf(className);
        if (heirs.empty())
            return;
        const std::vector<std::size_t> declaring = project_.FormsOfClass(className);
        if (declaring.size() > 1) {
            plan_.status.failure = FamilyFailure::SameClassTwice;
            plan_.status.className = className;
            plan_.status.fileName = project_.Forms()[declaring[0]].path;
            plan_.status.otherFileName = project_.Forms()[declaring[1]].path;
            return;
        }
        for (std::size_t child : heirs.children)
            Visit(child, trail);
        for (const InlineUse& use : heirs.uses) {
            Trail inside = trail;
            inside.path.insert(inside.path.begin(), use.path.begin(), use.path.end());
            inside.namesIt = false;
            Visit(use.form, inside);
        }
    }

    void Visit(std::size_t formIndex, const Trail& trail)
    {
        if (!plan_.status.ok() || formIndex == trail.origin)
            return;
        std::string key = std::to_string(formIndex);
        for (const std::string& name : trail.path)
            key += "/" + Lower(name);
        if (!visited_.insert(key).second)
            return;
        FormWork* work = Loaded(formIndex);
        if (!work)
            return;
        const MemoryOutline& outline = work->form->Outline();
        const Entry e = work->named.Find(outline, trail.path);
        Trail next = trail;
        if (e != Outline::NoEntry && outline.Kind(e) != ObjectKind::Object) {
            const std::size_t header = HeaderIndex(outline, e);
            work->blocks.push_back({header, trail.name, *trail.fromFile});
            work->places.push_back({header, trail.place.left, trail.place.top, trail.children});
            if (options_.keepPlace)
                TakeChildren(outline, work->form->Lines(), e, next.children);
            const Place own = OwnPlace(work->form->Lines(), header);
            next.place = {own.left ? own.left : trail.place.left, own.top ? own.top : trail.place.top};
            if (const auto marker = outline.ChildOrder(e))
                next.order = marker;
            work->CheckOrders(outline, e, next.order);
        } else if (trail.namesIt) {
            work->gone.push_back(trail.name);
        }
        Follow(project_.Forms()[formIndex].rootClass, next);
    }

    FormWork* Loaded(std::size_t formIndex)
    {
        if (const auto known = work_.find(formIndex); known != work_.end())
            return &known->second;
        const std::string& path = project_.Forms()[formIndex].path;
        auto form = std::make_unique<FormDocument>();
        const LoadStatus status = form->Load(path);
        if (!status.ok()) {
            plan_.status.failure = FamilyFailure::Unreadable;
            plan_.status.fileName = path;
            plan_.status.load = status;
            return nullptr;
        }
        FormWork& work = work_[formIndex];
        work.form = form.get();
        work.owned = std::move(form);
        return &work;
    }

    const std::vector<InlineUse>& InlineUses()
    {
        if (givenUses_)
            return *givenUses_;
        if (!inlineUses_)
            inlineUses_ = ReadInlineUses(project_);
        return *inlineUses_;
    }

    // Each chosen form loses its chosen objects and the blocks the family
    // reached, each once; a chosen block that only repeats an object no
    // chosen form removes takes this form's changes alone, as is said.
    void PlanChosen()
    {
        for (std::size_t c = 0; c < chosen_.size(); ++c) {
            ChosenPlan& plan = plan_.chosen[c];
            plan.options = options_;
            std::vector<std::size_t> headers = chosen_[c].headers;
            ChildOrders* orders = &ownOrders_[c];
            if (FormWork* work = OwnWork(c)) {
                std::sort(work->blocks.begin(), work->blocks.end(),
                          [](const FamilyBlock& a, const FamilyBlock& b) { return a.header < b.header; });
                plan.blocks = work->blocks;
                for (const FamilyBlock& block : work->blocks)
                    headers.push_back(block.header);
                plan.options.inheritedPlaces = work->places;
                plan.options.goneWithAncestor = work->gone;
                orders = &work->orders;
            }
            plan.options.childOrders = orders->Changes();
            plan.warnings = orders->Unknown();
            if (!std::is_sorted(headers.begin(), headers.end()))  // as chosen headers mostly are
                std::sort(headers.begin(), headers.end());
            headers.erase(std::unique(headers.begin(), headers.end()), headers.end());
            plan.headers = std::move(headers);
            const MemoryOutline& outline = chosen_[c].form->Outline();
            std::vector<std::size_t> reachedHeaders;  // in order, as the blocks are
            for (const FamilyBlock& block : plan.blocks)
                reachedHeaders.push_back(block.header);
            for (std::size_t k = 0; k < chosen_[c].headers.size(); ++k) {
                const std::size_t header = chosen_[c].headers[k];
                const Entry e = chosenEntries_[c][k];
                const bool reached = std::binary_search(reachedHeaders.begin(), reachedHeaders.end(), header);
                if (e != Outline::NoEntry && outline.Kind(e) == ObjectKind::Inherited && !reached
                    && !InsideChosenFrame(outline, e, plan.headers))
                    plan.inheritedClears.push_back(InheritedFrom(c, e));
            }
        }
    }

    // E stands in an embedded frame that goes too (Headers, sorted): the
    // removal takes it whole with the frame.
    static bool InsideChosenFrame(const MemoryOutline& outline, Entry e, const std::vector<std::size_t>& headers)
    {
        for (Entry above = outline.Parent(e); above != Outline::NoEntry; above = outline.Parent(above)) {
            if (outline.Kind(above) == ObjectKind::Inline
                && std::binary_search(headers.begin(), headers.end(), HeaderIndex(outline, above)))
                return true;
        }
        return false;
    }

    // The class (and its form) an inherited object comes from: the frame
    // around it, or the form's ancestor, followed up to the one that
    // declares the object when the project has them.
    InheritedClear InheritedFrom(std::size_t c, Entry e)
    {
        const MemoryOutline& outline = chosen_[c].form->Outline();
        InheritedClear clear;
        clear.header = HeaderIndex(outline, e);
        clear.name = std::string(outline.Name(e));
        std::vector<std::string> path{clear.name};
        Entry above = outline.Parent(e);
        while (above != Outline::NoEntry && outline.Kind(above) != ObjectKind::Inline
               && outline.Parent(above) != Outline::NoEntry) {
            path.insert(path.begin(), std::string(outline.Name(above)));
            above = outline.Parent(above);
        }
        std::string className;
        if (above != Outline::NoEntry && outline.Kind(above) == ObjectKind::Inline)
            className = std::string(outline.Class(above));
        else
            className = OwnParentClass(c);
        clear.fromClass = className;
        for (int step = 0; step < 64 && !className.empty(); ++step) {
            const std::vector<std::size_t> forms = project_.FormsOfClass(className);
            if (forms.empty())
                break;
            const ProjectForm& ancestor = project_.Forms()[forms[0]];
            if (clear.fromFile.empty())
                clear.fromFile = ancestor.path;
            const PreparedForm& read = Ancestor(ancestor.path);
            const Entry there = read.status.ok() ? FindByPath(read.outline, path) : Outline::NoEntry;
            if (there != Outline::NoEntry && read.outline.Kind(there) != ObjectKind::Inherited) {
                clear.fromClass = className;
                clear.fromFile = ancestor.path;
                break;
            }
            className = ancestor.parentClass;
        }
        return clear;
    }

    // An ancestor's form, read once however many of its objects are asked about.
    const PreparedForm& Ancestor(const std::string& path)
    {
        auto found = ancestors_.find(path);
        if (found == ancestors_.end())
            found = ancestors_.emplace(path, PrepareForm(path)).first;
        return found->second;
    }

    std::string OwnParentClass(std::size_t c) const
    {
        if (chosenIndex_[c] != FormProject::NoForm)
            return project_.Forms()[chosenIndex_[c]].parentClass;
        const FormDocument& form = *chosen_[c].form;
        const MemoryOutline& outline = form.Outline();
        return ParentClassInUnit(FindUnitBeside(form.FileName()).unit, std::string(outline.Class(RootOf(outline))));
    }

    // Each other form's repeated blocks go (with the ancestor's place of
    // each), and its references to the objects it does not repeat are told.
    void RemoveFromMembers()
    {
        for (auto& [formIndex, work] : work_) {
            if (work.chosen != FormWork::NoChosen)
                continue;
            FamilyMember member;
            std::sort(work.blocks.begin(), work.blocks.end(),
                      [](const FamilyBlock& a, const FamilyBlock& b) { return a.header < b.header; });
            member.blocks = work.blocks;
            std::vector<std::size_t> headers;
            for (const FamilyBlock& block : member.blocks)
                headers.push_back(block.header);
            RemovalOptions options = options_;
            options.inheritedPlaces = work.places;
            options.childOrders = work.orders.Changes();
            options.goneWithAncestor = work.gone;
            member.form = std::move(work.owned);
            member.removal = member.form->Remove(headers, options);
            if (!member.removal.cleared.ok()) {
                plan_.status.failure = FamilyFailure::Refused;
                plan_.status.fileName = member.form->FileName();
                plan_.status.clear = member.removal.cleared;
                plan_.status.line = member.removal.refusedHeader + 1;
                plan_.members.clear();
                return;
            }
            const std::vector<RemovalWarning> unknown = work.orders.Unknown();
            member.removal.warnings.insert(member.removal.warnings.end(), unknown.begin(), unknown.end());
            if (!member.removal.changes->empty() || !unknown.empty())
                plan_.members.push_back(std::move(member));
        }
    }

    const std::vector<ChosenForm>& chosen_;
    const RemovalOptions& options_;
    const FormProject& project_;
    const std::vector<InlineUse>* givenUses_;
    std::vector<std::size_t> chosenIndex_;     // each chosen form's place in the project
    std::vector<std::vector<Entry>> chosenEntries_;  // the entry at each chosen header
    std::map<std::size_t, ChildOrders> ownOrders_;  // of chosen forms the project does not hold
    GroupPlan plan_;
    std::map<std::size_t, FormWork> work_;     // by form, which is the project's path order
    std::set<std::string> visited_;            // form and path of each trail followed
    std::optional<std::vector<InlineUse>> inlineUses_;
    std::map<std::string, PreparedForm> ancestors_;  // by path
};
// Whether a removal of these objects can reach another form: an object the
// form declares, or one it inherits (whose origin is told).
bool NeedsProject(const MemoryOutline& outline, const std::vector<std::size_t>& headers)
{
    return std::any_of(headers.begin(), headers.end(), [&](std::size_t header) {
        const Entry e = outline.EntryAtLine(header + 1);
        return e != Outline::NoEntry && outline.Parent(e) != Outline::NoEntry;
    });
}

// Takes back the saves made, the last first; says what could not be.
std::string TakeBack(const std::vector<SaveTakeBack>& takeBacks, const std::vector<std::string>& savedNames)
{
    std::string unsaved;
    for (std::size_t i = takeBacks.size(); i-- > 0;) {
        const int error = takeBacks[i].TakeBack();
        if (error != 0)
            unsaved += (unsaved.empty() ? "" : " ") + savedNames[i] + " was saved and could not be put back (" + ErrorText(error)
                       + "); its previous version is its backup.";
    }
    return unsaved.empty() ? std::string("No other form of the family was changed either.") : unsaved;
}

} // namespace

FamilyStatus ProjectReadInFull(const FormProject& project)
{
    FamilyStatus status;
    if (!project.UnreadFolders().empty()) {
        status.failure = FamilyFailure::FolderUnread;
        status.fileName = project.UnreadFolders()[0].path;
        status.systemError = project.UnreadFolders()[0].systemError;
        return status;
    }
    // A form that can not be read may be any form's descendant.
    for (const ProjectForm& form : project.Forms()) {
        if (!form.fileUnread)
            continue;
        status.failure = FamilyFailure::FormUnread;
        status.fileName = form.path;
        status.load = FormDocument().Load(form.path);
        if (status.load.ok())  // readable now: it changed meanwhile
            status.load.failure = LoadFailure::Unreadable;
        return status;
    }
    return status;
}

GroupPlan PlanGroupRemoval(const std::vector<ChosenForm>& chosen, const RemovalOptions& options,
                           const FormProject& project, const std::vector<InlineUse>* inlineUses)
{
    GroupPlan refused;
    refused.status = ProjectReadInFull(project);
    if (!refused.status.ok())
        return refused;
    return FamilyPlanner(chosen, options, project, inlineUses).Run();
}

FamilyPlan PlanFamilyRemoval(const FormDocument& form, const std::vector<std::size_t>& headers,
                             const RemovalOptions& options, const FormProject& project)
{
    GroupPlan group = PlanGroupRemoval({{&form, headers}}, options, project);
    FamilyPlan plan;
    plan.status = group.status;
    plan.projectRead = true;
    plan.projectFolder = project.Folder();
    plan.projectLocation = project.Location();
    plan.projectForms = project.Forms().size();
    plan.projectProblems = project.Problems();
    plan.ownOptions = options;
    if (!group.status.ok())
        return plan;
    ChosenPlan& own = group.chosen[0];
    plan.members = std::move(group.members);
    plan.inheritedClears = std::move(own.inheritedClears);
    plan.ownOptions = std::move(own.options);
    plan.ownWarnings = std::move(own.warnings);
    return plan;
}

std::vector<std::size_t> FamilyReach::From(const std::string& className)
{
    std::set<std::size_t> reached;
    std::vector<std::string> classes{className};
    std::set<std::string> followed;
    while (!classes.empty()) {
        const std::string next = std::move(classes.back());
        classes.pop_back();
        if (next.empty() || !followed.insert(Lower(next)).second)
            continue;
        std::vector<std::size_t> forms = project_.ChildrenOfClass(next);
        if (IsFrameClass(project_, next)) {
            for (const InlineUse& use : InlineUses()) {
                if (use.className == Lower(next))
                    forms.push_back(use.form);
            }
        }
        for (std::size_t form : forms) {
            if (reached.insert(form).second)
                classes.push_back(project_.Forms()[form].rootClass);
        }
    }
    return {reached.begin(), reached.end()};
}

const std::vector<InlineUse>& FamilyReach::InlineUses()
{
    if (!inlineUses_)
        inlineUses_ = ReadInlineUses(project_);
    return *inlineUses_;
}

FamilyPlan PlanFamilyRemoval(const FormDocument& form, const std::vector<std::size_t>& headers,
                             const RemovalOptions& options, const std::string& projectFolder)
{
    if (!NeedsProject(form.Outline(), headers)) {
        FamilyPlan plan;
        plan.ownOptions = options;
        return plan;
    }
    const FormProject project = projectFolder.empty() ? FormProject::Read(LocateProject(form.FileName()))
                                                      : FormProject::Read(projectFolder);
    return PlanFamilyRemoval(form, headers, options, project);
}

void SaveFormFamily(std::vector<FamilyMember>& members, const std::function<bool()>& saveLast, SaveNotes* notes)
{
    // Every lock, and every check that would fail a save, before the first write.
    // A member kept only for its warnings has nothing to write.
    std::vector<std::unique_ptr<SaveLock>> locks;
    for (FamilyMember& member : members) {
        if (!member.form->IsModified())
            continue;
        const std::string& name = member.form->FileName();
        try {
            locks.push_back(std::make_unique<SaveLock>(name));
        } catch (const FileError& e) {
            throw FamilySaveError(name, FileFailureLine(name, e));
        }
        const TextFormStatus format = member.form->CheckSaveFormat();
        if (!format.ok())
            throw FamilySaveError(name, BinarySaveFailureMessage(name, format));
        if (member.form->ChangedOnDisk()) {
            SaveFailure changed;
            changed.kind = SaveFailureKind::ChangedOnDisk;
            changed.file = name;
            throw FamilySaveError(name, SaveFailureLine(changed));
        }
    }
    // No file takes its new text until every one is written (SaveGroup.h).
    SaveGroup group;
    std::vector<SaveTakeBack> takeBacks;
    std::vector<std::string> savedNames;
    for (FamilyMember& member : members) {
        if (!member.form->IsModified())
            continue;
        const std::string name = member.form->FileName();
        SaveTakeBack takeBack(name, member.form->BackupStyleUsed());
        try {
            member.form->Save(name, notes);
        } catch (const FileError& e) {
            throw FamilySaveError(name, FileFailureLine(name, e) + " " + TakeBack(takeBacks, savedNames));
        }
        takeBacks.push_back(std::move(takeBack));
        savedNames.push_back(name);
    }
    if (!saveLast()) {
        const std::string unsaved = TakeBack(takeBacks, savedNames);
        throw FamilySaveError(std::string(), unsaved);
    }
    try {
        group.Commit();
    } catch (const SaveError& e) {
        throw FamilySaveError(e.Failure().file, SaveFailureLine(e.Failure()) + " No form of the family was changed.");
    }
}
