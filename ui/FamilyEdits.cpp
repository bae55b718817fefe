/*
 * Holds the changed forms of a family in memory and keeps them in step with the window's edits. A
 * planned removal goes through Clash first and then Take, which carries its changes over without
 * comparing the lines again. edits_ maps a step number to plain pointers to forms that forms_
 * owns, so a form may leave forms_ only when no step names it any more. Undo and Redo follow those
 * pointers.
 */
#include "FamilyEdits.h"

#include "ClassReplacement.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

// Each line a member's removal changed, with the text it had before the
// first change of it (the file's).
std::map<std::size_t, std::string> LinesBefore(const FamilyMember& member)
{
    std::map<std::size_t, std::string> before;
    const LineChanges& changes = *member.removal.changes;
    // emplace ignores a line it already has: one changed from "A" to "B" and then to "" stays
    // recorded as "A".
    for (std::size_t k = 0; k < changes.size(); ++k)
        before.emplace(changes.Line(k), std::string(changes.Before(k)));
    return before;
}

// The member's change, as line edits of the held form.
std::vector<LineEdit> EditsOf(const FamilyMember& member)
{
    std::vector<LineEdit> edits;
    // Only the line numbers are used here; the new text comes from the member's form, which
    // already has the removal applied.
    for (const auto& [line, before] : LinesBefore(member))
        edits.push_back({line, {std::string(member.form->Lines()[line])}});
    return edits;
}

} // namespace

void FamilyEdits::Clear()
{
    edits_.clear();
    forms_.clear();
}

void FamilyEdits::DropUndone(std::size_t stepsInEffect)
{
    // With 2 steps in effect, step 2 stays and steps 3 and up go.
    edits_.erase(edits_.upper_bound(stepsInEffect), edits_.end());
    std::set<const FormDocument*> inUse;
    for (const auto& [step, forms] : edits_)
        inUse.insert(forms.begin(), forms.end());
    forms_.erase(std::remove_if(forms_.begin(), forms_.end(), [&](const auto& form) { return !inUse.count(form.get()); }),
                 forms_.end());
}

FormDocument* FamilyEdits::Held(const std::string& fileName) const
{
    for (const auto& form : forms_) {
        // An entry is null while Save has lent its form out.
        if (form && (form->FileName() == fileName || form->IsOwnFile(fileName)))
            return form.get();
    }
    return nullptr;
}

std::string FamilyEdits::Clash(const std::vector<FamilyMember>& members) const
{
    for (const FamilyMember& member : members) {
        const FormDocument* held = Held(member.form->FileName());
        if (!held || member.removal.changes->empty())
            continue;
        // Line numbers mean the same line in both forms only while the counts agree; this also
        // keeps the indexing below in range.
        if (held->Lines().size() != member.form->Lines().size())
            return member.form->FileName();
        for (const auto& [line, before] : LinesBefore(member)) {
            // A held line that differs from the fresh form's earlier text was changed by an
            // unsaved edit, which carrying over would overwrite.
            if (held->Lines()[line] != before)
                return member.form->FileName();
        }
    }
    return std::string();
}

void FamilyEdits::Take(std::size_t step, std::vector<FamilyMember>& members)
{
    std::vector<FormDocument*>& changed = edits_[step];
    for (FamilyMember& member : members) {
        if (member.removal.changes->empty())
            continue;
        if (FormDocument* held = Held(member.form->FileName())) {
            held->ReplaceText(TextWithEdits(held->Lines(), EditsOf(member)));
            changed.push_back(held);
        } else {
            // The pointer is noted before the move leaves member.form null; the form itself stays
            // at the same address.
            changed.push_back(member.form.get());
            forms_.push_back(std::move(member.form));
        }
    }
    // edits_[step] made an entry above; without a changed form it is removed, and Step then does
    // nothing for this number.
    if (changed.empty())
        edits_.erase(step);
}

void FamilyEdits::Undo(std::size_t step)
{
    Step(step, false);
}

void FamilyEdits::Redo(std::size_t step)
{
    Step(step, true);
}

void FamilyEdits::Step(std::size_t step, bool forward)
{
    const auto edit = edits_.find(step);
    if (edit == edits_.end())
        return;
    // Each form moves by its own latest step, whatever its number, so edits must be undone from
    // the last one down and redone in order.
    for (FormDocument* form : edit->second) {
        if (forward && form->CanRedo())
            form->Redo();
        else if (!forward && form->CanUndo())
            form->Undo();
    }
}

std::vector<const FormDocument*> FamilyEdits::Modified() const
{
    std::vector<const FormDocument*> modified;
    for (const auto& form : forms_) {
        if (form && form->IsModified())
            modified.push_back(form.get());
    }
    return modified;
}

void FamilyEdits::ForEachForm(const std::function<void(FormDocument&)>& call)
{
    for (const auto& form : forms_) {
        if (form)
            call(*form);
    }
}

void FamilyEdits::Save(const std::function<bool()>& saveLast, SaveNotes* notes)
{
    // SaveFormFamily takes the members it saves; they are lent to it and
    // taken back however it ends. Meanwhile (the window hears of the form's
    // save) a form lent is not held.
    std::vector<FamilyMember> members;
    std::vector<std::unique_ptr<FormDocument>*> lentFrom;
    for (auto& form : forms_) {
        if (!form->IsModified())
            continue;
        members.emplace_back();
        members.back().form = std::move(form);
        // This is the address of a slot in forms_, so forms_ must not grow or shrink until the
        // forms are back.
        lentFrom.push_back(&form);
    }
    struct GiveBack {
        std::vector<FamilyMember>& members;
        std::vector<std::unique_ptr<FormDocument>*>& lentFrom;
        ~GiveBack()
        {
            for (std::size_t i = 0; i < members.size(); ++i)
                *lentFrom[i] = std::move(members[i].form);
        }
    } giveBack{members, lentFrom};
    SaveFormFamily(members, saveLast, notes);
}
