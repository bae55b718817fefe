// A project command's work on one form file: finding its matching objects,
// and clearing them, for real or as a preview. Jobs on different files may
// run at once; what a job has to say is collected in its report, for the
// caller to write out in the files' order.
#pragma once

#include "FormDocument.h"
#include "FormFamily.h"
#include "FormUnit.h"
#include "ProjectRequest.h"
#include "SafeSave.h"
#include "SaveTakeBack.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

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

// A clear of one form, a step at a time, so that the forms of a family can
// be cleared together: each step that fails says why in the report and
// leaves the file as it was.
class FormClear {
public:
    FormClear(const std::string& fileName, const ProjectRequest& request);

    // Locks the form (when saving), reads it and finds its matching objects.
    // False when it can not be read; a blank file is no failure.
    bool Open();
    const FormDocument& Form() const { return form_; }
    // The header indices of the matching objects, in file order.
    const std::vector<std::size_t>& Chosen() const { return chosen_; }
    // Lists the chosen objects (find).
    void ListChosen();
    // Reads the unit beside the form and plans its change for the chosen
    // objects; false when the unit is there and can not be read.
    bool PlanUnit();
    // Removes the objects of Headers (the chosen ones and those the family
    // adds); false when the removal is refused.
    bool Remove(const std::vector<std::size_t>& headers, const RemovalOptions& options);
    // Fills the report with what the removal did: the objects removed (or
    // the diff), and on standard error the family's notes and warnings
    // (Family, when the form is one of a family's), the removal's warnings
    // and the unit's. False when the form can not be saved as it is to be.
    bool Tell(const ChosenPlan* family);
    // Saves the form (with its unit); false when that failed.
    bool Save();
    // The same, when the form is saved with others: what undoes the save is
    // added to TakeBacks.
    bool SaveTakingBack(std::vector<SaveTakeBack>& takeBacks);
    // The form changes (a preview: would change).
    bool Changes() const { return !removal_.changes->empty(); }
    FileReport& Report() { return report_; }

private:
    void Fail(std::string message);
    void List(const std::vector<std::size_t>& headers);
    void Warn(std::size_t line, const std::string& text);
    void TellUnit();

    const std::string& fileName_;
    const std::string shownName_;  // as messages print it
    const ProjectRequest& request_;
    std::optional<SaveLock> lock_;
    FormDocument form_;
    FormUnit unit_;
    std::vector<std::size_t> chosen_;
    std::vector<std::size_t> removed_;
    bool unitPlanned_ = false;
    RemovalResult removal_;
    FileReport report_;
};
