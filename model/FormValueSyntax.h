// What may be written into a form or a unit from outside it: a class,
// property or unit name, and a property's value as one line of a text form
// ("Name = VALUE"). Every rule that writes such text from a user's option
// or a mapping file checks it here first, so that no value can add lines,
// objects or code of its own, and no name can read as a keyword.
#pragma once

#include <string_view>

enum class FormValueFault {
    None,
    Empty,             // nothing but blanks
    LineBreak,         // a CR or LF: the value would go on over lines of its own
    ControlByte,       // a byte below 32 other than a tab, in a string or out of one
    UnclosedString,    // a quote that opens a string no quote closes
    NotAValue,         // no value the text form reader reads starts here
    MoreThanOneValue,  // more text after one whole value
    TooDeep,           // lists nested beyond what a reader takes
};

// Whether Text, written after "Name = ", reads back as exactly one value: a
// number (integer, decimal with exponent and a type letter s, c or d, hex
// "$1F"), an identifier (dots allowed: "clRed", "Form1.Button1"), a string
// of quoted parts and "#13" characters ("'it''s'#13#10'x'", parts may be
// joined by "+"), a set ("[akLeft, akTop]", "[]"), a list "(1 2 'a')", binary
// data "{0A0B}" or an empty collection "<>", with blanks (spaces, tabs)
// around. Bytes beyond ASCII stand in strings and names as they are.
FormValueFault CheckFormValue(std::string_view text);

// "holds a line break", for a message about a value.
const char* FormValueFaultText(FormValueFault fault);

enum class NameKind {
    Class,     // "TButton": an identifier, no reserved word of Pascal
    Property,  // "Font.Name": identifiers joined by dots, the first none of end, object, inherited, inline
    Unit,      // "Vcl.StdCtrls": identifiers joined by dots, none a reserved word of Pascal
};

enum class NameFault {
    None,
    Empty,
    NotAName,      // a byte no name holds, a leading digit, an empty part between dots
    ReservedWord,  // a keyword of the unit's language or of the form's block lines
};

// Whether Name can stand in a form or unit as a name of Kind.
NameFault CheckName(std::string_view name, NameKind kind);

// "is a reserved word", for a message about a name.
const char* NameFaultText(NameFault fault);
