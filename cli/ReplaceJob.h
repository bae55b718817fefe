// replace's work on one form file and the unit beside it: working out the
// replacement, previewing it, or saving both, all or nothing. Jobs on
// different files may run at once; what a job has to say is collected in
// its report, for the caller to write out in the files' order.
#pragma once

#include "FamilyGroups.h"
#include "ObjectSelector.h"
#include "ReplaceRequest.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>

// What the project's forms show of the new classes: for each new class (in
// lower case) of which the project holds objects, the properties they set
// (the part before the first dot, in lower case).
struct PropertyCensus {
    std::map<std::string, std::set<std::string>> setByClass;
};

// Adds what the form FileName shows to Census; a form that can not be read
// adds nothing (the replacement says why).
void TakeCensus(const std::string& fileName, const ReplaceRequest& request, PropertyCensus& census);

struct ReplaceReport {
    enum class Outcome {
        Untouched,  // read, and nothing in it to replace
        Changed,    // changed, or would be changed by a preview
        Failed,     // could not be read, replaced or saved; left as it was, with its unit
    };
    Outcome outcome = Outcome::Untouched;
    std::size_t objects = 0;
    bool unitUpdated = false;  // the unit changed (or would change)
    std::size_t warnings = 0;
    std::size_t unknownProperties = 0;     // properties a class table says the new class lacks
    std::size_t unverifiedProperties = 0;  // kept, of classes no table knows (a class and property once a file)
    std::string out;
    std::string err;
};

// Census is the project's, for --check-properties and
// --drop-unknown-properties (a property another object of the new class
// sets is not warned of when no table knows the class); null otherwise.
ReplaceReport RunReplaceJob(const std::string& fileName, const ReplaceRequest& request, const PropertyCensus* census);

// The objects replace works on, as the family finder chooses them.
ObjectSelector ReplaceSelector(const ReplaceRequest& request);

// What replace did to the forms of one family.
struct ReplaceGroupReport {
    std::string out;                   // for standard output, the group's forms in order, then those outside
    std::string err;
    std::vector<ReplaceReport> files;  // one for each form of the group, without its out and err
    std::size_t otherForms = 0;        // forms outside the paths changed (would be changed)
    std::size_t otherObjects = 0;      // their blocks replaced
};

// Replaces in the forms of Group (indices into Files) and in every form of
// its project outside the paths that inherits or embeds one of their
// replaced objects: its blocks that repeat one take the new class and the
// drops and renames. All are saved, or none.
ReplaceGroupReport RunReplaceGroup(const std::vector<std::string>& files, const FormGroup& group,
                                   const ReplaceRequest& request, const PropertyCensus* census);
