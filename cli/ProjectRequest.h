// What a project command (find, or clear over paths) was asked to do.
#pragma once

#include "ObjectSelector.h"
#include "Removal.h"
#include "SaveChoices.h"

#include <optional>
#include <string>
#include <vector>

enum class ProjectMode {
    Find,    // list the matching objects
    DryRun,  // list what clearing would remove, and its warnings
    Diff,    // show clearing's changes as a unified diff
    Clear,   // clear and save every file that changes
};

struct ProjectRequest {
    ProjectMode mode = ProjectMode::Find;
    std::vector<std::string> paths;
    ObjectSelector selector;
    RemovalOptions removal;
    bool binaryAsText = false;  // a binary form that changes is saved as text
    bool formOnly = false;      // the units beside the forms are left alone
    // Where the forms that inherit or embed the cleared ones are looked
    // for; none: from each form, as FindProjectFolder does.
    std::optional<std::string> project;
    SaveChoices save;
};

// True when a clear command names objects by selector, or names no line
// number and no -o, which makes it a project command; any other clear is
// the clear of one file by line numbers.
bool IsProjectClear(const std::vector<std::string>& args);

// Reads "find ..." or "clear ..." (Args[0] is the command). On a wrong
// command line returns nothing and Problem says what is wrong.
std::optional<ProjectRequest> ParseProjectRequest(const std::vector<std::string>& args, std::string& problem);
