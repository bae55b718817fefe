/*
 * Clears a group of related forms as one unit of work. A group without a project is one form and
 * goes to the job for single forms. Otherwise every form is opened, one removal is planned across
 * them all, the forms are changed, and only then, in Clear mode, are they saved; a failure at any
 * step fails the group. What the forms have to say is held back until the outcome is known, so a
 * failed group does not tell of changes that were not kept.
 */
#include "FamilyJob.h"

#include "CliMessages.h"
#include "FamilyMessages.h"
#include "FormMessages.h"
#include "QuotedPath.h"
#include "SaveChoices.h"
#include "UnifiedDiff.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// Good for one Run: the report is moved out at the end. The files, group and request are held by
// reference and must outlive the job.
class GroupJob {
public:
    GroupJob(const std::vector<std::string>& files, const FormGroup& group, const ProjectRequest& request)
        : files_(files), group_(group), request_(request)
    {
        // Sized before any work, so that a job that stops early still returns one report for each
        // form.
        report_.files.resize(group.files.size());
    }

    GroupReport Run()
    {
        std::vector<ChosenForm> chosen;
        for (std::size_t file : group_.files) {
            clears_.push_back(std::make_unique<FormClear>(files_[file], request_));
            FormClear& clear = *clears_.back();
            opened_.push_back(clear.Open());
            if (!opened_.back()) {
                // Open is false for a form that failed and also for one that merely needs no
                // further work. Only the first ends the group; the other keeps its place in
                // clears_, marked false in opened_.
                if (clear.Report().outcome == FileReport::Outcome::Failed)
                    return Failed(std::string());
                continue;
            }
            // Units are planned for forms with chosen objects, while every form is still
            // unchanged.
            if (!clear.Chosen().empty() && !request_.formOnly && !clear.PlanUnit())
                return Failed(std::string());
            // A form with nothing chosen goes into the plan too, since the removal in another form
            // may take blocks out of it.
            chosen.push_back({&clear.Form(), clear.Chosen()});
        }
        // The project is there: RunGroupJob sends a group without one elsewhere.
        plan_ = PlanGroupRemoval(chosen, request_.removal, *group_.project, group_.inlineUses);
        if (!plan_.status.ok()) {
            std::string why = "tessel-cli: " + FamilyFailureText(plan_.status);
            if (plan_.status.failure == FamilyFailure::SameClassTwice)
                why += " (name the project with --project DIR)";
            return Failed(why + ".\n");
        }
        if (!ChangeChosen() || !TellMembers())
            return Failed(std::string());
        std::string why;
        if (request_.mode == ProjectMode::Clear && !Save(why))
            return Failed(why);
        return Done();
    }

private:
    // Each chosen form loses its objects and the family's blocks.
    bool ChangeChosen()
    {
        // The plan holds opened forms only, so it needs its own index. With opened_ true, false,
        // true, the third form takes plan_.chosen[1].
        std::size_t c = 0;
        for (std::size_t k = 0; k < clears_.size(); ++k) {
            if (!opened_[k])
                continue;
            const ChosenPlan& plan = plan_.chosen[c++];
            FormClear& clear = *clears_[k];
            if (plan.headers.empty())
                continue;
            if (!clear.Remove(plan.headers, plan.options) || !clear.Tell(&plan))
                return false;
        }
        return true;
    }

    // The forms outside the paths: made ready to save as the others, and
    // told as the clear of one form tells them.
    bool TellMembers()
    {
        // Comes first because the format check and the line breaks of the diff depend on how the
        // form will be saved.
        ApplySaveChoices(plan_.members, request_.save, request_.binaryAsText);
        for (FamilyMember& member : plan_.members) {
            FormDocument& form = *member.form;
            const std::string shown = QuotedPath(form.FileName());
            if (request_.mode != ProjectMode::Clear) {
                // In Clear mode the save itself meets a format failure. A preview makes no save,
                // so it asks here and fails where the clear would.
                const TextFormStatus format = form.CheckSaveFormat();
                if (!format.ok()) {
                    memberFailure_ = "tessel-cli: " + BinarySaveFailureMessage(shown, format) + "\n";
                    return false;
                }
            }
            if (request_.mode == ProjectMode::Diff) {
                const LineBreakMode breaks = form.SaveFormat() == FormFormat::Text ? form.LineBreaks() : LineBreakMode::CrLf;
                membersOut_ += UnifiedDiff(shown, form.Lines(), LinesBefore(*member.removal.changes), breaks);
            }
            for (const FamilyBlock& block : member.blocks) {
                if (request_.mode != ProjectMode::Diff) {
                    const Outline::Entry entry = form.Outline().EntryAtLine(block.header + 1);
                    AppendObjectListing(membersOut_, shown, block.header + 1, form.Outline().Name(entry),
                                        form.Outline().Class(entry));
                }
                membersErr_ += shown + ":" + std::to_string(block.header + 1) + ": note: " + FamilyNoteText(block, block.from)
                               + "\n";
            }
            for (const RemovalWarning& warning : member.removal.warnings)
                membersErr_ += shown + ":" + std::to_string(warning.line + 1) + ": warning: " + RemovalWarningText(warning)
                               + "\n";
            if (!member.removal.changes->empty())
                membersErr_ += LineBreakChangeLine(form, shown, request_.mode == ProjectMode::Clear);
        }
        return true;
    }

