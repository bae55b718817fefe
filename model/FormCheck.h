// Checking forms for what would stop them from loading, as a continuous
// integration run needs it: forms that can not be read or are cut short, two
// objects with one name, references to objects that do not exist, event
// handlers the unit does not declare, properties a project denies, binary
// forms git treats as text; and, as warnings, fields without objects and
// objects whose class the form's loader may not find.
//
// A form is read once into a CheckedForm (its objects, the values that name
// objects or methods, its unit's form class); the findings that need other
// forms (ancestors, frames, forms named in "Form.Object" values) come from a
// CheckProject holding them all. Findings are values; CheckMessages.h makes
// their words.
#pragma once

#include "FormFile.h"
#include "FormLines.h"
#include "GitAttributes.h"
#include "LineList.h"
#include "NameEncoding.h"
#include "UnitTokens.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FindingKind {
    UnreadableForm,      // the form can not be read, or holds no form
    CutShort,            // an object is never closed: the form ends inside it
    LooseText,           // a line in an object that is no property, object, item or end, nor part of a value
    UnclosedString,      // a quoted string that does not close on its line
    DuplicateName,       // a second object of the name in its scope
    MissingReference,    // a value names an object that does not exist
    MissingHandler,      // an event names a method the form class does not declare
    DeniedProperty,      // a property matches a --deny rule
    BinaryFormAsText,    // git converts the line ends of this binary form
    FieldWithoutObject,  // warning: a field of the form class names no object of the form
    ClassWithoutField,   // warning: the object's class is the type of no field of the form class
    HandlerOrConstant,   // warning: a property named like an event has a value that reads as a constant, no method
    MissingProperty,     // the object's class (as the LCL's class table knows it) has no such property
};
constexpr std::size_t FindingKindCount = 13;

enum class FindingLevel { Error, Warning };
FindingLevel LevelOf(FindingKind kind);

struct CheckFinding {
    FindingKind kind = FindingKind::UnreadableForm;
    std::string file;           // the form, or for a field its unit
    std::size_t line = 1;       // 1-based
    std::string object;         // the object, or the field
    std::string className;      // its class; for a handler or field, the form class
    std::string property;       // the property line's name
    std::string value;          // the name it gives (a reference, a handler), or the denied value
    std::string rule;           // the --deny rule matched
    std::size_t firstLine = 0;  // the first object of a duplicate name
    bool ancestors = false;     // a handler was looked for in ancestor classes too
    LoadStatus load;            // why the form can not be read
    bool noForm = false;        // it was read and holds no object
    AttributeSource attributes; // the attributes line that makes a binary form text
};

// "Class.Prop=Value" or "*.Prop=Value": objects of the class (any case), or
// of any class, whose own property of that whole name (any case) has the
// value (any case).
struct DenyRule {
    std::string className;  // "*" for any
    std::string property;
    std::string value;
    std::string text;       // as given
};
// The rule Text says, or none when it is not of that form.
std::optional<DenyRule> ReadDenyRule(std::string_view text);

struct CheckRules {
    std::vector<DenyRule> deny;
    // Property names whose whole-identifier values name an object, besides
    // the usual ones (FocusControl, DataSource, PopupMenu ...).
    std::vector<std::string> referenceProperties;
};

// The usual reference properties.
const std::vector<std::string>& UsualReferenceProperties();

// An object of a form, as the check needs it.
struct CheckedObject {
    std::string name;
    std::string className;
    std::size_t line = 0;         // of its header, 1-based
    ObjectKind kind = ObjectKind::Object;
    std::size_t parent = 0;       // index of the object it stands in (the root: itself)
};

// A property line whose value names an object or a method.
struct NamedValue {
    std::size_t line = 0;   // 1-based
    std::size_t owner = 0;  // the object it belongs to (for a line in an item, the collection's owner)
    std::string property;
    std::string value;
};

// The form's unit as the check needs it: the form class's fields, and the
// methods of that class and of its ancestors the unit declares too.
struct CheckedUnit {
    std::string path;
    UnitLanguage language = UnitLanguage::Pascal;
    bool classFound = false;
    std::vector<std::string> fieldNames;
    std::vector<std::size_t> fieldLines;
    std::vector<std::string> fieldTypes;   // base names, those of ancestors in the unit too
    std::vector<std::string> methods;      // of the form class and its ancestors in the unit
    std::string parentOutside;             // the first ancestor class the unit does not declare
    std::size_t classesInUnit = 0;         // the form class and its ancestors declared in the unit
    // The units it uses (Pascal "uses" clauses, C++ "#include"d headers), in
    // lower case without folders or extensions: the forms it may name as
    // "Form.Object" are theirs.
    std::vector<std::string> usedUnits;
    NameEncoding encoding;  // how its names' bytes are read
};

// What the check reads of one form file and its unit.
struct CheckedForm {
    std::string file;
    bool readable = false;               // else findings says why
    std::vector<CheckedObject> objects;  // the root first, in the order of the lines
    std::vector<NamedValue> references;  // values of reference properties, and "Form.Object" values
    std::vector<NamedValue> events;
    CheckedUnit unit;                    // classFound false when there is none
    std::vector<CheckFinding> findings;  // what the form shows alone (before the project is known)
    NameEncoding encoding;               // how its names' bytes are read

    const std::string& RootName() const { return objects.front().name; }
    const std::string& RootClass() const { return objects.front().className; }
};

// The unit of a form, read by the caller.
struct UnitText {
    std::string path;
    std::string_view text;
    UnitLanguage language = UnitLanguage::Pascal;
};

// Reads a form whose file loaded (Lines), with its unit when it has one.
CheckedForm ReadCheckedForm(const std::string& file, const LineList& lines, const std::optional<UnitText>& unit,
                            const CheckRules& rules);
// A form that could not be read: the one finding says why.
CheckedForm UnreadableForm(const std::string& file, const LoadStatus& status);
// Adds the finding for a binary form git treats as text.
void CheckBinaryForm(CheckedForm& form, const GitTextAttributes& attributes, bool hasNul);

// Every form of a project, and the findings that need them all.
class CheckProject {
public:
    void Add(CheckedForm form) { forms_.push_back(std::move(form)); }
    const std::vector<CheckedForm>& Forms() const { return forms_; }
    // Every finding of every form, in no particular order.
    std::vector<CheckFinding> Findings() const;

private:
    std::vector<CheckedForm> forms_;
};

// The findings of one form and its unit, with no other form known (as the
// window checks the form it shows): references and handlers that an
// ancestor or a frame could hold are not reported. In file and line order.
std::vector<CheckFinding> CheckOneForm(const std::string& file, const LineList& lines, const std::optional<UnitText>& unit,
                                       const CheckRules& rules, bool binary = false, const GitTextAttributes& attributes = {});

// Sorts findings by file (path order as given by Before) and line.
void SortFindings(std::vector<CheckFinding>& findings);
