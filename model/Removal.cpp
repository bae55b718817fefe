#include "Removal.h"

#include "FormLines.h"
#include "FormProperties.h"
#include "StrTools.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

namespace {

constexpr std::size_t TopLevel = static_cast<std::size_t>(-1);

WarnedObject ObjectAt(const LineList& lines, std::size_t header)
{
    const HeaderFacts facts = SplitHeader(Trim(lines[header]));
    return {std::string(facts.name), std::string(facts.type), header};
}

// The names and classes of the objects a removal takes, as they were read
// before any line was blanked, their bytes side by side: a removal of
// hundreds of thousands of objects allocates nothing for each. The names an
// ancestor's objects had, which this form only mentions, follow.
class RemovedObjects {
public:
    RemovedObjects(const LineList& lines, const std::vector<std::size_t>& headers, const std::vector<std::string>& gone)
        : headers_(headers)
    {
        // Where each name and class ends in the text; the views are taken
        // once the text has stopped moving.
        std::vector<std::size_t> ends;
        ends.reserve(2 * headers.size() + gone.size());
        for (std::size_t header : headers) {
            const HeaderFacts facts = SplitHeader(Trim(lines[header]));
            ends.push_back(text_.append(facts.name).size());
            ends.push_back(text_.append(facts.type).size());
        }
        for (const std::string& name : gone)
            ends.push_back(text_.append(name).size());
        names_.reserve(headers.size() + gone.size());
        types_.reserve(headers.size());
        std::size_t start = 0;
        for (std::size_t k = 0; k < ends.size(); ++k) {
            const std::string_view bytes = std::string_view(text_).substr(start, ends[k] - start);
            start = ends[k];
            const bool type = k < 2 * headers.size() && k % 2 == 1;
            (type ? types_ : names_).push_back(bytes);
        }
    }

    const std::vector<std::string_view>& Names() const { return names_; }
    WarnedObject At(std::size_t k) const
    {
        if (k >= types_.size())
            return {std::string(names_[k]), std::string(), 0};
        return {std::string(names_[k]), std::string(types_[k]), headers_[k]};
    }

private:
    const std::vector<std::size_t>& headers_;
    std::string text_;
    std::vector<std::string_view> names_;
    std::vector<std::string_view> types_;
};

// The parent header of every object as the lines stand (TopLevel for the
// top), in the order of the headers.
class ObjectParents {
public:
    explicit ObjectParents(const BlockEnds& ends) : pairs_(ends.ObjectParents(TopLevel)) {}
    // Header's parent; NoObject when Header is no object's header.
    static constexpr std::size_t NoObject = static_cast<std::size_t>(-2);
    std::size_t Of(std::size_t header) const
    {
        // Asked mostly in the order of the lines: the next pair first.
        if (next_ < pairs_.size() && pairs_[next_].first == header)
            return pairs_[next_++].second;
        const auto found = std::lower_bound(pairs_.begin(), pairs_.end(), std::make_pair(header, std::size_t(0)));
        if (found == pairs_.end() || found->first != header)
            return NoObject;
        next_ = static_cast<std::size_t>(found - pairs_.begin()) + 1;
        return found->second;
    }

private:
    std::vector<std::pair<std::size_t, std::size_t>> pairs_;
    mutable std::size_t next_ = 0;
};

class Remover {
    // How far the children of a removed object move.
    struct Shift {
        long long dx = 0;
        long long dy = 0;
    };

public:
    Remover(LineList& lines, const std::vector<std::size_t>& headers, const RemovalOptions& options)
        : lines_(lines), headers_(headers), options_(options), ends_(lines), parents_(ends_),
          childEnds_(ValuesHideBlockLines(lines) ? nullptr : &ends_),
          removedObjects_(lines, headers, options.goneWithAncestor)
    {
        removing_.reserve(headers.size());
        for (std::size_t k = 0; k < headers.size(); ++k)
            removing_.emplace_back(headers[k], k);
        // Looked up by header; the first given for a header counts.
        std::stable_sort(options_.inheritedPlaces.begin(), options_.inheritedPlaces.end(),
                         [](const InheritedPlace& a, const InheritedPlace& b) { return a.header < b.header; });
        // By header, each with the first step that removes it. Headers
        // mostly come in the order of the lines already.
        if (!std::is_sorted(removing_.begin(), removing_.end()))
            std::sort(removing_.begin(), removing_.end());
        removing_.erase(std::unique(removing_.begin(), removing_.end(),
                                    [](const auto& a, const auto& b) { return a.first == b.first; }),
                        removing_.end());
        FindFramesObjects();
        // Most objects are a few lines: room for them without growing.
        result_.cleared.lines.reserve(std::min(lines.size(), headers.size() * 8));
    }

