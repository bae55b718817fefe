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

// T's first three bytes, ignoring case, start a keyword: "end", "item",
// "object", "inherited" or "inline". False for most lines of a form (T
// from the line's first byte that is no blank), which ClassifyLine would
// find Other, property names that start with a keyword's letter
// ("Enabled", "ImageIndex", "OnClick") among them.
inline bool StartsLikeKeyword(std::string_view t)
{
    if (t.size() < 3)
        return false;
    const char first = static_cast<char>(t[0] | 0x20);
    if (first != 'e' && first != 'i' && first != 'o')
        return false;  // most lines
    // The three bytes as one number, letters made lower case (other bytes
    // changed by that only let a line through to the exact tests).
    const auto packed = [](char a, char b, char c) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(a))
               | static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8
               | static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16;
    };
    const std::uint32_t start = packed(t[0], t[1], t[2]) | 0x202020u;
    return start == packed('e', 'n', 'd') || start == packed('i', 't', 'e') || start == packed('i', 'n', 'h')
           || start == packed('i', 'n', 'l') || start == packed('o', 'b', 'j');
}

// False for most lines of a form, which ClassifyLine would find Other or
// Empty: a quick look at the first bytes that are no blank.
inline bool MayBeBlockLine(std::string_view line)
{
    return StartsLikeKeyword(line.substr(LeadingBlanks(line)));
}

// ClassifyLine for a scan that treats empty lines as any other: most lines
// are known after a look at one byte.
inline LineKind ClassifyBlockLine(std::string_view line)
{
    return MayBeBlockLine(line) ? ClassifyLine(line) : LineKind::Other;
}

// The keyword that opens an object block.
enum class ObjectKind : std::uint8_t { Object, Inherited, Inline };

// What an object header says: "inherited Name: Class [N]", the marker with
// or without a blank before it (Lazarus writes "TGroupBox[0]").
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

// How a line departs from the layout the form designer writes, where that
// would change the blocks Tessel reads: each block line (header, "item",
// "end") stands on a line of its own. Forms laid out otherwise are refused,
// not read into a wrong outline.
enum class LayoutFault : std::uint8_t {
    None,
    Header,    // a header split over lines, or with more text after it
    BlockEnd,  // "end" with more text before or after it on its line
    Item,      // "item" with more text after it
    NoBlock,   // an "end" that closes nothing: a header before it is hidden in other text
};

struct LayoutProblem {
    LayoutFault fault = LayoutFault::None;
    std::size_t line = 0;  // 1-based
    explicit operator bool() const { return fault != LayoutFault::None; }
};

// What a header (a trimmed line of kind Opener, split into Facts) says about
// its own layout.
enum class HeaderLayout {
    Whole,      // "object Name: Class [N]" or "object Class [N]", nothing more
    Broken,     // no class, or more text after it
    NameOnly,   // "object Word": a class of its own, or a name whose class is on the next line
};
HeaderLayout LayoutOfHeader(std::string_view header, const HeaderFacts& facts);

// Layout faults of a line whose first word is not a block keyword (kind
// Other): a first word "end" or "item" that is no property name, or an
// "end" after other text. Only lines ending in "d", ">" or a blank can hold
// the last, so that a caller can pass the rest by.
LayoutFault LayoutOfOtherLine(std::string_view line);
inline bool MayEndInBlockEnd(std::string_view line)
{
    if (line.empty())
        return false;
    const char last = line.back();
    return last == 'd' || last == 'D' || last == '>' || static_cast<unsigned char>(last) <= 32;
}
