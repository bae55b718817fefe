// A form's objects as its unit sees them, read from the form's lines just
// before a removal: each object's name and class, whether the removal takes
// it, whether the form class declares a field for it, and the names its
// properties are set to, among which are the methods its events are bound
// to ("OnClick = btnOldClick", "BeforePost = TableBeforePost").
#pragma once

#include "LineList.h"
#include "NameEncoding.h"
#include "Outline.h"

#include <cstddef>
#include <string>
#include <vector>

struct FormObjectFact {
    std::string name;       // empty for an unnamed object
    std::string className;
    bool removed = false;   // the removal takes it
    // The form class declares its field: an object declared "object" or
    // "inline" (not "inherited", whose field is an ancestor's), outside any
    // inline frame (whose objects are the frame class's fields), named, and
    // not the form itself.
    bool ownField = false;
    // The bare names its properties and its collection items' properties are
    // set to, each once, in the order of the lines.
    std::vector<std::string> boundNames;
};

struct FormObjectFacts {
    std::string formClass;                 // the class of the form's root object
    std::vector<FormObjectFact> objects;   // the root first, in the order of the lines
    NameEncoding encoding;                 // of the form's text, read when a name is beyond ASCII
};

// The objects standing in Lines (an object cleared before is left out), the
// objects whose headers have the indices in Removed marked as removed.
FormObjectFacts ReadFormObjectFacts(const LineList& lines, const MemoryOutline& outline,
                                    const std::vector<std::size_t>& removed);
