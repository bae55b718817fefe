#include "ProjectCommands.h"

#include "CliCommands.h"
#include "FormJob.h"
#include "InOrderWorkers.h"
#include "LargeBlockReuse.h"
#include "ProgressLine.h"
#include "ProjectFiles.h"
#include "ProjectRequest.h"
#include "QuotedPath.h"

#include <algorithm>
#include <new>
#include <ostream>
#include <thread>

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

// Saving waits mostly for the disk, and the file system syncs many waiting
// saves at once about as fast as one: 1,000 small forms save in a fifth of
// the time with 8 at once as with one after another (more gained nothing).
// The other modes wait for the processor.
unsigned WorkersFor(ProjectMode mode)
{
    if (mode == ProjectMode::Clear)
        return 8;
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

std::string Counted(std::size_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

void PrintSummary(const ProjectRequest& request, const Tally& tally, std::ostream& err)
{
    const ProjectMode mode = request.mode;
    const char* verb = mode == ProjectMode::Find ? "found" : mode == ProjectMode::Clear ? "cleared" : "would clear";
    err << verb << ' ' << Counted(tally.objects, "object") << " in " << tally.filesWithObjects << " of "
        << Counted(tally.files, "file");
    if (mode != ProjectMode::Find && !request.formOnly)
        err << "; " << Counted(tally.units, "unit") << (mode == ProjectMode::Clear ? " updated" : " would be updated");
    err << '\n';
    for (const std::string& fileName : tally.failed)
        err << "failed: " << QuotedPath(fileName) << '\n';
}

// Works on every file, the results written out in the files' order.
void WorkOnFiles(const ProjectRequest& request, const std::vector<std::string>& files, std::ostream& out,
                 std::ostream& err, const CliTerminal& terminal, Tally& tally)
{
    ProgressLine progress(out, err, terminal.errIsTerminal, terminal.progressDelay);
    RunInOrder<FileReport>(
        files.size(), WorkersFor(request.mode), [&](std::size_t i) { return RunFormJob(files[i], request); },
        [&](std::size_t i, const FileReport& report) {
            if (!report.out.empty() || !report.err.empty())
                progress.Hide();
            out << report.out;
            err << report.err;
            tally.Add(files[i], report);
            progress.Update(i + 1, files.size());
        });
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
    const ProjectFiles project = CollectFormFiles(request->paths);
    for (const std::string& line : project.problems)
        err << line;
    Tally tally;
    tally.failed = project.failedPaths;
    try {
        WorkOnFiles(*request, project.files, out, err, terminal, tally);
    } catch (const std::bad_alloc&) {
        // Files saved before this keep their changes: say so, unlike the
        // general message that nothing was changed.
        err << "tessel-cli: out of memory; the run stopped before every file was done"
            << (request->mode == ProjectMode::Clear ? " (files saved so far keep their changes and backups).\n" : ".\n");
        return CliFailed;
    }
    PrintSummary(*request, tally, err);
    return tally.failed.empty() ? CliOk : CliFailed;
}
