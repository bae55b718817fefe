// A clear over paths of forms that share a family, in one job: every form
// of the group is read, the removal is planned across them and the forms
// outside the paths that inherit or embed a removed object, each form is
// changed once, and all are saved with backups, or none.
#pragma once

#include "FamilyGroups.h"
#include "FormJob.h"
#include "ProjectRequest.h"

#include <cstddef>
#include <string>
#include <vector>

struct GroupReport {
    std::string out;                // for standard output, the group's forms in order
    std::string err;                // for standard error
    std::vector<FileReport> files;  // one for each form of the group, without its out and err
    std::size_t otherForms = 0;     // forms outside the paths changed (would be changed)
};

// Clears the forms of Group (indices into Files).
GroupReport RunGroupJob(const std::vector<std::string>& files, const FormGroup& group, const ProjectRequest& request);
