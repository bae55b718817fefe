#include "ProjectCommands.h"

#include "CliCommands.h"
#include "FormJob.h"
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
    std::vector<std::string> failed;

    void Add(const std::string& fileName, const FileReport& report)
    {
        objects += report.objects;
        filesWithObjects += report.objects > 0 ? 1 : 0;
        ++files;
        units += report.unitChanged && report.outcome == FileReport::Outcome::Changed ? 1 : 0;
        if (report.outcome == FileReport::Outcome::Failed)
            failed.push_back(fileName);
    }
};

void PrintSummary(const ProjectRequest& request, const Tally& tally, std::ostream& err)
{
    const ProjectMode mode = request.mode;
    const char* verb = mode == ProjectMode::Find ? "found" : mode == ProjectMode::Clear ? "cleared" : "would clear";
    err << verb << ' ' << Counted(tally.objects, "object") << " in " << tally.filesWithObjects << " of "
        << Counted(tally.files, "file");
    if (mode != ProjectMode::Find && !request.formOnly)
        err << "; " << Counted(tally.units, "unit") << (mode == ProjectMode::Clear ? " updated" : " would be updated");
    err << '\n';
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
    ReuseLargeBlocks();
    const ProjectFiles project = WalkProject(request->paths, err);
    Tally tally;
    tally.failed = project.failedPaths;
    const bool saving = request->mode == ProjectMode::Clear;
    try {
        RunJobsInOrder<FileReport>(
            project.files, WorkersFor(saving), out, err, terminal,
            [&](std::size_t i) { return RunFormJob(project.files[i], *request); },
            [&](std::size_t i, const FileReport& report) { tally.Add(project.files[i], report); });
    } catch (const std::bad_alloc&) {
        // Files saved before this keep their changes: say so, unlike the
        // general message that nothing was changed.
        err << RunOutOfMemoryLine(saving);
        return CliFailed;
    }
    PrintSummary(*request, tally, err);
    return tally.failed.empty() ? CliOk : CliFailed;
}
