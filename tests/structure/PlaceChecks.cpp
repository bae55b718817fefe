/*
 * Runs the removals on a form's text and holds the result against a model worked out separately.
 * CheckKeptPlaces edits a LineList with RemoveObjects and, in step, a FormTree with WithoutObject
 * and WithoutWhole, then reads the edited text again and compares the two trees. After that it
 * compares coordinates, measured from the form's corner before and after. Objects are known
 * throughout by their header line, so the checks depend on removals leaving the number of lines
 * unchanged. ShiftTracker has to see each object before the model tree loses it, since it reads
 * the children the object holds at that moment.
 */
#include "PlaceChecks.h"

#include "LineList.h"
#include "PlainText.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace {

// The order matters: c % 2 turns a coordinate into its axis (0 for Left, 1 for Top), and X and Y
// serve directly as axis numbers. Coordinates is both the array size and the answer for "none of
// these".
enum Coordinate { X, Y, ExplicitX, ExplicitY, Coordinates };
const char* const CoordinateNames[Coordinates] = {"Left", "Top", "ExplicitLeft", "ExplicitTop"};

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has. The
    // casts keep negative char values away from std::tolower, where they are undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
               return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
           });
}

std::optional<long long> PlainInteger(std::string_view s)
{
    const std::size_t digits = !s.empty() && s[0] == '-' ? 1 : 0;
    // An empty string and a lone "-" both stop here. At most 18 digits are let through, which fit
    // in a long long, so std::stoll below cannot throw.
    if (s.size() == digits || s.size() - digits > 18)
        return std::nullopt;
    if (!std::all_of(s.begin() + static_cast<std::ptrdiff_t>(digits), s.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(std::string(s));
}

// Which of the four coordinates a property is, or Coordinates for any other.
Coordinate CoordinateOf(std::string_view property)
{
    // A property that runs over several lines is not taken as a coordinate, whatever its name.
    if (property.find('\n') != std::string_view::npos)
        return Coordinates;
    const std::size_t equals = property.find('=');
    // Without an equals sign the name is empty and matches none of the four, so any property
    // accepted here is known to contain one.
    const std::string_view name = TrimControls(property.substr(0, equals == std::string_view::npos ? 0 : equals));
    for (int c = 0; c < Coordinates; ++c) {
        if (EqualIgnoringCase(name, CoordinateNames[c]))
            return static_cast<Coordinate>(c);
    }
    return Coordinates;
}

// The object's own integer coordinates; the first line of each counts.
struct Place {
    // Empty both when the line is absent and when its value is not a plain integer; seen tells the
    // two apart.
    std::optional<long long> value[Coordinates];
    bool seen[Coordinates] = {};
};

Place PlaceOf(const FormObject& object)
{
    Place place;
    for (const std::string& property : object.properties) {
        const Coordinate c = CoordinateOf(property);
        // Testing seen rather than value means a first line that is no integer still counts: a
        // later duplicate does not fill in for it.
        if (c == Coordinates || place.seen[c])
            continue;
        place.seen[c] = true;
        place.value[c] = PlainInteger(TrimControls(std::string_view(property).substr(property.find('=') + 1)));
    }
    return place;
}

// Equal, or a coordinate line whose number alone changed: the bytes before
// and after the number stay.
bool SameButTheNumber(const std::string& before, const std::string& after)
{
    if (before == after)
        return true;
    // Both lines must name the same coordinate. This also guarantees the equals sign that split
    // looks for.
    if (CoordinateOf(before) == Coordinates || CoordinateOf(before) != CoordinateOf(after))
        return false;
    // Gives the range of the number, optional minus included. For "Left = 8" it is 7 to 8 and for
    // "Left = 108" 7 to 10; the text before ("Left = ") and after (nothing) agrees, so the two
    // lines pass.
    auto split = [](const std::string& line) {
        std::size_t start = line.find('=') + 1;
        while (start < line.size() && static_cast<unsigned char>(line[start]) <= 32)
            ++start;
        std::size_t end = start < line.size() && line[start] == '-' ? start + 1 : start;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9')
            ++end;
        return std::make_pair(start, end);
    };
    const auto [b0, b1] = split(before);
    const auto [a0, a1] = split(after);
    // PlainInteger also turns down an empty range, so a line without digits matches only a line
    // identical to it.
    return before.compare(0, b0, after, 0, a0) == 0 && before.compare(b1, std::string::npos, after, a1) == 0
           && PlainInteger(std::string_view(before).substr(b0, b1 - b0))
           && PlainInteger(std::string_view(after).substr(a0, a1 - a0));
}

// The tree as expected, but for the numbers of coordinate lines.
std::string CompareObjects(const FormObject& expected, const FormObject& actual)
{
    std::ostringstream out;
    // The line number is part of an object's identity: one that slid to another line fails even if
    // its text is the same.
    if (expected.line != actual.line || expected.header != actual.header || expected.name != actual.name
        || expected.type != actual.type) {
        out << "expected the object on line " << expected.line << " '" << expected.header << "', found line "
            << actual.line << " '" << actual.header << "'";
        return out.str();
    }
    // The counts must agree before the loop below indexes both lists with p. Properties are
    // compared by position, so a changed order is a failure too.
    if (expected.properties.size() != actual.properties.size()) {
        out << "object on line " << expected.line << " has " << actual.properties.size() << " properties, not "
            << expected.properties.size();
        return out.str();
    }
    for (std::size_t p = 0; p < expected.properties.size(); ++p) {
        if (!SameButTheNumber(expected.properties[p], actual.properties[p])) {
            out << "object on line " << expected.line << ": property '" << expected.properties[p] << "' became '"
                << actual.properties[p] << "'";
            return out.str();
        }
    }
    if (expected.children.size() != actual.children.size()) {
        out << "object on line " << expected.line << " holds " << actual.children.size() << " objects, not "
            << expected.children.size();
        return out.str();
    }
    for (std::size_t c = 0; c < expected.children.size(); ++c) {
        std::string failure = CompareObjects(expected.children[c], actual.children[c]);
        if (!failure.empty())
            return failure;
    }
    return {};
}

// What the removals could not keep: below an object with no integer Left
// nor Top that was removed (NoPosition), nothing; and along one axis,
// below an object that had no integer coordinate on it when an object it
// stood directly in was removed (it could not carry the shift), even when
// it was removed later in the same call (the test
// DISABLED_OneCallGivesTheSameFormInEitherOrder wants that shift carried).
struct Unkept {
    // Header lines of the removed objects themselves.
    std::set<std::size_t> noPosition;
    // Header lines of the children that could not take the shift, by axis: 0 for Left, 1 for Top.
    std::set<std::size_t> lostBelow[2];
};

// Null when no object has its header on that line. The pointer lasts no longer than the tree
// searched, so use it before assigning to that tree.
const FormObject* Find(const FormTree& tree, std::size_t line)
{
    for (const FormObject* object : Preorder(tree)) {
        if (object->line == line)
            return object;
    }
    return nullptr;
}

// Follows the shifts through the removals as they happen, one after another.
class ShiftTracker {
public:
    // Places are read once, from the tree before any removal. Later shifts are kept in places_
    // alone.
    explicit ShiftTracker(const FormTree& tree)
    {
        for (const FormObject* object : Preorder(tree))
            places_[object->line] = PlaceOf(*object);
    }

    // Removed is the object about to be removed, in the tree as it stands.
    // A form's own place is on the screen, no offset of what it holds; an
    // inherited or inline object's missing coordinate is unknown, not 0.
    void Remove(const FormObject& removed, bool topLevel)
    {
        if (topLevel)
            return;
        // Includes what earlier removals added. With an inner panel at Left 10 in an outer one at
        // 100, removing the outer makes the inner 110, and removing the inner then adds 110 to its
        // children. In the other order they get 10, then 100.
        Place& own = places_[removed.line];
        const std::string_view header = TrimControls(removed.header);
        const bool fromAnotherForm = header.rfind("inherited", 0) == 0 || header.rfind("inline", 0) == 0;
        // An inherited or inline object needs both coordinates to be usable; any other needs just
        // one, the missing one counting as 0. Left 10 without a Top thus shifts children by 10
        // across and not at all down.
        if (fromAnotherForm ? !own.value[X] || !own.value[Y] : !own.value[X] && !own.value[Y]) {
            unkept_.noPosition.insert(removed.line);
            return;
        }
        for (int axis = 0; axis < 2; ++axis) {
            // With no offset on this axis there is nothing to carry, so a child lacking the
            // coordinate is not marked as lost.
            if (!own.value[axis] || *own.value[axis] == 0)
                continue;
            for (const FormObject& child : removed.children) {
                Place& place = places_[child.line];
                if (place.value[axis])
                    *place.value[axis] += *own.value[axis];
                else
                    unkept_.lostBelow[axis].insert(child.line);
            }
        }
    }

    const Unkept& unkept() const { return unkept_; }

private:
    std::map<std::size_t, Place> places_;
    Unkept unkept_;
};

// Each object's coordinates as an offset from the form's own corner: its
// own value plus the Left (Top) of every object around it, a missing or
// non-integer one counting as 0. The explicit ones add the same ancestors.
// The forms at the top level of the original text add nothing: their place
// is on the screen.
struct Absolute {
    // Empty where the object has no integer of its own; CheckKeptPlaces then has nothing to
    // compare.
    std::optional<long long> value[Coordinates];
    bool unkept[Coordinates] = {};
};

// What the ancestors hand down to an object. It is passed by value, so each sibling starts from
// the same sums and flags.
struct Walk {
    long long sum[2] = {};
    bool lost[2] = {};
    bool noPosition = false;
};

void Absolutes(const FormObject& object, Walk walk, const std::set<std::size_t>& removed, const Unkept& unkept,
               const std::set<std::size_t>& forms, std::map<std::size_t, Absolute>& out)
{
    const Place place = PlaceOf(object);
    // A removed object gets no entry, but its offset still goes into the sums below, because its
    // children stood at that distance before.
    if (removed.count(object.line) == 0) {
        Absolute& absolute = out[object.line];
        for (int c = 0; c < Coordinates; ++c) {
            // A button at Left 8 in a panel at Left 100 gives 108; once the panel is removed, the
            // button's own Left has to be 108 to match.
            if (place.value[c])
                absolute.value[c] = walk.sum[c % 2] + *place.value[c];
            absolute.unkept[c] = walk.noPosition || walk.lost[c % 2];
        }
    }
    // The walk is updated after the object's own entry is written: its offset and its losses
    // concern what it holds, not itself.
    walk.noPosition = walk.noPosition || unkept.noPosition.count(object.line) != 0;
    for (int axis = 0; axis < 2; ++axis) {
        // Forms are the roots of the original text, in the walk over the result as well. An object
        // that became a root because its form was removed is not among them and adds its offset as
        // usual.
        if (forms.count(object.line) == 0)
            walk.sum[axis] += place.value[axis].value_or(0);
        walk.lost[axis] = walk.lost[axis] || unkept.lostBelow[axis].count(object.line) != 0;
    }
    for (const FormObject& child : object.children)
        Absolutes(child, walk, removed, unkept, forms, out);
}

std::map<std::size_t, Absolute> Absolutes(const FormTree& tree, const std::set<std::size_t>& removed,
                                          const Unkept& unkept, const std::set<std::size_t>& forms)
{
    std::map<std::size_t, Absolute> out;
    for (const FormObject& root : tree.roots)
        Absolutes(root, Walk(), removed, unkept, forms, out);
    return out;
}

bool StartsWith(std::string_view header, std::string_view word)
{
    // Matches at position 0 only, after trimming, and is case-sensitive.
    return TrimControls(header).rfind(word, 0) == 0;
}

void AddLines(const FormObject& object, std::set<std::size_t>& lines)
{
    lines.insert(object.line);
    for (const FormObject& child : object.children)
        AddLines(child, lines);
}

// An embedded frame (inline) goes with the blocks of the frame's objects
// directly inside it, as the call finds them, and all they hold.
std::map<std::size_t, std::set<std::size_t>> FramesObjects(const FormTree& tree, const std::vector<std::size_t>& call)
{
    // Keyed by the frame's line. It must be worked out before the call's first removal, since
    // removals change which objects stand directly inside a frame.
    std::map<std::size_t, std::set<std::size_t>> objects;
    for (std::size_t line : call) {
        const FormObject* frame = Find(tree, line);
        if (frame == nullptr || !StartsWith(frame->header, "inline"))
            continue;
        std::set<std::size_t>& lines = objects[line];
        for (const FormObject& child : frame->children) {
            // Children with any other header are not listed, so they are kept like those of an
            // ordinary container.
            if (StartsWith(child.header, "inherited") || StartsWith(child.header, "inline"))
                AddLines(child, lines);
        }
    }
    return objects;
}

FormTree WithoutWhole(FormTree tree, const std::set<std::size_t>& lines)
{
    // Unlike WithoutObject, this drops an object together with all it holds. It is a std::function
    // so that the lambda can call itself.
    const std::function<void(std::vector<FormObject>&)> drop = [&](std::vector<FormObject>& siblings) {
        siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                      [&](const FormObject& object) { return lines.count(object.line) != 0; }),
                       siblings.end());
        for (FormObject& object : siblings)
            drop(object.children);
    };
    drop(tree.roots);
    return tree;
}

