// Class tables: which published properties a class has, so that a property
// a form gives an object can be told to exist or not in its class.
//
// The text format (also what "replace --class-table FILE" reads): one class a
// line, three fields split by tabs,
//     CLASS <TAB> ANCESTOR <TAB> PROPERTY PROPERTY ...
// CLASS and ANCESTOR are names (ANCESTOR empty for a class with no
// ancestor), the properties are the class's own published properties split
// by spaces; those of its ancestors come from following ANCESTOR. Blank
// lines and lines starting with '#' are comments. Names compare in any case.
// A class is known only when its whole chain of ancestors is in the table.
// Of a dotted property (Font.Name, Items.Strings) only the first part is
// looked up.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Why a table's text can not be read: the line (1-based) and the reason.
struct ClassTableFault {
    std::size_t line = 0;
    std::string reason;
};

class ClassTable {
public:
    // Reads Text in the table format; a malformed line, a class given twice
    // or a chain of ancestors that goes round gives a fault.
    static std::optional<ClassTable> Read(std::string_view text, ClassTableFault& fault);

    // Adds Other's classes; a class in both takes Other's line.
    void Add(const ClassTable& other);

    // Whether the class has the property (the first part of a dotted name);
    // nothing when the table does not know the class.
    std::optional<bool> HasProperty(std::string_view className, std::string_view property) const;

    bool Empty() const { return classes_.empty(); }

private:
    struct Entry {
        std::string ancestor;                 // in lower case; empty for none
        std::vector<std::string> properties;  // in lower case
        std::size_t line = 0;
    };
    const Entry* Find(std::string_view className) const;
    std::optional<std::size_t> LineGoingRound() const;

    std::unordered_map<std::string, Entry> classes_;  // by name in lower case
};

// The table of the Lazarus LCL's standard classes (and their RTL and FCL
// ancestors), for .lfm forms.
const ClassTable& LclClassTable();

// Its text, made by scripts/make-lcl-class-table.py.
const char* LclClassTableText();
