/*
 * Runs the find, preview or clear of chosen objects in one form and collects the result in a
 * single FileReport. Open loads the form and picks the objects, PlanUnit prepares the matching
 * unit edit, Remove changes the lines in memory, Tell writes the report, and Save touches the
 * disk. The steps share the loaded form, the unit and the report, so they must run in that order.
 * Each failing step replaces the report by way of Fail, and the caller stops and returns it.
 */
#include "FormJob.h"

#include "CliMessages.h"
#include "FamilyMessages.h"
#include "FileDiskTools.h"
#include "FormDocument.h"
#include "FormJobLoad.h"
#include "FormLines.h"
#include "FormProject.h"
#include "FormMessages.h"
#include "FormUnit.h"
#include "QuotedPath.h"
#include "SafeSave.h"
#include "SaveChoices.h"
#include "StrTools.h"
#include "UnifiedDiff.h"

#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The headers of the objects that match, in file order, as the outline
// numbers its entries.
std::vector<std::size_t> FindMatches(const FormDocument& form, const ObjectSelector& selector)
{
    std::vector<std::size_t> headers;
    const MemoryOutline& outline = form.Outline();
    for (std::size_t e = 0; e < outline.size(); ++e) {
        const auto entry = static_cast<Outline::Entry>(e);
        if (selector.Matches(outline.Name(entry), outline.Class(entry)))
            headers.push_back(outline.HeaderLine(entry) - 1);
    }
    return headers;
}

} // namespace

FormClear::FormClear(const std::string& fileName, const ProjectRequest& request)
    : fileName_(fileName), shownName_(QuotedPath(fileName)), request_(request)
{
}

// Starts from a fresh report, so listings, warnings and counts gathered earlier are dropped and an
// Outcome::Changed set by Tell cannot survive a failed save.
void FormClear::Fail(std::string message)
{
    report_ = FileReport();
    report_.outcome = FileReport::Outcome::Failed;
    report_.err = std::move(message);
}

bool FormClear::Open()
{
    std::string problem;
    if (!LockAndLoadForJob(fileName_, request_.mode == ProjectMode::Clear, lock_, form_, problem)) {
        // A load can also stop with no problem text; the report is then left as it stands and the
        // caller still gets false.
        if (!problem.empty())
            Fail(std::move(problem));
        return false;
    }
    chosen_ = FindMatches(form_, request_.selector);
    return true;
}

void FormClear::ListChosen()
{
    List(chosen_);
    report_.objects = chosen_.size();
}

void FormClear::List(const std::vector<std::size_t>& headers)
{
    // The outline is the one read before the removal.
    const MemoryOutline& outline = form_.Outline();
    // The entries run parallel to the headers, so index k below names the same object in both.
    const std::vector<Outline::Entry> entries = outline.EntriesAtHeaders(headers);
    for (std::size_t k = 0; k < headers.size(); ++k)
        AppendObjectListing(report_.out, shownName_, headers[k] + 1, outline.Name(entries[k]), outline.Class(entries[k]));
}

bool FormClear::PlanUnit()
{
    std::string problem;
    if (!unit_.Open(fileName_, request_.mode == ProjectMode::Clear, problem)) {
        Fail(std::move(problem));
        return false;
    }
    // The facts are read from the form while the chosen objects are still in its lines, so this
    // has to come before Remove.
    if (unit_.Found() && !unit_.Plan(ReadFormObjectFacts(form_.Lines(), form_.Outline(), chosen_), problem)) {
        Fail(std::move(problem));
        return false;
    }
    // Set even when no unit was found, so that TellUnit still runs and can add the unit's note.
    unitPlanned_ = true;
    return true;
}

bool FormClear::Remove(const std::vector<std::size_t>& headers, const RemovalOptions& options)
{
    ApplySaveChoices(form_, request_.save);
    // Kept apart from chosen_, because the headers passed in come from the removal plan and Tell
    // lists these.
    removed_ = headers;
    removal_ = form_.Remove(headers, options);
    if (removal_.cleared.ok())
        return true;
    Fail(shownName_ + ":" + std::to_string(removal_.refusedHeader + 1) + ": error: "
         + ClearFailureMessage(removal_.cleared) + "\n");
    return false;
}

void FormClear::Warn(std::size_t line, const std::string& text)
{
    report_.err.append(shownName_).append(":").append(std::to_string(line + 1));
    report_.err.append(": warning: ").append(text).append("\n");
}

