// The properties of the objects of a form, as far as removing an object
// needs them: which lines are an object's own "Name = value" lines, which
// objects stand directly inside it, and which lines name another object.
#pragma once

#include "BlockScan.h"
#include "LineList.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A "Name = value" line that is a property of an object or collection item,
// not a line of a value that goes on over several lines.
struct PropertyLine {
    std::size_t line = 0;        // index into LineList
    std::string_view name;       // "Left", "Font.Name"
    std::string_view value;      // trimmed; the first line of a longer value
    std::size_t valueOffset = 0; // where the value starts in the line
};

// Reads Line, whose index is Index, as "Name = value"; nothing for any
// other line.
std::optional<PropertyLine> ReadProperty(std::string_view line, std::size_t index);

// Where a property's value ends: the one rule every reader and editor of
// form text follows. A value goes on past the line of its name when it is a
// list "(" not closed there (up to the line that closes it, lists inside it
// counted), binary data "{" (up to the line ending in "}"), a string whose line ends in "+" (up to its last part), or nothing at
// all after the "=" (the form designer's way with a long string: its parts
// follow on lines of their own, each but the last ending in "+").
class ValueExtent {
public:
    // A value begins with Value, the rest of its first line, trimmed.
    void Start(std::string_view value);
    // True while lines after the first may still belong to the value.
    bool Open() const { return state_ != State::Closed; }
    // True when Line is a further line of the value begun last, which it
    // then takes; false (and the value is closed) when it is not.
    bool Takes(std::string_view line);

private:
    enum class State { Closed, List, UntilCloser, StringParts, FirstPart };
    State state_ = State::Closed;
    char closer_ = 0;
    int listDepth_ = 0;
};

// The property lines of the object whose header has index Header, outside
// its collection items and nested objects, in the lines as they are now.
// With Ends, the items and objects inside are stepped over, not read.
std::vector<PropertyLine> DirectProperties(const LineList& lines, std::size_t header, const BlockEnds* ends = nullptr);

// The headers of the objects directly inside the object at Header, as the
// lines are now: an object cleared before no longer stands between them.
// With Ends, the items and objects inside are stepped over, not read; give
// them only when ValuesHideBlockLines is false, as this scan follows the
// values of several lines of the objects inside too.
std::vector<std::size_t> DirectChildren(const LineList& lines, std::size_t header, const BlockEnds* ends = nullptr);

// DirectProperties and DirectChildren, both with Ends, in one scan: for
// lines whose values hide no block line (ValuesHideBlockLines is false).
void DirectPropertiesAndChildren(const LineList& lines, std::size_t header, const BlockEnds& ends,
                                 std::vector<PropertyLine>& properties, std::vector<std::size_t>& children);

// True when a line that opens or closes a block stands inside a value of
// several lines ("( … )", "{ … }"), where the property scans do not take it
// for one.
bool ValuesHideBlockLines(const LineList& lines);

// The property with that name (compared ignoring case), if the object has it.
const PropertyLine* FindProperty(const std::vector<PropertyLine>& properties, std::string_view name);

// The name of a property written after Value on the same line, as in
// "Left = 8 Top = 9" (several properties on one line, which the form
// designer never writes): "Top" of "8 Top = 9". Quoted text is passed over.
std::optional<std::string_view> PropertyAfterValue(std::string_view value);

// The value as a plain decimal integer ("-12", "120"), if it is one.
std::optional<long long> IntegerValue(std::string_view value);

// A property line anywhere in the form whose whole value is one of Names
// (compared ignoring case), with the header of the object it belongs to (the
// one holding the collection, for a line inside an item) and the index of the
// first of Names it is.
struct IdentifierProperty {
    PropertyLine property;
    std::size_t objectHeader;  // index into LineList
    std::size_t name = 0;
};
// With Ends, found in these lines (or in lines they came from by removals)
// where no value hides a block line, each line's object is found from them
// and only the lines that can hold a name are read; the lines Blanked marks
// (a removal's) are passed over unread.
std::vector<IdentifierProperty> IdentifierProperties(const LineList& lines, const std::vector<std::string_view>& names,
                                                     const BlockEnds* ends = nullptr,
                                                     const std::vector<bool>* blanked = nullptr);

// The name of the object whose header has index Header.
std::string_view ObjectName(const LineList& lines, std::size_t header);
