// What "replace" was asked to do: which classes become which, by what
// rules, over which files, and how far (forms only, a preview).
#pragma once

#include "SaveChoices.h"

#include "ComponentMap.h"

#include <optional>
#include <string>
#include <vector>

enum class ReplaceMode {
    Replace,  // replace and save every file that changes
    DryRun,   // list what would be replaced, and the warnings
    Diff,     // show the changes as a unified diff
};

// What becomes of kept properties no object of the new class in the
// project sets.
enum class UnknownProperties { Ignored, Warned, Dropped };

struct ReplaceRequest {
    ReplaceMode mode = ReplaceMode::Replace;
    std::vector<std::string> paths;
    std::vector<ClassPair> pairs;
    std::optional<std::string> namePattern;
    std::optional<std::string> addUnit;
    bool formOnly = false;
    SaveChoices save;
    UnknownProperties unknown = UnknownProperties::Ignored;
    // Read from the mapping file and not used: replacement goes one way.
    std::size_t biDirectionalItems = 0;
};

// Reads "replace ..." (Args[0] is the command), the mapping file among it.
// On a wrong command line, or a mapping file that can not be read (then
// MapFailed is set), returns nothing and Problem says what is wrong.
std::optional<ReplaceRequest> ParseReplaceRequest(const std::vector<std::string>& args, std::string& problem,
                                                  bool& mapFailed);