    // The first step of this call that removes Header; none when no step does.
    std::optional<std::size_t> StepOf(std::size_t header) const
    {
        // The steps mostly come in the order of the lines: the step's own
        // place first.
        if (step_ < removing_.size() && removing_[step_].first == header)
            return removing_[step_].second;
        const auto found = std::lower_bound(removing_.begin(), removing_.end(), std::make_pair(header, std::size_t(0)));
        if (found == removing_.end() || found->first != header)
            return std::nullopt;
        return found->second;
    }

    RemovalResult Run()
    {
        for (step_ = 0; step_ < headers_.size(); ++step_) {
            if (!RemoveOne(headers_[step_])) {
                Revert();
                return std::move(result_);
            }
        }
        ForgetWarningsAboutRemovedObjects();
        PutChildOrdersRight();
        FindReferences();
        ApplyHeaderMoves();
        result_.changes = std::move(changes_);
        return std::move(result_);
    }

private:
    // Line becomes After, and is told of as changed without being blanked.
    void Change(std::size_t line, const std::string& after)
    {
        changes_->Add(line, lines_[line], after);
        lines_.ReplaceLine(line, after);
        result_.changedLines.push_back(line);
    }

    void Blank(std::size_t line)
    {
        changes_->AddBlanked(line, lines_[line]);
        lines_.Blank(line);
    }

    void Revert()
    {
        for (std::size_t k = changes_->size(); k-- > 0;)
            changes_->Apply(lines_, k, false);
        result_.changedLines.clear();
        result_.warnings.clear();
    }

    const WarnedObject* NewParent(std::size_t header)
    {
        const std::size_t parent = SurvivingAncestor(header);
        if (parent == TopLevel)
            return nullptr;
        // Objects side by side share their new parent: it is read once.
        if (!lastNewParent_ || lastNewParent_->header != parent)
            lastNewParent_ = ObjectAt(lines_, parent);
        return &*lastNewParent_;
    }

    // Header is removed by a later step of this call.
    bool Pending(std::size_t header) const
    {
        const std::optional<std::size_t> step = StepOf(header);
        return step && *step > step_;
    }

    // The nearest ancestor of Header that this call does not remove, or
    // TopLevel. Each removed object's answer is kept, so that a chain of
    // nested objects is walked once, not once per object in it.
    std::size_t SurvivingAncestor(std::size_t header)
    {
        std::vector<std::size_t> walked;  // removed ancestors whose answer is this one
        std::size_t answer = TopLevel;
        for (std::size_t p = parents_.Of(header); p != ObjectParents::NoObject && p != TopLevel; p = parents_.Of(p)) {
            if (const auto known = survivors_.find(p); known != survivors_.end()) {
                answer = known->second;
                break;
            }
            if (!StepOf(p)) {
                answer = p;
                break;
            }
            walked.push_back(p);
        }
        for (std::size_t removed : walked)
            survivors_.emplace(removed, answer);
        return answer;
    }

    // The object being removed, as it was read.
    WarnedObject Removed() const { return blankedTwice_ ? *blankedTwice_ : removedObjects_.At(step_); }

