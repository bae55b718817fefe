// The other forms of a family that the window's removals changed: each
// form loaded once and held, unsaved, with one step of its own for every
// edit of the window's form that reached it, so that undo and redo take
// the family along and Save writes it with the form.
//
// A later removal is planned from the files on disk (PlanFamilyRemoval
// loads them afresh); where a form is held already, its fresh change is
// carried over onto the held form, line by line, as long as the two touch
// different lines. Blanking and changing lines keeps every line's number,
// so a line of the fresh form is the same line of the held one.
#pragma once

#include "FormFamily.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FamilyEdits {
public:
    // Lets every form go (another form was opened).
    void Clear();
    // Forgets the edits after StepsInEffect, which a new edit replaces; a
    // form that no edit in effect changed is let go.
    void DropUndone(std::size_t stepsInEffect);

    // The first of Members whose change meets the unsaved change of a held
    // form on a line, or that no longer has the held form's lines; empty
    // when none does.
    std::string Clash(const std::vector<FamilyMember>& members) const;
    // The changes of Members become the window's edit number Step: each
    // member is held from now on, or its change carried over onto the form
    // held already. Members without a change are left out.
    void Take(std::size_t step, std::vector<FamilyMember>& members);

    // The window's edit number Step is taken back, or made again.
    void Undo(std::size_t step);
    void Redo(std::size_t step);

    // The held forms whose text differs from their file.
    std::vector<const FormDocument*> Modified() const;
    bool AnyModified() const { return !Modified().empty(); }
    // Sets up each held form before a save (line breaks, backups).
    void ForEachForm(const std::function<void(FormDocument&)>& call);
    // Saves the modified forms, then SaveLast (the window's form): all or
    // none, as SaveFormFamily does. Throws FamilySaveError.
    void Save(const std::function<bool()>& saveLast, SaveNotes* notes);

private:
    // Each form edit number Step changed takes its step back, or again.
    void Step(std::size_t step, bool forward);
    // The held form of File (by its name or another), or none.
    FormDocument* Held(const std::string& fileName) const;

    std::vector<std::unique_ptr<FormDocument>> forms_;
    // The forms each edit changed, by the number of edits in effect after it.
    std::map<std::size_t, std::vector<FormDocument*>> edits_;
};
