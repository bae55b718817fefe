// What a line of a text form file is, as far as the block structure goes.
// The outline builder and the block scan classify lines by this one rule, so
// the outline's entries and the scan's levels always agree.
#pragma once

#include "StrTools.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class LineKind {
    Empty,     // blank after trimming
    BlockEnd,  // "end", or "end>" closing the last item of a collection
    Item,      // "item": opens a collection item
    Opener,    // first word "object", "inherited" or "inline": opens an object block
    Other,     // properties, values, collection openers
    // Not a block line, but one to a reader that ignores case and takes a
    // tab for a blank ("END", "Object X: TX", "object<TAB>X: TX"): the
    // blocks around such a line are uncertain.
    LookAlike,
};

LineKind ClassifyLine(std::string_view line);

// False for most lines of a form, which ClassifyLine would find Other or
// Empty: a quick look at the first byte that is no blank.
inline bool MayBeBlockLine(std::string_view line)
{
    const std::size_t blanks = LeadingBlanks(line);
    if (blanks == line.size())
        return false;
    const char lower = LowerAscii(line[blanks]);
    return lower == 'e' || lower == 'i' || lower == 'o';
}

// ClassifyLine for a scan that treats empty lines as any other: most lines
// are known after a look at one byte.
inline LineKind ClassifyBlockLine(std::string_view line)
{
    return MayBeBlockLine(line) ? ClassifyLine(line) : LineKind::Other;
}

// The keyword that opens an object block.
enum class ObjectKind : std::uint8_t { Object, Inherited, Inline };

// What an object header says: "inherited Name: Class [N]".
struct HeaderFacts {
    std::string_view name;  // empty for an unnamed object
    std::string_view type;
    ObjectKind kind = ObjectKind::Object;
    // The child-order marker: the N of a "[N]" after the class, when it is
    // a 32-bit integer.
    std::optional<std::int32_t> childOrder;
};

// Header is a trimmed line of kind Opener.
HeaderFacts SplitHeader(std::string_view header);
