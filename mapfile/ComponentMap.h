// Mapping files of GExperts' Replace Components (ReplaceComponents.xml), so
// that the mappings users have work here too: MapGroup elements holding
// MapItem elements, each with SourceClassName, DestClassName,
// SourcePropName, DestPropName, Disabled, UseConstValue, ConstValue and
// BiDirEnabled, as attributes or as child elements.
//
// What the format can not say is a property to drop: its items rename a
// property or set one. Drops are given on the command line
// (--drop-property); an element of our own inside a MapGroup, which
// GExperts skips, could carry them in the file.
#pragma once

#include "ClassReplacement.h"
#include "XmlTree.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct MapItem {
    std::string sourceClass;
    std::string destClass;
    std::string sourceProperty;
    std::string destProperty;
    bool disabled = false;
    bool useConstValue = false;
    std::string constValue;
    bool biDirectional = false;  // read; replacement goes one way only
    std::size_t line = 0;

    bool operator==(const MapItem& other) const;
};

struct MapFileStatus {
    std::string reason;  // empty when read
    std::size_t line = 0;

    bool ok() const { return reason.empty(); }
};

// The items of every MapGroup of the document under Root, in order. An
// item that is not disabled is refused, with its line, when a name of it is
// no class or property name, or the value it sets is no one form value
// (FormValueSyntax.h): what it would write must not add text of its own.
MapFileStatus MapItemsOf(const XmlElement& root, std::vector<MapItem>& items);

// Reads the mapping file FileName with the build's XML reader. UTF-16 and
// UTF-32 text is refused by name, in both builds alike.
MapFileStatus ReadMapFile(const std::string& fileName, std::vector<MapItem>& items);

// One class to replace and its rules.
struct ClassPair {
    std::string oldClass;
    ReplacementRules rules;  // rules.newClass is the new class
};

// The pairs the items make (Disabled ones left out): every pair the file
// names, or, with Only, that pair alone (class names of any case alike),
// even when the file has no item for it. An item with UseConstValue sets
// DestPropName to ConstValue; one with both property names renames
// SourcePropName to DestPropName.
std::vector<ClassPair> PairsFromMap(const std::vector<MapItem>& items, const std::optional<ClassPair>& only);