    void Warn(RemovalWarningKind kind, std::size_t line, WarnedObject object, std::string_view value = {},
              std::string_view property = {})
    {
        RemovalWarning warning{kind, line, std::move(object), std::string(property), Removed(), std::string(value),
                               newParent_ ? std::optional<WarnedObject>(*newParent_) : std::nullopt};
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
        if (InsideFrameBlockGone(header))
            return true;
        ScanOwnLines(lines_, lines_.size(), header, ends_, ownLines_);
        if (ClearResult refusal = ClearRefusal(ownLines_, lines_.size(), lines_); !refusal.ok()) {
            result_.cleared = std::move(refusal);
            result_.refusedHeader = header;
            return false;
        }
        // A header is as it was read, unless an earlier step of a call that
        // names it twice blanked it.
        blankedTwice_.reset();
        if (StepOf(header) != step_)
            blankedTwice_ = ObjectAt(lines_, header);
        if (ownLines_.holdsObjects && ownLines_.closed && OnlyThisFormsChanges(header)) {
            ClearOwnProperties();
            return true;
        }
        newParent_ = NewParent(header);
        // Kept from one object to the next: no allocation for each.
        std::vector<PropertyLine>& own = own_;
        std::vector<std::size_t>& children = children_;
        if (childEnds_ && !ownLines_.holdsObjects && !HasInheritedChildren(header)) {
            // No children: nothing of the object's own properties matters to them.
            own.clear();
            children.clear();
        } else if (childEnds_) {
            DirectPropertiesAndChildren(lines_, header, ends_, own, children);
        } else {
            own = DirectProperties(lines_, header, &ends_);
            children = DirectChildren(lines_, header, nullptr);
        }
        if (const auto frame = framesObjects_.find(header); frame != framesObjects_.end())
            RemoveFramesObjects(frame->second, children);
        WarnAboutLooks(header, own, children);
        // The values are read before the lines are blanked. What a repeated
        // block does not set it has from its ancestor.
        std::optional<long long> left = Integer(own, "Left");
        std::optional<long long> top = Integer(own, "Top");
        const std::optional<UnreadPlace> unread = UnreadPlaceOf(own, {"Left", "Top"});
        std::vector<std::pair<std::size_t, std::string>> placedBlocks;  // for children this form does not repeat
        if (const InheritedPlace* inherited = InheritedPlaceOf(header)) {
            const bool movedLeft = left && left != inherited->left;
            const bool movedTop = top && top != inherited->top;
            left = left ? left : inherited->left;
            top = top ? top : inherited->top;
            if (options_.keepPlace && !unread && !IsTopLevel(header))
                placedBlocks = PlaceInheritedChildren(header, *inherited, left, top, children);
            if (options_.keepPlace)
                WarnAboutInheritedChildren(children, movedLeft, movedTop, *inherited, left, top);
        }
        const bool placeKnown = !unread && (TakesPlaceFromAnotherForm(header) ? left && top : left || top);
        for (std::size_t line : ownLines_.lines)
            Blank(line);
        // The lines the new blocks take are the room's first, in line order.
        const auto stillBlank = ownLines_.lines.begin() + static_cast<std::ptrdiff_t>(placedBlocks.size());
        result_.cleared.lines.insert(result_.cleared.lines.end(), stillBlank, ownLines_.lines.end());
        for (auto& [line, text] : placedBlocks)
            Change(line, text);
        if (options_.keepPlace && !children.empty())
            KeepPlace(header, children, placeKnown ? left.value_or(0) : 0, placeKnown ? top.value_or(0) : 0, placeKnown,
                      unread);
        return true;
    }

    // The blocks inside an embedded frame that repeat the frame's objects
    // are this form's changes to them: without the frame they stand for
    // nothing, and go whole. The objects this form added directly inside
    // the frame stay, as a removed object's children do (left in Children).
    // They are the blocks directly inside it as the text was read: the
    // objects that other removals move into it are none of them.
    void FindFramesObjects()
    {
        for (const auto& [header, step] : removing_) {
            if (Trim(lines_[header]).rfind("inline", 0) != 0)
                continue;
            for (std::size_t child : DirectChildren(lines_, header, &ends_)) {
                if (TakesPlaceFromAnotherForm(child))
                    framesObjects_[header].push_back(child);
            }
        }
    }

