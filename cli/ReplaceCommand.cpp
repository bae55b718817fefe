/*
 * Runs the replace command from its arguments to its exit code. The request is parsed and its
 * paths are walked; then, when unknown properties matter, a census of the properties set in the
 * project's forms is taken. FamilyGroups sorts the files into families, each family runs as one
 * job, and the reports are added up in a Tally for the summary. The census and the groups must be
 * complete before the first job starts, as the jobs read both.
 */
#include "ReplaceCommand.h"

#include "CliCommands.h"
#include "FamilyGroups.h"
#include "FolderWalk.h"
#include "QuotedPath.h"
#include "ProjectRun.h"
#include "ReplaceJob.h"
#include "ReplaceRequest.h"

#include <algorithm>
#include <new>
#include <ostream>

namespace {

// The totals of a run, filled from the job reports. Only the files found from the paths go through
// Add; forms outside them are counted apart, though their objects are added to the same object
// total.
struct Tally {
    std::size_t objects = 0;
    std::size_t changedFiles = 0;
    std::size_t files = 0;
    std::size_t units = 0;
    std::size_t unknownProperties = 0;
    std::size_t unverifiedProperties = 0;
    std::size_t otherForms = 0;  // outside the paths, changed with their ancestors
    std::vector<std::string> failed;

    void Add(const std::string& fileName, const ReplaceReport& report)
    {
        ++files;
        objects += report.objects;
        changedFiles += report.outcome == ReplaceReport::Outcome::Changed ? 1 : 0;
        units += report.unitUpdated ? 1 : 0;
        unknownProperties += report.unknownProperties;
        unverifiedProperties += report.unverifiedProperties;
        if (report.outcome == ReplaceReport::Outcome::Failed)
            failed.push_back(fileName);
    }
};

PropertyCensus TakeProjectCensus(const ReplaceRequest& request, const std::vector<std::string>& files)
{
    PropertyCensus census;
    // One slot a file: a job writes to its own slot alone, and the slots are joined in the second
    // function. The bool is only there because RunInOrder wants a result.
    std::vector<PropertyCensus> parts(files.size());
    RunInOrder<bool>(
        files.size(), WorkersFor(false),
        [&](std::size_t i) {
            TakeCensus(files[i], request, parts[i]);
            return true;
        },
        [&](std::size_t i, bool) {
            for (auto& [type, names] : parts[i].setByClass)
                census.setByClass[type].insert(names.begin(), names.end());
            // Lets go of a part's memory once it is merged, rather than at the end.
            parts[i] = PropertyCensus();
        });
    return census;
}

void PrintSummary(const ReplaceRequest& request, const Tally& tally, std::ostream& err)
{
    const bool preview = request.mode != ReplaceMode::Replace;
    err << (preview ? "would replace " : "replaced ") << Counted(tally.objects, "object") << " in " << tally.changedFiles
        << " of " << Counted(tally.files, "file");
    if (tally.otherForms > 0)
        err << " and " << Counted(tally.otherForms, "form") << " outside them that inherit"
            << (tally.otherForms == 1 ? "s" : "") << " a replaced object";
    err << "; " << Counted(tally.units, "unit") << (preview ? " to update" : " updated");
    if (request.unknown != UnknownProperties::Ignored)
        err << "; " << tally.unknownProperties << " unknown propert" << (tally.unknownProperties == 1 ? "y" : "ies")
            << (request.unknown == UnknownProperties::Dropped ? " dropped" : "") << "; "
            << tally.unverifiedProperties << " not checked: no class table knows their class";
    err << '\n';
    PrintFailed(tally.failed, err, false);
}

} // namespace

int RunReplaceCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      const CliTerminal& terminal)
{
    std::string problem;
    bool mapFailed = false;
    const std::optional<ReplaceRequest> request = ParseReplaceRequest(args, problem, mapFailed);
    if (!request) {
        err << "tessel-cli: replace: " << problem << ".\n";
        return mapFailed ? CliFailed : CliUsage;
    }
    if (request->biDirectionalItems > 0)
        err << "tessel-cli: replace: note: " << Counted(request->biDirectionalItems, "mapping item")
            << " marked BiDirEnabled replace one way only, from source to destination\n";
    // Checked before the walk, so that a wrong project folder ends the run before any form is
    // read.
    if (request->project && LookAtPath(*request->project).kind != PathKind::Folder) {
        err << "tessel-cli: --project " << QuotedPath(*request->project) << ": no such folder; nothing was changed.\n";
        return CliFailed;
    }
    const ProjectFiles project = WalkProject(request->paths, err);
    // Holds for previews too, as the mode is not asked here.
    if (RefuseWithoutEveryPath(project, args[0], err))
        return CliFailed;
    Tally tally;
    const bool saving = request->mode == ReplaceMode::Replace;
    try {
        std::optional<PropertyCensus> census;
        if (request->unknown != UnknownProperties::Ignored)
            census = TakeProjectCensus(*request, project.files);
        // Forms of one family are replaced in one job.
        ProjectRequest families;
        // FamilyGroups takes a ProjectRequest, so the paths, the selector and the project folder
        // are carried over into one; its other fields keep their defaults.
        families.paths = request->paths;
        families.selector = ReplaceSelector(*request);
        families.project = request->project;
        const FamilyGroups groups(project.files, families, WorkersFor(false), err);
        // RunJobsInOrder makes one job for each name in its list, so each family is put in by its
        // first file. The progress line therefore counts families, not files.
        std::vector<std::string> firstFiles;
        for (const FormGroup& group : groups.Groups())
            firstFiles.push_back(project.files[group.files[0]]);
        // Null tells the jobs to leave properties unchecked.
        const PropertyCensus* known = census ? &*census : nullptr;
        RunJobsInOrder<ReplaceGroupReport>(
            firstFiles, WorkersFor(saving), out, err, terminal,
            [&](std::size_t g) { return RunReplaceGroup(project.files, groups.Groups()[g], *request, known); },
            [&](std::size_t g, const ReplaceGroupReport& report) {
                const FormGroup& group = groups.Groups()[g];
                // The report holds one entry for each file of the group, in the group's order, so
                // the same index serves both.
                for (std::size_t k = 0; k < group.files.size(); ++k)
                    tally.Add(project.files[group.files[k]], report.files[k]);
                tally.otherForms += report.otherForms;
                tally.objects += report.otherObjects;
            });
    } catch (const std::bad_alloc&) {
        // RunReplaceGroup turns memory running out inside a family into failed reports; this is
        // for the rest of the run, which then ends without a summary.
        err << RunOutOfMemoryLine(saving);
        return CliFailed;
    }
    PrintSummary(*request, tally, err);
    return tally.failed.empty() ? CliOk : CliFailed;
}
