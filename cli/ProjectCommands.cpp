/*
 * Runs find and clear over many files: the arguments are parsed, the paths walked into a file
 * list, and the jobs' reports added up in one tally for the closing line. Find gives each file its
 * own job, while clear and its preview give each family group one. The tally also decides the exit
 * code, as a single failed path or file makes the whole command fail.
 */
#include "ProjectCommands.h"

#include "CliCommands.h"
#include "FamilyGroups.h"
#include "FamilyJob.h"
#include "FolderWalk.h"
#include "FormJob.h"
#include "QuotedPath.h"
#include "LargeBlockReuse.h"
#include "ProjectRequest.h"
#include "ProjectRun.h"

#include <new>
#include <ostream>

namespace {

// What the closing line counts.
struct Tally {
    std::size_t objects = 0;
    std::size_t filesWithObjects = 0;
    std::size_t files = 0;
    std::size_t units = 0;
    std::size_t otherForms = 0;  // outside the paths, changed with their ancestors
    std::vector<std::string> failed;

    void Add(const std::string& fileName, const FileReport& report)
    {
        objects += report.objects;
        // A form changed only as it repeats another's removed object counts too.
        filesWithObjects += report.objects > 0 || report.outcome == FileReport::Outcome::Changed ? 1 : 0;
        ++files;
        // The outcome is asked too, so a form that failed after its unit's change was noted does
        // not count that unit.
        units += report.unitChanged && report.outcome == FileReport::Outcome::Changed ? 1 : 0;
        if (report.outcome == FileReport::Outcome::Failed)
            failed.push_back(fileName);
    }
};

void PrintSummary(const ProjectRequest& request, const Tally& tally, std::ostream& err)
{
    const ProjectMode mode = request.mode;
    // Any mode besides Find and Clear is worded as a preview.
    const char* verb = mode == ProjectMode::Find ? "found" : mode == ProjectMode::Clear ? "cleared" : "would clear";
    err << verb << ' ' << Counted(tally.objects, "object") << " in " << tally.filesWithObjects << " of "
        << Counted(tally.files, "file");
    // The verb's ending runs against the noun's: one form "inherits", two forms "inherit".
    if (tally.otherForms > 0)
        err << " and " << Counted(tally.otherForms, "form") << " outside them that inherit"
            << (tally.otherForms == 1 ? "s" : "") << " a removed object";
    if (mode != ProjectMode::Find && !request.formOnly)
        err << "; " << Counted(tally.units, "unit") << (mode == ProjectMode::Clear ? " updated" : " would be updated");
    err << '\n';
    // Kept back when something failed, because a file that could not be read might have held the
    // match.
    if (tally.objects == 0 && !request.selector.empty() && tally.failed.empty())
        err << "tessel-cli: warning: no object of these files matches " << request.selector.Described() << '\n';
    PrintFailed(tally.failed, err);
}

} // namespace

int RunProjectCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      const CliTerminal& terminal)
{
    std::string problem;
    const std::optional<ProjectRequest> request = ParseProjectRequest(args, problem);
    if (!request) {
        err << "tessel-cli: " << args[0] << ": " << problem << ".\n";
        return CliUsage;
    }
    // Looked at before any job starts, so that the promise in the message that nothing was changed
    // holds.
    if (request->project && LookAtPath(*request->project).kind != PathKind::Folder) {
        err << "tessel-cli: --project " << QuotedPath(*request->project) << ": no such folder; nothing was changed.\n";
        return CliFailed;
    }
    // Called before the first form is loaded, so that its blocks are already kept for the next
    // one.
    ReuseLargeBlocks();
    const ProjectFiles project = WalkProject(request->paths, err);
    Tally tally;
    // Paths the walk could not read count as failures from the start, even if every job then
    // succeeds.
    tally.failed = project.failedPaths;
    // A preview goes through the same branch as a real clear below, but with this false, which
    // sets its number of workers and its wording when memory runs out.
    const bool saving = request->mode == ProjectMode::Clear;
    try {
        if (request->mode == ProjectMode::Find) {
            RunJobsInOrder<FileReport>(
                project.files, WorkersFor(false), out, err, terminal,
                [&](std::size_t i) { return RunFormJob(project.files[i], *request); },
                [&](std::size_t i, const FileReport& report) { tally.Add(project.files[i], report); });
        } else {
            // Forms of one family are cleared in one job.
            const FamilyGroups families(project.files, *request, WorkersFor(false), err);
            // Refers into families, which must therefore stay alive until the jobs are done.
            const std::vector<FormGroup>& groups = families.Groups();
            std::vector<std::string> firstFiles;
            for (const FormGroup& group : groups)
                firstFiles.push_back(project.files[group.files[0]]);
            // The runner gets one name for each group, its first file, so g counts groups and not
            // files. Each group must hold at least one file.
            RunJobsInOrder<GroupReport>(
                firstFiles, WorkersFor(saving), out, err, terminal,
                [&](std::size_t g) { return RunGroupJob(project.files, groups[g], *request); },
                [&](std::size_t g, const GroupReport& report) {
                    // Reports stand in the order of the group's files: for a group of files 2 and
                    // 5, report.files[1] is booked under project.files[5].
                    for (std::size_t k = 0; k < groups[g].files.size(); ++k)
                        tally.Add(project.files[groups[g].files[k]], report.files[k]);
                    tally.otherForms += report.otherForms;
                });
        }
    } catch (const std::bad_alloc&) {
        // Files saved before this keep their changes: say so, unlike the
        // general message that nothing was changed.
        err << RunOutOfMemoryLine(saving);
        return CliFailed;
    }
    PrintSummary(*request, tally, err);
    return tally.failed.empty() ? CliOk : CliFailed;
}