    void RemoveFramesObjects(const std::vector<std::size_t>& framesObjects, std::vector<std::size_t>& children)
    {
        for (std::size_t child : framesObjects) {
            const std::optional<std::size_t> end = ends_.EndOf(child);
            if (!end || InsideFrameBlockGone(child))
                continue;
            WarnAboutObjectsAdded(child, *end);
            for (std::size_t line = child; line <= *end; ++line) {
                if (!Trim(lines_[line]).empty()) {
                    Blank(line);
                    result_.cleared.lines.push_back(line);
                }
            }
            goneWhole_.push_back({child, *end});
        }
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [&](std::size_t child) { return InsideFrameBlockGone(child); }),
                       children.end());
    }

    // The objects this form added inside the frame's object whose block
    // opens on line B and closes on line End, at any depth.
    void WarnAboutObjectsAdded(std::size_t b, std::size_t end)
    {
        ends_.ForEachObjectInside(b, end, [&](std::size_t inside, std::size_t insideEnd) {
            if (TakesPlaceFromAnotherForm(inside))
                WarnAboutObjectsAdded(inside, insideEnd);
            else
                Warn(RemovalWarningKind::WentWithFrame, inside, ObjectAt(lines_, inside));
            return true;
        });
    }

    // Header lies in a block an embedded frame's removal took whole.
    bool InsideFrameBlockGone(std::size_t header) const
    {
        return std::any_of(goneWhole_.begin(), goneWhole_.end(), [&](const std::pair<std::size_t, std::size_t>& block) {
            return block.first <= header && header <= block.second;
        });
    }

    // An inherited block whose object lives on in the ancestor (no
    // ancestor's removal led to it): clearing it takes this form's changes
    // to the object, not the object.
    bool OnlyThisFormsChanges(std::size_t header) const
    {
        return Trim(lines_[header]).rfind("inherited", 0) == 0 && !InheritedPlaceOf(header);
    }

    // The object stays with the blocks inside it, which stay where they
    // are: its header and "end" are kept, the properties between go.
    void ClearOwnProperties()
    {
        const std::vector<std::size_t>& own = ownLines_.lines;
        for (std::size_t k = 1; k + 1 < own.size(); ++k) {
            Blank(own[k]);
            result_.cleared.lines.push_back(own[k]);
        }
    }

    // Header repeats an object whose children the ancestor has, which may
    // need their place here.
    bool HasInheritedChildren(std::size_t header) const
    {
        const InheritedPlace* inherited = options_.keepPlace ? InheritedPlaceOf(header) : nullptr;
        return inherited && !inherited->children.empty();
    }

    const InheritedPlace* InheritedPlaceOf(std::size_t header) const
    {
        const std::vector<InheritedPlace>& places = options_.inheritedPlaces;
        const auto found = std::lower_bound(places.begin(), places.end(), header,
                                            [](const InheritedPlace& place, std::size_t h) { return place.header < h; });
        return found != places.end() && found->header == header ? &*found : nullptr;
    }

    // An inherited child has its place from the ancestor, where it moved by
    // the ancestor's offset; when this form moved the removed object
    // elsewhere, the child needs a Left (Top) line of its own to keep its
    // place. Where the removal could not add it (see HeaderMove), it is
    // told, with the place the line should give when the ancestor's place
    // of the child is known.
    void WarnAboutInheritedChildren(const std::vector<std::size_t>& children, bool movedLeft, bool movedTop,
                                    const InheritedPlace& inherited, std::optional<long long> left,
                                    std::optional<long long> top)
    {
        for (std::size_t child : children) {
            if (!TakesPlaceFromAnotherForm(child) || std::any_of(headerMoves_.begin(), headerMoves_.end(),
                                                                 [&](const HeaderMove& m) { return m.header == child; }))
                continue;
            const WarnedObject object = ObjectAt(lines_, child);
            const auto known = std::find_if(inherited.children.begin(), inherited.children.end(),
                                            [&](const InheritedChild& k) { return SameIgnoringCase(k.name, object.name); });
            const std::vector<Move> moves =
                known == inherited.children.end() ? std::vector<Move>() : Moves(inherited, left, top, *known);
            const std::vector<PropertyLine> properties = DirectProperties(lines_, child, &ends_);
            for (const auto& [moved, name] : {std::make_pair(movedLeft, "Left"), std::make_pair(movedTop, "Top")}) {
                if (!moved || FindProperty(properties, name))
                    continue;
                Warn(RemovalWarningKind::InheritedChildPlace, child, object, name);
                for (const Move& move : moves) {
                    if (std::string_view(move.name) == name)
                        result_.warnings.back().wanted = std::to_string(move.wanted);
                }
            }
        }
    }

    // A repeated child that stands first in the removed block and lacks a
    // Left (Top) line that its place here needs gets it: its header moves up
    // into the block's blank lines with the new lines after it. Done when
    // everything else is, as other steps find the child by its header.
    struct HeaderMove {
        std::size_t header;
        std::vector<std::size_t> to;  // the header's new line, then the new lines'
        std::vector<std::string> lines;
    };

    struct Move {
        const char* name;
        long long now;     // where the ancestor's removal puts it
        long long wanted;  // where it stood here
    };
    static std::vector<Move> Moves(const InheritedPlace& inherited, std::optional<long long> left,
                                   std::optional<long long> top, const InheritedChild& child)
    {
        std::vector<Move> moves;
        for (const auto& [name, here, there, own] : {std::make_tuple("Left", left, inherited.left, child.left),
                                                     std::make_tuple("Top", top, inherited.top, child.top)}) {
            if (here && there && own && *here != *there)
                moves.push_back({name, *there + *own, *here + *own});
        }
        return moves;
    }

    static std::string IndentOf(std::string_view line) { return std::string(line.substr(0, LeadingBlanks(line))); }

    // The ancestor's removal moves the children of the object there by the
    // ancestor's place of it; a child this form does not repeat follows,
    // while this form placed the object elsewhere. Each such child gets an
    // inherited block with its place here, written in the removed block's
    // own lines before its first child (blank once it goes, so the new
    // blocks stand where the removed one did): the lines and their text.
    // A child whose block does not fit there is told of with where it now
    // goes and where it stood.
    std::vector<std::pair<std::size_t, std::string>> PlaceInheritedChildren(
        std::size_t header, const InheritedPlace& inherited, std::optional<long long> left, std::optional<long long> top,
        const std::vector<std::size_t>& children)
    {
        std::vector<std::string> repeated;
        for (std::size_t child : children)
            repeated.push_back(ObjectAt(lines_, child).name);
        const std::size_t firstChild =
            children.empty() ? lines_.size() : *std::min_element(children.begin(), children.end());
        std::vector<std::size_t> room;
        for (std::size_t line : ownLines_.lines) {
            if (line < firstChild)
                room.push_back(line);
        }
        if (!children.empty())
            MoveFirstChildsHeader(firstChild, inherited, left, top, room);
        const std::string indent = IndentOf(lines_[header]);
        std::vector<std::pair<std::size_t, std::string>> written;
        const auto write = [&](std::string text) { written.emplace_back(room[written.size()], std::move(text)); };
        for (const InheritedChild& child : inherited.children) {
            if (std::any_of(repeated.begin(), repeated.end(),
                            [&](const std::string& name) { return SameIgnoringCase(name, child.name); }))
                continue;
            const std::vector<Move> moves = Moves(inherited, left, top, child);
            if (moves.empty())
                continue;
            if (written.size() + moves.size() + 2 > room.size()) {
                for (const Move& move : moves) {
                    Warn(RemovalWarningKind::InheritedChildMoved, header, {child.name, child.type, header},
                         std::to_string(move.now), move.name);
                    result_.warnings.back().wanted = std::to_string(move.wanted);
                }
                continue;
            }
            write(indent + "inherited " + child.name + ": " + child.type);
            for (const Move& move : moves)
                write(indent + "  " + move.name + " = " + std::to_string(move.wanted));
            write(indent + "end");
        }
        return written;
    }

    // Plans the header move of the first child when it is repeated, lacks a
    // place line it needs, and Room (the lines before it that go blank) has
    // space: the move takes Room's last lines, which leave Room.
    void MoveFirstChildsHeader(std::size_t child, const InheritedPlace& inherited, std::optional<long long> left,
                               std::optional<long long> top, std::vector<std::size_t>& room)
    {
        if (!TakesPlaceFromAnotherForm(child) || Pending(child) || StepOf(child))
            return;
        const std::string name = ObjectAt(lines_, child).name;
        const auto known = std::find_if(inherited.children.begin(), inherited.children.end(),
                                        [&](const InheritedChild& k) { return SameIgnoringCase(k.name, name); });
        if (known == inherited.children.end())
            return;
        const std::vector<PropertyLine> properties = DirectProperties(lines_, child, &ends_);
        HeaderMove move{child, {}, {}};
        const std::string indent = IndentOf(lines_[child]) + "  ";
        for (const Move& m : Moves(inherited, left, top, *known)) {
            if (!FindProperty(properties, m.name))
                move.lines.push_back(indent + m.name + " = " + std::to_string(m.wanted));
        }
        if (move.lines.empty() || move.lines.size() + 1 > room.size())
            return;
        move.to.assign(room.end() - static_cast<std::ptrdiff_t>(move.lines.size() + 1), room.end());
        room.resize(room.size() - move.to.size());
        headerMoves_.push_back(std::move(move));
    }

    void ApplyHeaderMoves()
    {
        for (const HeaderMove& move : headerMoves_) {
            Change(move.to[0], std::string(lines_[move.header]));
            for (std::size_t k = 0; k < move.lines.size(); ++k)
                Change(move.to[k + 1], move.lines[k]);
            Blank(move.header);
            result_.cleared.lines.push_back(move.header);
            std::vector<std::size_t>& cleared = result_.cleared.lines;
            cleared.erase(std::remove_if(cleared.begin(), cleared.end(),
                                         [&](std::size_t line) {
                                             return std::find(move.to.begin(), move.to.end(), line) != move.to.end();
                                         }),
                          cleared.end());
            for (RemovalWarning& warning : result_.warnings) {
                for (std::size_t* line : {&warning.line, &warning.object.header, &warning.removed.header}) {
                    if (*line == move.header)
                        *line = move.to[0];
                }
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
        const std::size_t parent = parents_.Of(header);
        return parent == ObjectParents::NoObject || parent == TopLevel;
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

    // A place written on a line with another property: "Left = 8 Top = 9",
    // "Width = 5 Top = 9". Its value can not be read or changed without
    // misreading the line. (A place whose value is no decimal number, such
    // as "$1F", stands alone on its line and counts as not written, as ever.)
    struct UnreadPlace {
        std::size_t line;
        std::string name;  // Left or Top, ...: a copy, as the line may be blanked
    };
    static bool IsAnyOf(std::string_view name, std::initializer_list<std::string_view> names)
    {
        return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return SameIgnoringCase(name, n); });
    }
    static std::optional<UnreadPlace> UnreadPlaceIn(const PropertyLine& property, std::initializer_list<std::string_view> names)
    {
        const std::optional<std::string_view> after = PropertyAfterValue(property.value);
        if (!after)
            return std::nullopt;
        if (IsAnyOf(property.name, names))
            return UnreadPlace{property.line, std::string(property.name)};
        if (IsAnyOf(*after, names))
            return UnreadPlace{property.line, std::string(*after)};
        return std::nullopt;
    }
    static std::optional<UnreadPlace> UnreadPlaceOf(const std::vector<PropertyLine>& properties,
                                                    std::initializer_list<std::string_view> names)
    {
        for (const PropertyLine& property : properties) {
            if (std::optional<UnreadPlace> unread = UnreadPlaceIn(property, names))
                return unread;
        }
        return std::nullopt;
    }

    // Left and Top are the removed object's, known when Known: a value equal
    // to its default is not written, so a missing one of the two is 0; with
    // neither, the object is placed by something else. Unread, when the
    // object writes its place so that it can not be read.
    void KeepPlace(std::size_t header, const std::vector<std::size_t>& children, long long left, long long top,
                   bool known, const std::optional<UnreadPlace>& unread)
    {
        // A form's own Left and Top place it on the screen; they are no
        // offset of what it holds.
        if (IsTopLevel(header))
            return;
        if (unread)
            Warn(RemovalWarningKind::PositionUnread, unread->line, Removed(), {}, unread->name);
        else if (!known)
            Warn(RemovalWarningKind::NoPosition, header, Removed());
        // What a removed ancestor could not give the object's own lines.
        const Shift owed = owed_[header];
        const Shift shift{left + owed.dx, top + owed.dy};
        if (shift.dx == 0 && shift.dy == 0)
            return;
        for (std::size_t child : children) {
            // A child removed later in this call passes the shift on to its own children.
            if (Pending(child)) {
                owed_[child].dx += shift.dx;
                owed_[child].dy += shift.dy;
                continue;
            }
            MoveBy(child, shift);
        }
    }

    void MoveBy(std::size_t child, const Shift& shift)
    {
        const auto moves = [&shift](std::string_view name) {
            if (IsAnyOf(name, {"Left", "ExplicitLeft"}))
                return shift.dx;
            return IsAnyOf(name, {"Top", "ExplicitTop"}) ? shift.dy : 0;
        };
        for (const PropertyLine& property : DirectProperties(lines_, child, &ends_)) {
            // A place that can not be read is left as it is, and said so.
            if (const std::optional<UnreadPlace> unread = UnreadPlaceIn(property, {"Left", "ExplicitLeft", "Top", "ExplicitTop"});
                unread && moves(unread->name) != 0) {
                Warn(RemovalWarningKind::ChildNotMoved, unread->line, ObjectAt(lines_, child), {}, unread->name);
                continue;
            }
            const long long by = moves(property.name);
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
        const auto gone = [&](const RemovalWarning& warning) {
            const bool ofTheRemovedItself = warning.kind == RemovalWarningKind::NoPosition
                                            || warning.kind == RemovalWarningKind::PositionUnread
                                            || warning.kind == RemovalWarningKind::InheritedChildMoved;
            return !ofTheRemovedItself && StepOf(warning.object.header).has_value();
        };
        result_.warnings.erase(std::remove_if(result_.warnings.begin(), result_.warnings.end(), gone),
                               result_.warnings.end());
    }

    void FindReferences()
    {
        // A blanked line names nothing, and most of a large removal's lines are blanked.
        std::vector<bool> blanked(lines_.size(), false);
        for (std::size_t line : result_.cleared.lines)
            blanked[line] = true;
        for (const IdentifierProperty& found : IdentifierProperties(lines_, removedObjects_.Names(), childEnds_, &blanked)) {
            const WarnedObject removed = removedObjects_.At(found.name);
            const bool drop = options_.dropReferences;
            result_.warnings.push_back({drop ? RemovalWarningKind::ReferenceDropped : RemovalWarningKind::Reference,
                                        found.property.line, ObjectAt(lines_, found.objectHeader),
                                        std::string(found.property.name), removed, std::string(), std::nullopt, {}});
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
    // Where the blocks close, so that each scan steps over the objects
    // inside; the scan for children only when values hide no block line.
    BlockEnds ends_;
    ObjectParents parents_;
    const BlockEnds* childEnds_;
    // Every header of this call with its first step, in the order of headers.
    std::vector<std::pair<std::size_t, std::size_t>> removing_;
    std::unordered_map<std::size_t, std::size_t> survivors_;  // SurvivingAncestor of removed objects
    RemovedObjects removedObjects_;
    // The object being removed, when an earlier step blanked its header.
    std::optional<WarnedObject> blankedTwice_;
    const WarnedObject* newParent_ = nullptr;  // where its children go; none for the top
    OwnLines ownLines_;                        // its own lines
    std::vector<PropertyLine> own_;            // its properties
    std::vector<std::size_t> children_;
    std::size_t step_ = 0;                   // the header of this call being removed
    std::optional<WarnedObject> lastNewParent_;
    std::map<std::pair<RemovalWarningKind, std::size_t>, std::size_t> toldPlaces_;  // warning index by kind and line
    std::vector<HeaderMove> headerMoves_;
    std::map<std::size_t, Shift> owed_;      // shifts their removed ancestors passed on
    std::vector<std::pair<std::size_t, std::size_t>> goneWhole_;  // header and end of blocks removed whole
    std::map<std::size_t, std::vector<std::size_t>> framesObjects_;  // inline header -> the frame's objects' blocks in it
    RemovalResult result_;
    std::shared_ptr<LineChanges> changes_ = std::make_shared<LineChanges>();
};

} // namespace

RemovalResult RemoveObjects(LineList& lines, const std::vector<std::size_t>& headers, const RemovalOptions& options)
{
    return Remover(lines, headers, options).Run();
}
