// Which forms of a clear over paths are cleared together. A form whose
// removal reaches the forms that inherit or embed it is worked on in one job
// with every form of the paths it may reach, and with every other form that
// reaches one of them: no form is changed twice, nor by two jobs at once,
// and each family is saved all or nothing.
#pragma once

#include "FormFamily.h"
#include "FormProject.h"
#include "ProjectRequest.h"

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// "tessel-cli: note: " and where a family was looked for (ProjectSearchText),
// with its line break.
std::string ProjectSearchLine(const ProjectLocation& where, std::size_t forms);

struct FormGroup {
    std::vector<std::size_t> files;        // indices into the paths' forms, in path order
    const FormProject* project = nullptr;  // none: one form that reaches no other
    const std::vector<InlineUse>* inlineUses = nullptr;  // the project's, when read
};

class FamilyGroups {
public:
    // Reads the outline of each form (on Workers threads) to see which of
    // its chosen objects may live on in other forms, or come from one, and
    // reads those forms' projects: Request's, else each found from the form.
    // A project's folders that could not be listed are said on Err.
    FamilyGroups(const std::vector<std::string>& files, const ProjectRequest& request, unsigned workers,
                 std::ostream& err);
    ~FamilyGroups();

    // In the order of their first files.
    const std::vector<FormGroup>& Groups() const { return groups_; }

private:
    struct Project;
    std::vector<std::unique_ptr<Project>> projects_;
    std::vector<FormGroup> groups_;
};
