// What a removal of objects from a form does to the form's unit: the fields
// of the removed objects that go, those that stay and why, and what the
// user is told about the code (as kinds and places; the sentences are made
// where they are shown).
#pragma once

#include "FormObjectFacts.h"
#include "UnitEdits.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class UnitWarningKind {
    StillUsed,          // the code uses removed fields' names on this line
    HandlerUnbound,     // an event handler only removed objects were bound to
    KeptInConditional,  // a removed object's field stays: it is declared in a conditional
    KeptForClass,       // a removed object's field stays: the last of a class the form still needs
    NotRemoved,         // the form class still names a removed object here, in what was not read as its field
};

// Which file a unit warning is in.
enum class UnitWarningFile {
    Unit,    // the .pas, .pp or .h, at a line as it is saved
    Source,  // the C++Builder .cpp beside the header, which is not changed
};

struct UnitWarning {
    UnitWarningKind kind = UnitWarningKind::StillUsed;
    UnitWarningFile file = UnitWarningFile::Unit;
    std::size_t line = 0;            // 1-based
    std::vector<std::string> names;  // the names used (StillUsed), else the one field or method
    std::string className;           // KeptForClass: the class still needed
};

struct UnitPlan {
    bool classFound = false;            // the unit declares the form's class
    std::string text;                   // the unit as it is to be saved
    std::vector<RemovedField> removed;  // at their lines in the unit before
    std::vector<KeptField> kept;        // at their lines in the unit as saved
    std::vector<UnitWarning> warnings;  // the unit's by line, then the source's by line

    bool Changes(std::string_view before) const { return classFound && text != before; }
};

// Plans the change of UnitText, a unit in Language of the form Form (as read
// just before the removal), and reads SourceText (a C++Builder header's
// .cpp; empty when there is none) for uses of the fields that go. The
// fields of the removed objects with a field of their own go; of a class
// still needed by an object the form keeps without a field, the first
// stays (see RemoveFields). Warned about: every line of code outside the
// form class declaration that uses a removed field's name, every method of
// the form class that only removed objects were bound to, every field kept,
// and every line of the form class declaration that still names a removed
// object whose field did not go (a declaration not read as a field).
UnitPlan PlanUnitChange(const FormObjectFacts& form, std::string_view unitText, UnitLanguage language,
                        std::string_view sourceText = {});
