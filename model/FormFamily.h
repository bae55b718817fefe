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
#include "FormProject.h"
#include "Removal.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class FamilyFailure {
    None,
    SameClassTwice,  // two forms of the project declare ClassName: FileName and OtherFileName
    Unreadable,      // the family's form FileName could not be read (Load says why)
    Refused,         // its block on Line could not be removed (Clear says why)
    FolderUnread,    // the project's folder FileName could not be listed (SystemError): a form of the family may be there
    FormUnread,      // the project's form FileName could not be read (Load says why): it may be one of the family
};

struct FamilyStatus {
    FamilyFailure failure = FamilyFailure::None;
    std::string className;
    std::string fileName;
    std::string otherFileName;
    LoadStatus load;
    ClearResult clear;
    std::size_t line = 0;  // 1-based, for Refused
    int systemError = 0;   // for FolderUnread
    bool ok() const { return failure == FamilyFailure::None; }
};

// A block of another form removed with an object of the changed form.
struct FamilyBlock {
    std::size_t header = 0;  // index into the form's lines, before the removal
    std::string name;        // the object's name
    std::string from;        // the file of the form it was removed from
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
    ProjectLocation projectLocation;  // where the family was looked for, and why there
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

// A removal over many forms at once (a clear over a project's paths): each
// form whose objects were chosen, loaded and not yet edited, with the
// indices of the chosen objects' headers. A chosen form may repeat an object
// another one removes: its block goes once, as a block of the family.
struct ChosenForm {
    const FormDocument* form = nullptr;
    std::vector<std::size_t> headers;
};

// What the removal does to one chosen form.
struct ChosenPlan {
    std::vector<std::size_t> headers;             // every block to remove, in line order, each once
    RemovalOptions options;                       // the options given, with what the family adds
    std::vector<FamilyBlock> blocks;              // those that repeat another form's removed object
    std::vector<InheritedClear> inheritedClears;  // chosen blocks that only repeat an object
    std::vector<RemovalWarning> warnings;         // child-order markers whose truth can not be told
};

struct GroupPlan {
    FamilyStatus status;
    std::vector<ChosenPlan> chosen;      // as the chosen forms were given
    std::vector<FamilyMember> members;   // the other forms changed, in the project's path order
};

// Where the project's forms embed a frame: an inline block, by the path of
// names down to it, of a frame class.
struct InlineUse {
    std::size_t form = 0;
    std::vector<std::string> path;
    std::string className;  // lower case
};

// Which forms of a project a removal from one of them may change: they are
// worked on together. The project's inline blocks are read when a frame is
// first met, and can then be handed to the plans.
class FamilyReach {
public:
    explicit FamilyReach(const FormProject& project) : project_(project) {}
    // With the project's inline blocks read before.
    FamilyReach(const FormProject& project, const std::vector<InlineUse>& inlineUses)
        : project_(project), inlineUses_(inlineUses)
    {
    }
    // The forms that descend from ClassName, or embed it (or a descendant)
    // as a frame, in any number of steps; sorted.
    std::vector<std::size_t> From(const std::string& className);
    // Every inline block of the project.
    const std::vector<InlineUse>& InlineUses();
    bool InlineUsesRead() const { return inlineUses_.has_value(); }

private:
    const FormProject& project_;
    std::optional<std::vector<InlineUse>> inlineUses_;
};

// Whether every folder of the project could be listed and every form in
// it read: else a form that repeats an object of the family may be hidden
// (FolderUnread, FormUnread).
FamilyStatus ProjectReadInFull(const FormProject& project);

// Plans removing the chosen objects of every chosen form, and the blocks of
// the project's other forms that repeat them. InlineUses, when given, are
// the project's (else they are read when a frame is met). Refused when a
// folder of the project could not be listed: a form there may repeat them.
GroupPlan PlanGroupRemoval(const std::vector<ChosenForm>& chosen, const RemovalOptions& options,
                           const FormProject& project, const std::vector<InlineUse>* inlineUses = nullptr);

// A save of the family failed in FileName, and every file is as it was
// (unless Line says otherwise). What() is the line every front end shows.
class FamilySaveError : public FilesSaveError {
public:
    using FilesSaveError::FilesSaveError;
};

// Saves every member over its own file (each with its backup, and only
// while it is still as it was read), then runs SaveLast, which saves the
// changed form (with its unit) and returns false when that failed. When a
// save fails, or SaveLast does, the members' saves made are taken back and
// FamilySaveError is thrown (for SaveLast, with an empty line: it has said
// why itself).
void SaveFormFamily(std::vector<FamilyMember>& members, const std::function<bool()>& saveLast, SaveNotes* notes);
