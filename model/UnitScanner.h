// Reading a form's unit without a compiler: the form class, the fields the
// form designer keeps in step with the form's objects, the methods declared
// in the class, and where else the code names a field.
//
// The form class is the class named as the form's root class:
//   Pascal  TForm1 = class(TForm) ... end;          (the name in any case)
//   C++     class TForm1 : public TForm { ... };   (also class PACKAGE TForm1 ...)
// Its fields are the declarations of the sections the streaming system
// binds: in Pascal the one right after the class header (also after a
// repeat of the header in another branch of a conditional) and every
// published one, outside nested type and const sections ("Name: Type;",
// "A, B: Type;", "&Type: TLabel;", "[Weak] Name: Type;" with its
// attribute); in C++ the __published: sections ("TPanel *Panel1;",
// "TPanel *A, *B;").
#pragma once

#include "UnitTokens.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ByteSpan {
    std::size_t offset = 0;
    std::size_t size = 0;

    std::size_t end() const { return offset + size; }
    bool Holds(std::size_t at) const { return at >= offset && at < end(); }
};

struct UnitClass {
    std::string name;
    std::string parent;     // the first class after "class(" or ": public", as written (may be qualified)
    std::size_t line = 0;   // of the class's name
    ByteSpan declaration;   // from the header's first token to the ';' after the class's end
};

struct UnitField {
    std::string name;
    std::string type;       // as written: TPanel, Vcl.ExtCtrls.TPanel, Extctrls::TPanel
    std::size_t line = 0;   // of the name
    ByteSpan nameSpan;
    ByteSpan item;          // the name's own part of its declaration (C++: with its '*')
    ByteSpan typeSpan;
    ByteSpan declaration;   // the whole declaration, its ';' included; shared by a list's names
    // Inside {$IFDEF}..{$ENDIF} (#if..#endif) opened within the class
    // declaration; a conditional around the whole class does not count.
    bool inConditional = false;
};

struct UnitMethod {
    std::string name;
    std::size_t line = 0;
};

struct UnitScan {
    UnitLanguage language = UnitLanguage::Pascal;
    bool classFound = false;
    UnitClass formClass;
    std::vector<UnitField> fields;    // in the order of the text
    std::vector<UnitMethod> methods;  // every section's, nested classes' not
};

// Reads Text for the class named ClassName. When no such class is declared
// (with a body), classFound is false and nothing else is filled.
UnitScan ScanUnit(std::string_view text, UnitLanguage language, std::string_view className);

// The last part of a type as written: TPanel for Vcl.ExtCtrls.TPanel or
// Extctrls::TPanel, to compare with a form's class names.
std::string_view TypeBaseName(std::string_view type);

// Whether two names are the same name in Language: any case in Pascal,
// exact case in C++.
bool SameName(std::string_view a, std::string_view b, UnitLanguage language);

struct NameUse {
    std::size_t name = 0;  // index into the names asked for
    std::size_t offset = 0;
    std::size_t line = 0;
};

// Every use of one of Names as a whole word in code, outside Skip (the form
// class's declaration, say; an empty span skips nothing), comments, strings
// and directives, in the order of the text. Pascal matches any case, C++
// the exact case.
std::vector<NameUse> FindNameUses(std::string_view text, UnitLanguage language, const std::vector<std::string>& names,
                                  ByteSpan skip = {});
