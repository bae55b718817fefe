// A form's unit following a class replacement in the form: the replaced
// objects' fields retyped, the unit that declares each new class named in
// the uses clause (C++Builder: included) so that the unit still compiles,
// and what is left to the user found for warnings:
// the code's other uses of the old class, and the units that may have been
// there for it only. Code, casts and local variables stay as they are, and
// no unit is ever taken out of a uses clause.
#pragma once

#include "StandardClassUnits.h"
#include "UnitEdits.h"
#include "UnitScanner.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct UnitReplacementRequest {
    std::string formClass;                // the form's class, as its root object's header names it
    std::vector<FieldRetype> retypes;     // the replaced objects' names and new classes
    std::vector<std::string> oldClasses;  // the classes replaced
    // The old classes of which the form holds no object any more.
    std::vector<std::string> goneClasses;
    // The unit that declares the new classes (--unit), added to the uses
    // clause (an #include) when absent; empty: each new class's unit is
    // looked up in the table of Library's standard classes.
    std::string addUnit;
    ClassLibrary library = ClassLibrary::Other;
};

// A unit named for a new class.
struct AddedUnit {
    std::string unit;      // as added: dotted (Vcl.StdCtrls) when the unit names standard units so, else plain
    std::string forClass;  // the new class it was added for; empty for the unit given
    std::size_t line = 0;  // in the new text
};

// A new class whose unit may be missing from the unit: one not known (in
// no table, and no unit named after the class is named), or one known that
// could not be added (a unit without an interface section).
struct UnitNotNamed {
    std::string forClass;
    std::string unit;      // empty when not known
    std::size_t line = 0;  // where it would be named (UnitUses::addLine)
};

struct ClassUse {
    std::string className;
    std::size_t line = 0;  // in the new text
};

struct UnitReference {
    std::string unit;       // as the uses clause or #include names it
    std::string forClass;   // the gone class it may have been there for; empty when not known
    std::size_t line = 0;
};

struct UnitReplacement {
    bool classFound = false;             // the unit declares the form class
    std::string text;                    // the unit's new text
    std::vector<std::string> retyped;    // the fields retyped
    std::vector<AddedUnit> added;        // in the order the new classes came
    std::vector<UnitNotNamed> notNamed;
    std::vector<ClassUse> remainingUses; // uses of an old class left in the code
    // For each gone class with no use left: the units named after it, or,
    // when none is, one entry with an empty unit.
    std::vector<UnitReference> mayBeUnneeded;
};

UnitReplacement ReplaceClassesInUnit(std::string_view text, UnitLanguage language, const UnitReplacementRequest& request);

// The uses of Classes in another file of the unit (a C++Builder .cpp), for
// the same warnings.
std::vector<ClassUse> ClassUsesIn(std::string_view text, UnitLanguage language, const std::vector<std::string>& classes);
