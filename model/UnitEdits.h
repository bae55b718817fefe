// Changes to a unit's form-class fields, computed as a new text from the
// unit's text and its scan. Every byte not named by a change stays as it
// was, line breaks included.
#pragma once

#include "UnitScanner.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class FieldKeptBecause {
    InConditional,         // in {$IFDEF}..{$ENDIF} (#if..#endif) opened within the class
    LastOfNeededClass,     // the form still holds an object of its class without a field
};

struct KeptField {
    std::string name;
    std::string type;
    std::size_t line = 0;     // in the new text
    FieldKeptBecause reason = FieldKeptBecause::InConditional;
};

struct RemovedField {
    std::string name;
    std::size_t line = 0;     // in the text before the removal
};

struct FieldRemoval {
    std::string text;
    std::vector<RemovedField> removed;  // in the order of the text
    std::vector<KeptField> kept;        // in the order of the text
};

// Removes the fields named Names (any case: the form loader binds fields to
// objects so) from Text, whose scan is Scan. A declaration of that name alone
// goes with its whole line ("Panel1: TPanel;", "TPanel *Panel1;"); from a
// list only the name and its comma go ("A, C: TPanel;" from "A, B, C:
// TPanel;"). Kept instead, with the reason: a field in a conditional opened
// within the class; and, for each class in NeededClasses (the classes of the
// objects the form keeps without a field), the first of the fields that
// would go when no field of that class would remain.
FieldRemoval RemoveFields(std::string_view text, const UnitScan& scan, const std::vector<std::string>& names,
                          const std::vector<std::string>& neededClasses);

struct FieldRetype {
    std::string name;
    std::string newType;
};

struct FieldRetyping {
    std::string text;
    std::vector<std::string> retyped;  // the names whose declarations changed, in the order of the text
};

// Gives the fields named in Retypes (any case) their new type:
// "Edit1: TcxTextEdit;" becomes "Edit1: TEdit;", "TcxTextEdit *Edit1;"
// becomes "TEdit *Edit1;". From a list whose names do not all take the same
// new type, the others go, each declared on a line of its own just after
// the list's line, with its indentation and line break.
FieldRetyping RetypeFields(std::string_view text, const UnitScan& scan, const std::vector<FieldRetype>& retypes);