std::string Describe(const std::vector<std::vector<std::size_t>>& calls)
{
    // The calls {3, 5} and {9} give "removing {3 5} {9}: ", which opens each failure message.
    std::ostringstream out;
    out << "removing";
    for (const std::vector<std::size_t>& call : calls) {
        out << " {";
        for (std::size_t i = 0; i < call.size(); ++i)
            out << (i ? " " : "") << call[i];
        out << "}";
    }
    out << ": ";
    return out.str();
}

} // namespace

void PlaceCounts::Add(const PlaceCounts& other)
{
    removed += other.removed;
    movedLines += other.movedLines;
    compared += other.compared;
    skipped += other.skipped;
    // A kind not yet in this map starts from 0.
    for (const auto& [kind, count] : other.warnings)
        warnings[kind] += count;
}

std::string CheckKeptPlaces(const std::string& text, const FormTree& tree,
                            const std::vector<std::vector<std::size_t>>& calls, PlaceCounts& counts)
{
    // The braces matter: with parentheses this would declare a function named lines. The list
    // carries the edits from one call to the next.
    LineList lines{std::string(text)};
    FormTree expected = tree;
    // Lines of all objects gone, whether asked for or taken along with a frame. It catches a line
    // listed twice and tells Absolutes what to leave out.
    std::set<std::size_t> removed;
    ShiftTracker shifts(tree);
    std::set<std::size_t> forms;  // the top level of the original text
    for (const FormObject& root : tree.roots)
        forms.insert(root.line);
    std::set<std::size_t> goneWhole;  // with an embedded frame
    for (const std::vector<std::size_t>& call : calls) {
        std::vector<std::size_t> headers;
        const std::map<std::size_t, std::set<std::size_t>> framesObjects = FramesObjects(expected, call);
        for (std::size_t line : call) {
            // The calls count lines from 1, RemoveObjects from 0. The header is passed on even if
            // the object already went with its frame; just the model skips it.
            headers.push_back(line - 1);
            if (goneWhole.count(line) != 0)
                continue;
            const FormObject* object = Find(expected, line);
            if (object == nullptr || !removed.insert(line).second)
                return Describe(calls) + "no object to remove on line " + std::to_string(line);
            // This must come before the next line, which replaces the tree that object points
            // into.
            shifts.Remove(*object, forms.count(line) != 0);
            expected = WithoutObject(expected, line);
            if (const auto frame = framesObjects.find(line); frame != framesObjects.end()) {
                // The lines were gathered before the call began, so this also reaches children
                // whose own container was removed earlier in the same call.
                expected = WithoutWhole(expected, frame->second);
                goneWhole.insert(frame->second.begin(), frame->second.end());
                removed.insert(frame->second.begin(), frame->second.end());
            }
        }
        // An inherited object goes here as it does with its ancestor's:
        // whole, its children kept where they are on the form. (Cleared
        // alone it keeps its block, which moves nothing.)
        RemovalOptions options{true, false};
        // The headers are read from the text as the earlier calls left it, before this call
        // changes it.
        for (std::size_t header : headers) {
            if (TrimControls(lines[header]).rfind("inherited", 0) == 0)
                options.inheritedPlaces.push_back({header, std::nullopt, std::nullopt});
        }
        const RemovalResult result = RemoveObjects(lines, headers, options);
        if (!result.cleared.ok())
            return Describe(calls) + "refused at line " + std::to_string(result.refusedHeader + 1);
        counts.removed += call.size();
        counts.movedLines += result.changedLines.size();
        for (const RemovalWarning& warning : result.warnings)
            ++counts.warnings[warning.kind];
    }

    const std::string after = lines.Joined();
    const std::size_t lineCount = SplitLines(text).size();
    // Checked first, as a changed line count would make every comparison by line number below
    // meaningless.
    if (SplitLines(after).size() != lineCount)
        return Describe(calls) + std::to_string(SplitLines(after).size()) + " lines, not " + std::to_string(lineCount);
    const FormTree actual = ReadForm(after);
    if (!actual.ok())
        return Describe(calls) + "the result does not read: line " + std::to_string(actual.errorLine) + ": "
               + actual.error;
    if (actual.roots.size() != expected.roots.size())
        return Describe(calls) + std::to_string(actual.roots.size()) + " top-level objects, not "
               + std::to_string(expected.roots.size());
    for (std::size_t r = 0; r < expected.roots.size(); ++r) {
        const std::string failure = CompareObjects(expected.roots[r], actual.roots[r]);
        if (!failure.empty())
            return Describe(calls) + failure;
    }

    // The original tree is walked with the removals taken into account; the result needs no such
    // sets, having the removals already in its text.
    const std::map<std::size_t, Absolute> was = Absolutes(tree, removed, shifts.unkept(), forms);
    const std::map<std::size_t, Absolute> is = Absolutes(actual, {}, Unkept(), forms);
    for (const auto& [line, before] : was) {
        // The entry exists because CompareObjects has just matched every remaining object by line.
        const Absolute& now = is.at(line);
        for (int c = 0; c < Coordinates; ++c) {
            if (!before.value[c])
                continue;
            // Counted rather than dropped silently, so a caller can see how much went uncompared.
            if (before.unkept[c]) {
                ++counts.skipped;
                continue;
            }
            ++counts.compared;
            // These are optionals, so a coordinate that has disappeared differs from any number
            // and is reported as "none".
            if (now.value[c] != before.value[c]) {
                std::ostringstream out;
                out << "the object on line " << line << " moved: its " << CoordinateNames[c]
                    << " from the form's corner was " << *before.value[c] << ", now ";
                if (now.value[c])
                    out << *now.value[c];
                else
                    out << "none";
                return Describe(calls) + out.str();
            }
        }
    }
    return {};
}

