// What "replace" was asked to do: which classes become which, by what
// rules, over which files, and how far (forms only, a preview).
#pragma once

#include "SaveChoices.h"

#include "ClassTables.h"
#include "ComponentMap.h"

#include <optional>
#include <string>
#include <vector>

enum class ReplaceMode {
    Replace,  // replace and save every file that changes
    DryRun,   // list what would be replaced, and the warnings
    Diff,     // show the changes as a unified diff
};

// What becomes of kept properties a class table says the new class lacks
// (with no table that knows the class, they are kept with a warning).
enum class UnknownProperties { Ignored, Warned, Dropped };

struct ReplaceRequest {
    ReplaceMode mode = ReplaceMode::Replace;
    std::vector<std::string> paths;
    std::vector<ClassPair> pairs;
    std::optional<std::string> namePattern;
    std::optional<std::string> addUnit;
    bool formOnly = false;
    // Where the forms that inherit or embed the replaced objects are looked
    // for; none: from each form, as clear looks.
    std::optional<std::string> project;
    SaveChoices save;
    UnknownProperties unknown = UnknownProperties::Ignored;
    // The classes whose properties are known: for .lfm forms the LCL's
    // table with --class-table's over it, for other forms --class-table's.
    ClassTable lfmTable = LclClassTable();
    ClassTable otherTable;
    // Read from the mapping file and not used: replacement goes one way.
    std::size_t biDirectionalItems = 0;
};

// Reads "replace ..." (Args[0] is the command), the mapping file among it.
// On a wrong command line, or a mapping file that can not be read (then
// MapFailed is set), or a class table that can not be read (so too), returns nothing and Problem says what is wrong.
std::optional<ReplaceRequest> ParseReplaceRequest(const std::vector<std::string>& args, std::string& problem,
                                                  bool& mapFailed);
