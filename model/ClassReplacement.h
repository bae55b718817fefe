// Giving objects of a form a new class: the class in their header lines, and
// their own properties (not those of the objects inside them, nor those of
// their collection items) renamed, dropped or set by rules. The change is
// worked out as line edits over the lines as they are; every byte no rule
// names stays as it was.
#pragma once

#include "BlockScan.h"
#include "LineList.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct PropertyRename {
    std::string from;  // a property's name, dotted or not, any case
    std::string to;
};

struct PropertySet {
    std::string name;
    std::string value;  // form text, written as it stands
};

// What becomes of one class's objects. A property the rules rename keeps its
// value under the new name; else one they set gets the value; else one a drop
// pattern covers goes, with every line of its value. A drop pattern is a
// shell pattern (letters of any case alike) that covers a name it matches and
// every name with dotted parts after a part it matches: "Glyph" covers
// "Glyph.Data", "Style" covers "Style.Font.Name" but not "StyleHot".
struct ReplacementRules {
    std::string newClass;
    std::vector<PropertyRename> renames;
    std::vector<std::string> drops;
    std::vector<PropertySet> sets;  // added after the object's last property when it has none of the name
};

// True when Pattern covers the property Name as a drop pattern does.
bool DropCovers(const std::string& pattern, std::string_view name);

struct ReplacementTarget {
    std::size_t header = 0;  // index of the object's header line
    const ReplacementRules* rules = nullptr;
};

// One original line and what it becomes: no line (it goes), itself changed,
// or itself followed by added lines.
struct LineEdit {
    std::size_t line = 0;  // index into the lines as they were
    std::vector<std::string> becomes;
};

// What happened to one object's own property, by the rules.
enum class PropertyFate { Kept, Renamed, Set, Added, Dropped };

struct PropertyOutcome {
    std::string name;       // after the rules: the new name of a renamed one
    std::string oldName;    // as written before
    PropertyFate fate = PropertyFate::Kept;
    std::size_t line = 0;   // index of its first line as they were (for an added one: the line it follows)
};

struct ReplacedObject {
    std::size_t header = 0;  // index of its header line as they were
    std::string name;
    std::string oldClass;
    std::string newClass;
    std::vector<PropertyOutcome> properties;  // in the order of the lines
};

struct ClassReplacement {
    std::vector<LineEdit> edits;           // in line order, one per changed line
    std::vector<ReplacedObject> objects;   // in the order of their headers
    ClearFailure failure = ClearFailure::None;
    std::size_t errorLine = 0;             // 1-based, where the scan of a refused object gave up

    bool ok() const { return failure == ClearFailure::None; }
};

// Works out the replacement of every target, changing nothing. All or
// nothing: when one object's lines can not be read for sure (no closing
// "end", a line that only looks like a block line) there are no edits and
// Failure says why. With KeepLineCount, lines that go become empty lines,
// so that no line but those of added properties moves.
ClassReplacement PlanClassReplacement(const LineList& lines, const std::vector<ReplacementTarget>& targets,
                                      bool keepLineCount = false);

// The text the lines make with the edits done: each line with the break it
// was read with (an added line with that of the line it follows), and a
// leading byte-order mark kept.
std::string TextWithEdits(const LineList& lines, const std::vector<LineEdit>& edits);

// The 0-based index that line Index (as the lines were) has after the edits:
// for a line that goes, the index of the line that now follows its place.
std::size_t LineAfterEdits(const std::vector<LineEdit>& edits, std::size_t index);
