/*
 * Turns a mapping file into class pairs with their replacement rules. ReadMapFile loads the text,
 * refuses encodings it can name, parses it and hands the tree to MapItemsOf, which collects the
 * items and checks the enabled ones. PairsFromMap then groups the items by class pair and checks
 * nothing itself, so it relies on items that passed. Items can already be filled when a status
 * reports a fault, so the status has to be looked at first.
 */
#include "ComponentMap.h"

#include "FileDiskTools.h"
#include "FormFile.h"
#include "FormValueSyntax.h"
#include "StrTools.h"

#include <algorithm>
#include <cstring>

namespace {

// A missing value, an empty one and any word not listed here are false; " True " is true, as
// blanks and case do not count.
bool IsTrue(const std::string* value)
{
    if (!value)
        return false;
    const std::string_view v = Trim(*value);
    return SameIgnoringCase(v, "true") || v == "1" || v == "-1" || SameIgnoringCase(v, "yes");
}

// A missing field and an empty one both give an empty string, so later checks need to test just
// one case.
std::string Text(const XmlElement& item, std::string_view key)
{
    const std::string* value = item.Value(key);
    return value ? std::string(Trim(*value)) : std::string();
}

// XmlElement::Value looks at attributes before child elements, so an attribute wins when an item
// gives a field both ways.
MapItem ReadItem(const XmlElement& element)
{
    MapItem item;
    item.sourceClass = Text(element, "SourceClassName");
    item.destClass = Text(element, "DestClassName");
    item.sourceProperty = Text(element, "SourcePropName");
    item.destProperty = Text(element, "DestPropName");
    item.disabled = IsTrue(element.Value("Disabled"));
    item.useConstValue = IsTrue(element.Value("UseConstValue"));
    // A value is form text as it stands, its blanks included.
    const std::string* constValue = element.Value("ConstValue");
    item.constValue = constValue ? *constValue : std::string();
    item.biDirectional = IsTrue(element.Value("BiDirEnabled"));
    item.line = element.line;
    return item;
}

// A constant goes before a rename, so an item with UseConstValue and both property names only
// sets. Without a destination property nothing is added, nor for names that differ in case alone,
// such as Caption and caption.
void AddRule(ReplacementRules& rules, const MapItem& item)
{
    if (item.useConstValue && !item.destProperty.empty())
        rules.sets.push_back({item.destProperty, item.constValue});
    else if (!item.sourceProperty.empty() && !item.destProperty.empty() && !SameIgnoringCase(item.sourceProperty, item.destProperty))
        rules.renames.push_back({item.sourceProperty, item.destProperty});
}

// Why the names or the value Item would write can not stand in a form or
// unit; empty when they can. A value counts only when it is set.
std::string ItemFault(const MapItem& item)
{
    // The names are references into Item, not copies. Their order decides which fault is reported
    // when an item has several.
    const struct {
        const char* field;
        const std::string& name;
        NameKind kind;
    } names[] = {
        {"SourceClassName", item.sourceClass, NameKind::Class},
        {"DestClassName", item.destClass, NameKind::Class},
        {"SourcePropName", item.sourceProperty, NameKind::Property},
        {"DestPropName", item.destProperty, NameKind::Property},
    };
    for (const auto& n : names) {
        const NameFault fault = CheckName(n.name, n.kind);
        // A class name must be there, while an empty property name is allowed: AddRule just makes
        // no rule from it.
        if (fault == NameFault::Empty && n.kind == NameKind::Class)
            return "a MapItem names no SourceClassName or DestClassName";
        if (fault != NameFault::None && fault != NameFault::Empty)
            return std::string("the ") + n.field + " of a MapItem " + NameFaultText(fault);
    }
    // The same condition as in AddRule, so a constant that would not be written is not refused
    // either.
    if (item.useConstValue && !item.destProperty.empty()) {
        const FormValueFault fault = CheckFormValue(item.constValue);
        if (fault != FormValueFault::None)
            return std::string("the ConstValue of a MapItem ") + FormValueFaultText(fault);
    }
    return std::string();
}

} // namespace

