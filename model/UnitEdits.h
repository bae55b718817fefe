// Changes to a unit's form-class fields, computed as a new text from the
// unit's text and its scan. Every byte not named by a change stays as it
// was, line breaks included.
#pragma once

#include "UnitScanner.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Two changes of one unit that overlap: a fault of Tessel's own, found
// before any change is made. The unit is never changed by them.
class UnitEditsOverlap : public std::logic_error {
public:
    explicit UnitEditsOverlap(std::size_t line)
        : std::logic_error("two changes of the unit overlap at line " + std::to_string(line)), line_(line)
    {
    }
    std::size_t Line() const { return line_; }

private:
    std::size_t line_;
};

// One change of a unit's text: Size bytes at Offset become With.
struct UnitTextEdit {
    std::size_t offset = 0;
    std::size_t size = 0;
    std::string with;
};

// Text with Edits made, taken as one list: deletions that overlap or touch
// are joined into one (two declarations that share a line each take the
// blank between them), and a joined deletion that leaves nothing on its
// lines but blanks and comments takes them whole. Any other overlap throws
// UnitEditsOverlap.
std::string WithUnitEdits(std::string_view text, std::vector<UnitTextEdit> edits, UnitLanguage language);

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
// TPanel;"); declarations that share a line and all go take the line with
// them. Kept instead, with the reason: a field in a conditional opened
// within the class; and, for each class in NeededClasses (the classes of the
// objects the form keeps without a field), the first of the fields that
// would go when no field of that class would remain. Throws UnitEditsOverlap
// when two of its changes would overlap.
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
// the list's line, with its indentation and line break. Throws
// UnitEditsOverlap when two of its changes would overlap.
FieldRetyping RetypeFields(std::string_view text, const UnitScan& scan, const std::vector<FieldRetype>& retypes);
