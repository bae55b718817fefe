/*
 * Reads class tables and answers whether a class, or an ancestor of it, has a property. Read turns
 * the text into a map and refuses the whole table at the first bad line, Add lays one table over
 * another, and HasProperty climbs from class to ancestor by name. Names are put in lower case when
 * stored and again when looked up, so the comparisons in between are plain ones.
 */
#include "ClassTables.h"

#include "StrTools.h"

#include <algorithm>
#include <set>

namespace {

std::string Lower(std::string_view s)
{
    std::string lower(s);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    return lower;
}

// The fields of a line split by tabs.
std::vector<std::string_view> Fields(std::string_view line)
{
    // Empty fields are kept: a line with two tabs gives three fields even when nothing follows the
    // tabs, which is how a class with no ancestor or no properties is written.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

std::vector<std::string_view> Words(std::string_view text)
{
    // Only spaces split words, and a run of them counts as one, so no empty words come out.
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Safety bound on an ancestor chain, against a table that goes round.
constexpr std::size_t DeepestChain = 1000;

} // namespace

std::optional<ClassTable> ClassTable::Read(std::string_view text, ClassTableFault& fault)
{
    ClassTable table;
    std::size_t number = 0;
    const std::string_view bom = "\xEF\xBB\xBF";  // as editors may write UTF-8
    std::size_t start = text.substr(0, bom.size()) == bom ? bom.size() : 0;
    // Takes the line number by reference, so the fault names the line being read at the moment of
    // the call.
    const auto fail = [&](std::string reason) {
        fault = {number, std::move(reason)};
        return std::nullopt;
    };
    while (start < text.size()) {
        // A last line without a line feed ends at the end of the text; the start then moves past
        // it and the loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The blank test comes first, so front() is not called on an empty line. A '#' counts only
        // as the very first character.
        if (Trim(line).empty() || line.front() == '#')
            continue;
        const std::vector<std::string_view> fields = Fields(line);
        if (fields.size() != 3)
            return fail("has " + std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields")
                        + "; a line is CLASS, ANCESTOR and the properties, split by tabs");
        if (!IsIdentifier(fields[0]))
            return fail("the class '" + std::string(fields[0]) + "' is no name");
        if (!fields[1].empty() && !IsIdentifier(fields[1]))
            return fail("the ancestor '" + std::string(fields[1]) + "' is no name");
        Entry entry{Lower(fields[1]), {}, number};
        for (std::string_view word : Words(fields[2])) {
            if (!IsIdentifier(word))
                return fail("the property '" + std::string(word) + "' is no name");
            entry.properties.push_back(Lower(word));
        }
        std::string name = Lower(fields[0]);
        // Only the shortest loop can be seen here. A class may stand before its ancestor in the
        // text, so longer loops are looked for once the whole table is read.
        if (entry.ancestor == name)
            return fail(std::string(fields[0]) + " is its own ancestor");
        const auto before = table.classes_.find(name);
        if (before != table.classes_.end())
            return fail(std::string(fields[0]) + " is given twice (first at line " + std::to_string(before->second.line) + ")");
        table.classes_.emplace(std::move(name), std::move(entry));
    }
    if (const std::optional<std::size_t> round = table.LineGoingRound()) {
        number = *round;
        return fail("the class's ancestors lead back to it");
    }
    return table;
}

std::optional<std::size_t> ClassTable::LineGoingRound() const
{
    for (const auto& [name, entry] : classes_) {
        std::set<std::string_view> seen{name};
        // The walk ends at a class with no ancestor, at an ancestor the table lacks, or at a name
        // met before. The views in the set point into the map, which does not change meanwhile.
        for (const Entry* at = &entry; at && !at->ancestor.empty(); at = Find(at->ancestor)) {
            if (!seen.insert(at->ancestor).second)
                return entry.line;
        }
    }
    return std::nullopt;
}

void ClassTable::Add(const ClassTable& other)
{
    // Loops are not looked for again: with A under B in one table and B under A in the other, the
    // merged chain goes round, and the depth limit in HasProperty is what ends the walk.
    for (const auto& [name, entry] : other.classes_)
        classes_[name] = entry;
}

const ClassTable::Entry* ClassTable::Find(std::string_view className) const
{
    const auto found = classes_.find(Lower(className));
    return found == classes_.end() ? nullptr : &found->second;
}

std::optional<bool> ClassTable::HasProperty(std::string_view className, std::string_view property) const
{
    // "Font.Name" is looked up as "font"; a name without a dot is used whole.
    const std::string first = Lower(property.substr(0, property.find('.')));
    const Entry* at = Find(className);
    for (std::size_t depth = 0; at && depth < DeepestChain; ++depth) {
        if (std::find(at->properties.begin(), at->properties.end(), first) != at->properties.end())
            return true;
        // "No" is answered only at a class with no ancestor, when the whole chain has been seen.
        // "Yes" needs no such proof and is given at the first match.
        if (at->ancestor.empty())
            return false;
        at = Find(at->ancestor);
    }
    return std::nullopt;  // the class, or an ancestor of it, is not in the table
}

const ClassTable& LclClassTable()
{
    static const ClassTable table = [] {
        ClassTableFault fault;
        std::optional<ClassTable> read = ClassTable::Read(LclClassTableText(), fault);
        // Built on first use and then shared. Should the text not be readable, the table is empty
        // and HasProperty gives no answer for any class.
        return read ? std::move(*read) : ClassTable();
    }();
    return table;
}