// The line is left out, so equal mappings from different places in a file compare equal. Names
// compare with their case, unlike in PairsFromMap.
bool MapItem::operator==(const MapItem& other) const
{
    return sourceClass == other.sourceClass && destClass == other.destClass && sourceProperty == other.sourceProperty
           && destProperty == other.destProperty && disabled == other.disabled && useConstValue == other.useConstValue
           && constValue == other.constValue && biDirectional == other.biDirectional;
}

// Items is appended to, not cleared, and the check below runs over the whole vector, including
// what the caller had in it.
MapFileStatus MapItemsOf(const XmlElement& root, std::vector<MapItem>& items)
{
    std::size_t groups = 0;
    const auto readGroup = [&](const XmlElement& group) {
        ++groups;
        for (const XmlElement& child : group.children) {
            if (child.name == "MapItem")
                items.push_back(ReadItem(child));
        }
    };
    // A MapGroup counts as the root itself or as its direct child; deeper ones are not looked for.
    // An empty group is accepted, as only a count of zero is refused.
    if (root.name == "MapGroup")
        readGroup(root);
    for (const XmlElement& child : root.children) {
        if (child.name == "MapGroup")
            readGroup(child);
    }
    MapFileStatus status;
    if (groups == 0)
        status.reason = "holds no MapGroup element";
    // Stops at the first fault, since the loop runs only while the status is ok. Disabled items
    // may hold anything.
    for (auto item = items.begin(); status.ok() && item != items.end(); ++item) {
        if (!item->disabled) {
            status.reason = ItemFault(*item);
            status.line = status.ok() ? 0 : item->line;
        }
    }
    return status;
}

MapFileStatus ReadMapFile(const std::string& fileName, std::vector<MapItem>& items)
{
    std::string text;
    MapFileStatus status;
    const ReadStatus read = ReadWholeFile(fileName, text);
    if (!read.ok()) {
        status.reason = read.systemError != 0 ? std::string("can not be read: ") + std::strerror(read.systemError)
                                              : std::string("can not be read");
        return status;
    }
    // Asked before parsing, so that the user reads which encoding to change instead of an XML
    // error.
    const LoadFailure encoding = KindOfContent(text);
    if (encoding == LoadFailure::Utf16Text || encoding == LoadFailure::Utf32Text) {
        status.reason = std::string("is ") + (encoding == LoadFailure::Utf16Text ? "UTF-16" : "UTF-32")
                        + " text; save the mapping file as UTF-8";
        return status;
    }
    XmlElement root;
    const XmlReadStatus xml = ReadXml(text, root);
    if (!xml.ok()) {
        status.reason = "is no XML this program reads: " + xml.reason;
        status.line = xml.line;
        return status;
    }
    return MapItemsOf(root, items);
}

// Pairs keep the order in which the file first names them, and several items for one pair gather
// their rules in it. With Only, that pair is put in first and items of other classes are dropped.
std::vector<ClassPair> PairsFromMap(const std::vector<MapItem>& items, const std::optional<ClassPair>& only)
{
    std::vector<ClassPair> pairs;
    if (only)
        pairs.push_back(*only);
    for (const MapItem& item : items) {
        if (item.disabled)
            continue;
        // Both classes must match. Items for TEdit to TMemo and tedit to tmemo thus share one
        // pair, which keeps the spelling of the first.
        const auto found = std::find_if(pairs.begin(), pairs.end(), [&](const ClassPair& p) {
            return SameIgnoringCase(p.oldClass, item.sourceClass) && SameIgnoringCase(p.rules.newClass, item.destClass);
        });
        if (found != pairs.end()) {
            AddRule(found->rules, item);
        } else if (!only) {
            // The pair is made even if AddRule then adds nothing: an item with classes alone still
            // asks for the class to be replaced.
            pairs.push_back({item.sourceClass, ReplacementRules{item.destClass, {}, {}, {}}});
            AddRule(pairs.back().rules, item);
        }
    }
    return pairs;
}
