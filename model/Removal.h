// Removing objects from a form while the form keeps its looks and workings
// as far as it can: the children of a removed object may keep their place on
// the form, and what the removal may have changed is reported line by line.
#pragma once

#include "BlockScan.h"
#include "LineChanges.h"
#include "LineList.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where an ancestor form places a removed object that this form repeats as
// an inherited or inline block: what the block does not set, it has from
// there.
struct InheritedChild {
    std::string name;
    std::string type;
    // Its place inside the object as the forms before this one leave it;
    // none: not known.
    std::optional<long long> left;
    std::optional<long long> top;
};
struct InheritedPlace {
    std::size_t header = 0;  // the block's header, index into LineList
    std::optional<long long> left;
    std::optional<long long> top;
    // The object's children there: those this form does not repeat stand
    // where the ancestor's removal puts them unless this form says otherwise.
    std::vector<InheritedChild> children = {};
};

// A child-order marker ("[N]" after a header's class) that becomes Order.
struct ChildOrderChange {
    std::size_t header = 0;
    std::int32_t order = 0;
};

struct RemovalOptions {
    // Each child gets the removed object's Left and Top added to its own.
    bool keepPlace = false;
    // Property lines naming a removed object are blanked too.
    bool dropReferences = false;
    // For a removal that follows one from an ancestor form: the ancestor's
    // place of each removed block, ...
    std::vector<InheritedPlace> inheritedPlaces = {};
    // ... the markers the removal makes untrue, put right, ...
    std::vector<ChildOrderChange> childOrders = {};
    // ... and the names of objects removed from the ancestor that this form
    // may name without repeating them: references to them are told (or
    // dropped) as references to the removed objects are.
    std::vector<std::string> goneWithAncestor = {};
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
    // An inherited child sets no Left (or Top) of its own while this form
    // moved the removed object: keeping its place needs a line it lacks.
    InheritedChildPlace,
    // The same of an inherited child this form does not repeat, when no
    // block for it could be written in the removed block's lines: Property
    // now takes Value from the ancestor form, and stood at Wanted.
    InheritedChildMoved,
    // A sibling's child-order marker may no longer be right, and the
    // removed object's own place in the order is not known here.
    ChildOrderUnknown,
    // An object this form added inside a frame's object went with the
    // embedded frame (inline block) that held it.
    WentWithFrame,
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
    std::string wanted = {};                // for inherited children: the place it stood at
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
