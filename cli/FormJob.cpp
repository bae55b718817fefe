#include "FormJob.h"

#include "CliMessages.h"
#include "FileDiskTools.h"
#include "FormDocument.h"
#include "FormLines.h"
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

struct Match {
    std::size_t header;     // index of the header line
    std::string_view name;  // held by the form's outline
    std::string_view type;
};

std::vector<Match> FindMatches(const FormDocument& form, const ObjectSelector& selector)
{
    std::vector<Match> matches;
    const MemoryOutline& outline = form.Outline();
    for (std::size_t e = 0; e < outline.size(); ++e) {
        const auto entry = static_cast<Outline::Entry>(e);
        if (selector.Matches(outline.Name(entry), outline.Class(entry)))
            matches.push_back({outline.HeaderLine(entry) - 1, outline.Name(entry), outline.Class(entry)});
    }
    return matches;  // in file order, as the outline numbers its entries
}

class Job {
public:
    Job(const std::string& fileName, const ProjectRequest& request)
        : fileName_(fileName), shownName_(QuotedPath(fileName)), request_(request)
    {
    }

    FileReport Run()
    {
        // Held from before the read until the save is done, so that no other
        // save of the file slips in between.
        std::optional<SaveLock> lock;
        if (request_.mode == ProjectMode::Clear) {
            try {
                lock.emplace(fileName_);
            } catch (const FileError& e) {
                Fail(SaveFailedLine(fileName_, e));
                return std::move(report_);
            }
        }
        if (!Load())
            return std::move(report_);
        const std::vector<Match> matches = FindMatches(form_, request_.selector);
        if (request_.mode == ProjectMode::Find)
            ListMatches(matches);
        else if (!matches.empty())
            ClearMatches(matches);
        return std::move(report_);
    }

private:
    void Fail(std::string message)
    {
        report_ = FileReport();
        report_.outcome = FileReport::Outcome::Failed;
        report_.err = std::move(message);
    }

    bool Load()
    {
        const LoadStatus status = form_.Load(fileName_);
        if (status.ok() && form_.Outline().size() != 0)
            return true;
        // A blank file is there and holds no object: nothing to say.
        const bool blank = status.failure == LoadFailure::MissingOrBlank && StampOf(fileName_);
        if (status.ok())
            Fail(NoFormLine(fileName_));
        else if (!blank)
            Fail(LoadFailureLine(fileName_, status));
        return false;
    }

    void ListMatches(const std::vector<Match>& matches)
    {
        for (const Match& match : matches)
            AppendObjectListing(report_.out, fileName_, match.header + 1, match.name, match.type);
        report_.objects = matches.size();
    }

    void ClearMatches(const std::vector<Match>& matches)
    {
        ApplySaveChoices(form_, request_.save);
        std::vector<std::size_t> headers;
        for (const Match& match : matches)
            headers.push_back(match.header);
        if (!request_.formOnly && !PlanUnit(headers))
            return;
        const RemovalResult removal = form_.Remove(headers, request_.removal);
        if (!removal.cleared.ok()) {
            Fail(shownName_ + ":" + std::to_string(removal.refusedHeader + 1) + ": error: "
                 + ClearFailureMessage(removal.cleared) + "\n");
            return;
        }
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
                return;
            }
        }
        // The report is made before the save, so that nothing after a save
        // can fail and call the file unchanged.
        report_.outcome = FileReport::Outcome::Changed;
        if (request_.mode == ProjectMode::Diff)
            report_.out = UnifiedDiff(shownName_, form_.Lines(), LinesBefore(*removal.changes), breaks);
        else
            ListMatches(matches);
        report_.objects = matches.size();
        for (const RemovalWarning& warning : removal.warnings) {
            report_.err.append(shownName_).append(":").append(std::to_string(warning.line + 1));
            report_.err.append(": warning: ").append(RemovalWarningText(warning)).append("\n");
        }
        if (breaksChange)
            report_.err.append(shownName_)
                .append(request_.mode == ProjectMode::Clear ? ": warning: saving changed its line breaks to "
                                                            : ": warning: saving would also change its line breaks to ")
                .append(LineBreakWords(breaks))
                .append("\n");
        if (!request_.formOnly)
            ReportUnit();
        if (request_.mode == ProjectMode::Clear)
            Save();
    }

    // Reads the unit beside the form and plans its change; false when the
    // unit is there and can not be read.
    bool PlanUnit(const std::vector<std::size_t>& headers)
    {
        std::string problem;
        if (!unit_.Open(fileName_, request_.mode == ProjectMode::Clear, problem)) {
            Fail(std::move(problem));
            return false;
        }
        if (unit_.Found())
            unit_.Plan(ReadFormObjectFacts(form_.Lines(), form_.Outline(), headers));
        return true;
    }

    void ReportUnit()
    {
        if (request_.mode == ProjectMode::DryRun)
            report_.out += unit_.RemovedFields();
        else if (request_.mode == ProjectMode::Diff && unit_.Found())
            report_.out += unit_.Diff();
        report_.unitChanged = unit_.Found() && unit_.Changes();
        report_.err += unit_.Warnings();
        const std::string formClass = form_.Outline().size() > 0 ? std::string(form_.Outline().Class(0)) : std::string();
        report_.err += unit_.Note(fileName_, formClass, request_.mode == ProjectMode::Clear);
    }

    void Save()
    {
        if (report_.unitChanged) {
            std::string lines;
            if (unit_.SaveWith(form_, lines))
                report_.err += lines;
            else
                Fail(std::move(lines));
            return;
        }
        try {
            SaveNotes notes;
            form_.Save(fileName_, &notes);
            report_.err += SaveNoteLines(fileName_, notes);
        } catch (const BinarySaveError& e) {
            Fail(std::string("tessel-cli: ") + e.what() + "\n");
        } catch (const FileError& e) {
            Fail(SaveFailedLine(fileName_, e));
        }
    }

    const std::string& fileName_;
    const std::string shownName_;  // as messages print it
    const ProjectRequest& request_;
    FormDocument form_;
    FormUnit unit_;
    FileReport report_;
};

} // namespace

FileReport RunFormJob(const std::string& fileName, const ProjectRequest& request)
{
    try {
        return Job(fileName, request).Run();
    } catch (const std::bad_alloc&) {
        FileReport report;
        report.outcome = FileReport::Outcome::Failed;
        report.err = "tessel-cli: " + QuotedPath(fileName) + ": out of memory; the file was not changed.\n";
        return report;
    }
}