// Needs a successful Remove before it, since the diff dereferences removal_.changes. Returns false
// when a preview finds that the form cannot be saved in its format; the report then holds that
// failure alone.
bool FormClear::Tell(const ChosenPlan* family)
{
    // Must come before the save format is read below, or the line breaks and the format check
    // would be worked out for a binary save.
    if (request_.binaryAsText)
        form_.SetSaveFormat(FormFormat::Text);
    // A binary form saved as binary has no line breaks of its own.
    const bool asText = form_.SaveFormat() == FormFormat::Text;
    const LineBreakMode breaks = asText ? form_.LineBreaks() : LineBreakMode::CrLf;
    const bool breaksChange = asText && !form_.IsBinary() && form_.Lines().BreaksChange(breaks);
    // A preview must fail where the save would (which checks for itself).
    if (request_.mode != ProjectMode::Clear) {
        const TextFormStatus format = form_.CheckSaveFormat();
        if (!format.ok()) {
            Fail("tessel-cli: " + BinarySaveFailureMessage(shownName_, format) + "\n");
            return false;
        }
    }
    // The report is made before the save, so that nothing after a save
    // can fail and call the file unchanged.
    report_.outcome = FileReport::Outcome::Changed;
    if (request_.mode == ProjectMode::Diff)
        report_.out = UnifiedDiff(shownName_, form_.Lines(), LinesBefore(*removal_.changes), breaks);
    else
        List(removed_);
    // Counts the objects the selector matched, even where the list above was made from the plan's
    // headers.
    report_.objects = chosen_.size();
    if (family) {
        for (const FamilyBlock& block : family->blocks)
            report_.err.append(shownName_).append(":").append(std::to_string(block.header + 1))
                .append(": note: ").append(FamilyNoteText(block, block.from)).append("\n");
        for (const InheritedClear& clear : family->inheritedClears)
            Warn(clear.header, InheritedClearText(clear));
    }
    for (const RemovalWarning& warning : removal_.warnings)
        Warn(warning.line, RemovalWarningText(warning));
    if (family) {
        for (const RemovalWarning& warning : family->warnings)
            Warn(warning.line, RemovalWarningText(warning));
    }
    if (breaksChange)
        report_.err.append(shownName_)
            .append(": warning: ")
            .append(LineBreakChangeText(breaks, request_.mode == ProjectMode::Clear))
            .append("\n");
    if (unitPlanned_)
        TellUnit();
    return true;
}

void FormClear::TellUnit()
{
    if (request_.mode == ProjectMode::DryRun)
        report_.out += unit_.RemovedFields();
    else if (request_.mode == ProjectMode::Diff && unit_.Found())
        report_.out += unit_.Diff();
    // Save reads this flag to decide whether the unit is written with the form, so Tell must run
    // before Save.
    report_.unitChanged = unit_.Found() && unit_.Changes();
    report_.err += unit_.Warnings();
    // Entry 0 is the first object in the outline; a form with no objects gives an empty class
    // name.
    const std::string formClass = form_.Outline().size() > 0 ? std::string(form_.Outline().Class(0)) : std::string();
    report_.err += unit_.Note(fileName_, formClass, request_.mode == ProjectMode::Clear);
}

bool FormClear::Save()
{
    if (report_.unitChanged) {
        std::string lines;
        // The form and the unit go through one call here, so the form must not also be saved by
        // the path below. The text in lines is added to the report on success and becomes the
        // failure message otherwise.
        if (unit_.SaveWith(form_, lines)) {
            report_.err += lines;
            return true;
        }
        Fail(std::move(lines));
        return false;
    }
    std::string lines;
    if (!SaveFormForJob(form_, fileName_, lines)) {
        Fail(std::move(lines));
        return false;
    }
    report_.err += lines;
    return true;
}

// The take-backs are handed to the caller after Save succeeds, form first and then unit; on
// failure the list is left as it was.
bool FormClear::SaveTakingBack(std::vector<SaveTakeBack>& takeBacks)
{
    // Made before the save, while the locks are held.
    SaveTakeBack form(fileName_, form_.BackupStyleUsed());
    std::optional<SaveTakeBack> unit;
    if (report_.unitChanged)
        unit.emplace(unit_.FileName(), form_.BackupStyleUsed());
    if (!Save())
        return false;
    takeBacks.push_back(std::move(form));
    if (unit)
        takeBacks.push_back(std::move(*unit));
    return true;
}

namespace {

// Finds, or clears, one form on its own.
FileReport RunAlone(const std::string& fileName, const ProjectRequest& request)
{
    FormClear clear(fileName, request);
    if (!clear.Open())
        return std::move(clear.Report());
    if (request.mode == ProjectMode::Find) {
        clear.ListChosen();
        return std::move(clear.Report());
    }
    const std::vector<std::size_t>& chosen = clear.Chosen();
    // With nothing matched, the report goes back untouched and no unit is opened.
    if (chosen.empty() || (!request.formOnly && !clear.PlanUnit()))
        return std::move(clear.Report());
    // No other form has what it removes; the markers of their siblings in
    // this form are put right all the same.
    static const FormProject noOtherForms;
    const GroupPlan plan = PlanGroupRemoval({{&clear.Form(), chosen}}, request.removal, noOtherForms);
    // The group was given one form, so its plan is the first.
    const ChosenPlan& own = plan.chosen[0];
    if (!clear.Remove(own.headers, own.options) || !clear.Tell(&own))
        return std::move(clear.Report());
    // The result needs no check, because a failed Save has already put its message and outcome in
    // the report returned next.
    if (request.mode == ProjectMode::Clear)
        clear.Save();
    return std::move(clear.Report());
}

} // namespace

FileReport RunFormJob(const std::string& fileName, const ProjectRequest& request)
{
    try {
        return RunAlone(fileName, request);
    } catch (const std::bad_alloc&) {
        // Builds a new report, as the one inside FormClear was destroyed when the exception left
        // RunAlone.
        FileReport report;
        report.outcome = FileReport::Outcome::Failed;
        report.err = "tessel-cli: " + QuotedPath(fileName) + ": out of memory; the file was not changed.\n";
        return report;
    }
}