    // The forms outside the paths first, then those of the paths; when one
    // save fails, every save made is taken back.
    bool Save(std::string& why)
    {
        // Filled by each save of the group's own forms, so that a later failure among them can
        // undo the earlier ones.
        std::vector<SaveTakeBack> takeBacks;
        const auto saveChosen = [&]() {
            for (const auto& clear : clears_) {
                if (clear->Changes() && !clear->SaveTakingBack(takeBacks)) {
                    TakeBack(takeBacks);
                    return false;
                }
            }
            return true;
        };
        try {
            SaveNotes notes;
            SaveFormFamily(plan_.members, saveChosen, &notes);
            for (const FamilyMember& member : plan_.members)
                membersErr_ += SaveNoteLines(member.form->FileName(), notes);
        } catch (const FamilySaveError& e) {
            why = "tessel-cli: " + std::string(e.what()) + "\n";
            return false;
        }
        return true;
    }

    // Takes back the saves of the group's own forms, the last first.
    void TakeBack(const std::vector<SaveTakeBack>& takeBacks)
    {
        // The test comes before the decrement: three saves are taken back as 2, 1, 0, and an empty
        // list ends at once without wrapping below zero.
        for (std::size_t i = takeBacks.size(); i-- > 0;) {
            // A save that can not be taken back does not stop the others; the flag makes Failed
            // warn of it.
            if (takeBacks[i].TakeBack() != 0)
                keptAfterFailure_ = true;
        }
    }

    GroupReport Done()
    {
        for (std::size_t k = 0; k < clears_.size(); ++k) {
            // The text moves into the group's report and is cleared here, so that it is not there
            // twice. Every form has its entry in clears_ by now, so k fits both lists.
            FileReport& file = clears_[k]->Report();
            report_.out += file.out;
            report_.err += file.err;
            file.out.clear();
            file.err.clear();
            report_.files[k] = std::move(file);
        }
        report_.out += membersOut_;
        report_.err += membersErr_;
        // Members whose removal changed no line are not counted.
        report_.otherForms = static_cast<std::size_t>(std::count_if(plan_.members.begin(), plan_.members.end(),
            [](const FamilyMember& member) { return !member.removal.changes->empty(); }));
        return std::move(report_);
    }

    // Nothing of the group changes: each form that was to change failed;
    // Why follows what the forms have said.
    GroupReport Failed(const std::string& why)
    {
        // Counts forms with chosen objects that did not fail themselves. They get a line of their
        // own below only when no other reason is given for the family.
        std::size_t others = 0;
        for (std::size_t k = 0; k < clears_.size(); ++k) {
            FileReport& file = clears_[k]->Report();
            // Only failed forms keep their messages; those of the others speak of a removal that
            // did not last.
            const bool failed = file.outcome == FileReport::Outcome::Failed;
            if (failed)
                report_.err += file.err;
            else
                others += clears_[k]->Chosen().empty() ? 0 : 1;
            // A form with nothing chosen fails too if the family's removal had changed it.
            if (failed || !clears_[k]->Chosen().empty() || clears_[k]->Changes())
                report_.files[k].outcome = FileReport::Outcome::Failed;
        }
        report_.err += memberFailure_;
        report_.err += why;
        // A form that failed on its own has said why; the family stays with it.
        if (why.empty() && memberFailure_.empty() && others > 0)
            report_.err += "tessel-cli: the forms of its family were left as they were too.\n";
        if (keptAfterFailure_)
            report_.err += "tessel-cli: warning: a form of the paths was saved and could not be put back; its previous "
                           "version is its backup.\n";
        report_.out.clear();
        return std::move(report_);
    }

    const std::vector<std::string>& files_;
    const FormGroup& group_;
    const ProjectRequest& request_;
    // Held by pointer, so that each FormClear stays where it is as the list grows while the
    // planner's input points to its form.
    std::vector<std::unique_ptr<FormClear>> clears_;
    std::vector<bool> opened_;
    GroupPlan plan_;
    // Joined to the report only in Done, so a failed group drops them.
    std::string membersOut_;
    std::string membersErr_;
    std::string memberFailure_;  // why a form outside the paths can not be changed
    bool keptAfterFailure_ = false;
    GroupReport report_;
};

GroupReport Alone(const std::string& fileName, const ProjectRequest& request)
{
    GroupReport report;
    FileReport file = RunFormJob(fileName, request);
    report.out = std::move(file.out);
    report.err = std::move(file.err);
    // A moved-from string may hold anything, so clearing is what makes sure the file's report
    // carries no text.
    file.out.clear();
    file.err.clear();
    report.files.push_back(std::move(file));
    return report;
}

} // namespace

GroupReport RunGroupJob(const std::vector<std::string>& files, const FormGroup& group, const ProjectRequest& request)
{
    // The group must hold at least one file; its first is the one read here.
    if (!group.project)
        return Alone(files[group.files[0]], request);
    try {
        return GroupJob(files, group, request).Run();
    } catch (const std::bad_alloc&) {
        // The job and its report are gone once the exception arrives, so a new report is built
        // with each form marked failed.
        GroupReport report;
        report.files.resize(group.files.size());
        for (FileReport& file : report.files)
            file.outcome = FileReport::Outcome::Failed;
        report.err = "tessel-cli: " + QuotedPath(files[group.files[0]])
                     + " and the forms of its family: out of memory; no file was changed.\n";
        return report;
    }
}