std::vector<const FormObject*> Containers(const FormTree& tree)
{
    // The pointers lead into the tree passed in, which must outlive the result.
    std::vector<const FormObject*> containers;
    for (const FormObject* object : Preorder(tree)) {
        if (!object->children.empty())
            containers.push_back(object);
    }
    return containers;
}

std::map<std::size_t, std::size_t> ParentLines(const FormTree& tree)
{
    std::map<std::size_t, std::size_t> parents;
    for (const FormObject* object : Preorder(tree)) {
        // emplace leaves an existing entry alone, so a child already recorded under its parent
        // keeps it and a root stays at 0. Header lines count from 1, which leaves 0 free to mean
        // no parent.
        parents.emplace(object->line, 0);
        for (const FormObject& child : object->children)
            parents[child.line] = object->line;
    }
    return parents;
}

const char* WarningKindName(RemovalWarningKind kind)
{
    // There is no default case, so a compiler that checks switches over enums can point out a kind
    // without a name; a value outside the list gives "?".
    switch (kind) {
    case RemovalWarningKind::Reference:
        return "Reference";
    case RemovalWarningKind::ReferenceDropped:
        return "ReferenceDropped";
    case RemovalWarningKind::NoPosition:
        return "NoPosition";
    case RemovalWarningKind::PositionUnread:
        return "PositionUnread";
    case RemovalWarningKind::ChildNotMoved:
        return "ChildNotMoved";
    case RemovalWarningKind::Aligned:
        return "Aligned";
    case RemovalWarningKind::Anchored:
        return "Anchored";
    case RemovalWarningKind::TookFont:
        return "TookFont";
    case RemovalWarningKind::TookColour:
        return "TookColour";
    case RemovalWarningKind::InheritedChildPlace:
        return "InheritedChildPlace";
    case RemovalWarningKind::InheritedChildMoved:
        return "InheritedChildMoved";
    case RemovalWarningKind::WentWithFrame:
        return "WentWithFrame";
    case RemovalWarningKind::ChildOrderUnknown:
        return "ChildOrderUnknown";
    }
    return "?";
}
