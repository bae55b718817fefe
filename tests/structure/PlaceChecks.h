// Removing objects with their children kept in place, judged by the
// independent reader: the tree is the one without them, every other object
// keeps its place on the form and every property but its position.
#pragma once

#include "FormReader.h"
#include "Removal.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct PlaceCounts {
    std::size_t removed = 0;          // objects removed
    std::size_t movedLines = 0;       // lines changed without being blanked
    std::size_t compared = 0;         // coordinates of surviving objects compared
    std::size_t skipped = 0;          // coordinates the removals could not keep, not compared
    std::map<RemovalWarningKind, std::size_t> warnings;

    void Add(const PlaceCounts& other);
};

// Removes the objects on the given 1-based header lines of Text, which reads
// as Tree: one RemoveObjects call (children kept in place) per group, the
// groups in order. An empty string when everything holds, else what failed.
std::string CheckKeptPlaces(const std::string& text, const FormTree& tree,
                            const std::vector<std::vector<std::size_t>>& calls, PlaceCounts& counts);

// The objects of Tree that hold objects, in the order of their headers.
std::vector<const FormObject*> Containers(const FormTree& tree);

// The header line of each object's parent (0 for a root), by header line.
std::map<std::size_t, std::size_t> ParentLines(const FormTree& tree);

const char* WarningKindName(RemovalWarningKind kind);
