// Removing objects from a form while the form keeps its looks and workings
// as far as it can: the children of a removed object may keep their place on
// the form, and what the removal may have changed is reported line by line.
#pragma once

#include "BlockScan.h"
#include "LineChanges.h"
#include "LineList.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct RemovalOptions {
    // Each child gets the removed object's Left and Top added to its own.
    bool keepPlace = false;
    // Property lines naming a removed object are blanked too.
    bool dropReferences = false;
};

enum class RemovalWarningKind {
    Reference,         // Object.Property names a removed object
    ReferenceDropped,  // ... and the line was blanked
    NoPosition,        // the removed object has no Left/Top to add
    PositionUnread,    // the removed object's Left or Top shares its line with another property ("Left = 8 Top = 9")
    ChildNotMoved,     // the same of a child's, which keeps its place: property names it
    Aligned,           // a child (or the object) is aligned
    Anchored,          // a child is anchored to the right or bottom
    TookFont,          // a child took its font from the removed object
    TookColour,        // a child took its colour from the removed object
};

// An object a warning speaks of, as its header stood before the removal.
struct WarnedObject {
    std::string name;        // empty for an unnamed object
    std::string type;        // its class
    std::size_t header = 0;  // index into LineList
};

struct RemovalWarning {
    RemovalWarningKind kind;
    std::size_t line;                       // index into LineList
    WarnedObject object;                    // the object the line belongs to
    std::string property;                   // for references
    WarnedObject removed;                   // the removed object
    std::string value;                      // Align's or Anchors' value
    std::optional<WarnedObject> newParent;  // where the children now stand; none: the top level
};

struct RemovalResult {
    ClearResult cleared;                    // the lines blanked, or why not
    std::size_t refusedHeader = 0;          // the header refused, on failure
    std::vector<std::size_t> changedLines;  // changed without being blanked
    std::vector<RemovalWarning> warnings;
    // Every change, in order; the document's undo step shares them.
    std::shared_ptr<const LineChanges> changes = std::make_shared<const LineChanges>();
};

// Removes the objects whose headers have these indices, one after another.
// All or nothing: on a refusal Lines is as it was.
RemovalResult RemoveObjects(LineList& lines, const std::vector<std::size_t>& headers, const RemovalOptions& options);
