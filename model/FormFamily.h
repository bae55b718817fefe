// A removal that reaches a form's family. An object a form declares lives on
// in every form that descends from it, and in every form that embeds it as a
// frame: where one of those changes the object, its text repeats it as an
// "inherited" block (inside an "inline" block for a frame), which must go
// with the object, or that form no longer loads. An object a form only
// inherits is the other way round: clearing its block takes away this
// form's changes to it, not the object, which is said.
//
// PlanFamilyRemoval is asked before the changed form is edited, and gives
// every other form the removal changes, each loaded and edited (not saved),
// with what to tell about them; SaveFormFamily then saves them all or none.
#pragma once

#include "FormDocument.h"
#include "Removal.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FormProject;

enum class FamilyFailure {
    None,
    SameClassTwice,  // two forms of the project declare ClassName: FileName and OtherFileName
    Unreadable,      // the family's form FileName could not be read (Load says why)
    Refused,         // its block on Line could not be removed (Clear says why)
};

struct FamilyStatus {
    FamilyFailure failure = FamilyFailure::None;
    std::string className;
    std::string fileName;
    std::string otherFileName;
    LoadStatus load;
    ClearResult clear;
    std::size_t line = 0;  // 1-based, for Refused
    bool ok() const { return failure == FamilyFailure::None; }
};

// A block of another form removed with an object of the changed form.
struct FamilyBlock {
    std::size_t header = 0;  // index into the form's lines, before the removal
    std::string name;        // the object's name
};

// Another form of the family, loaded, with the removal made (unsaved).
struct FamilyMember {
    std::unique_ptr<FormDocument> form;
    std::vector<FamilyBlock> blocks;  // the repeated blocks removed, in line order
    RemovalResult removal;            // its changes and warnings (references among them)
};

// An object of the changed form whose block only repeats an object of
// another form: clearing it removes this form's changes to it alone.
struct InheritedClear {
    std::size_t header = 0;  // index into the changed form's lines
    std::string name;
    std::string fromClass;   // the class (form or frame) it comes from
    std::string fromFile;    // that class's form, empty when the project has none
};

struct FamilyPlan {
    FamilyStatus status;
    bool projectRead = false;  // false: no removed object could reach another form
    std::string projectFolder;
    std::size_t projectForms = 0;
    std::vector<std::string> projectProblems;  // folders that could not be listed
    std::vector<FamilyMember> members;         // in the project's path order
    std::vector<InheritedClear> inheritedClears;
    // For the changed form's own removal: the options given, with the
    // child-order markers it makes untrue put right; and the markers whose
    // truth can not be told.
    RemovalOptions ownOptions;
    std::vector<RemovalWarning> ownWarnings;
};

// Plans removing the objects whose headers have these indices from Form
// (loaded, not yet edited). ProjectFolder empty: FindProjectFolder of the
// form. Reads the project only when a removed object may live on elsewhere.
FamilyPlan PlanFamilyRemoval(const FormDocument& form, const std::vector<std::size_t>& headers,
                             const RemovalOptions& options, const std::string& projectFolder = {});
// The same in a project read before (the window keeps one while it works).
FamilyPlan PlanFamilyRemoval(const FormDocument& form, const std::vector<std::size_t>& headers,
                             const RemovalOptions& options, const FormProject& project);

// A save of the family failed in FileName, and every file is as it was
// (unless Line says otherwise). What() is the line every front end shows.
class FamilySaveError : public FileError {
public:
    FamilySaveError(std::string fileName, const std::string& line) : FileError(line), fileName_(std::move(fileName)) {}
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
};

// Saves every member over its own file (each with its backup, and only
// while it is still as it was read), then runs SaveLast, which saves the
// changed form (with its unit) and returns false when that failed. When a
// save fails, or SaveLast does, the members' saves made are taken back and
// FamilySaveError is thrown (for SaveLast, with an empty line: it has said
// why itself).
void SaveFormFamily(std::vector<FamilyMember>& members, const std::function<bool()>& saveLast, SaveNotes* notes);
