// A project command's work on one form file: finding its matching objects,
// and clearing them, for real or as a preview. Jobs on different files may
// run at once; what a job has to say is collected in its report, for the
// caller to write out in the files' order.
#pragma once

#include "ProjectRequest.h"

#include <cstddef>
#include <string>

struct FileReport {
    enum class Outcome {
        Untouched,  // read, and nothing in it to change (or only found)
        Changed,    // changed, or would be changed by a preview
        Failed,     // could not be read, cleared or saved; left as it was
    };
    Outcome outcome = Outcome::Untouched;
    std::size_t objects = 0;  // found, or cleared (would be cleared)
    bool unitChanged = false; // its unit was (would be) updated too
    std::string out;          // for standard output
    std::string err;          // for standard error
};

FileReport RunFormJob(const std::string& fileName, const ProjectRequest& request);
