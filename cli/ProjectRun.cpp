/*
 * Gives the commands over files and folders their shared steps: WalkProject reports what it could
 * not look at, RefuseWithoutEveryPath then stops a run whose walk missed a path, and the rest
 * choose the number of workers and word the counts and closing lines.
 */
#include "ProjectRun.h"

#include "QuotedPath.h"

#include <algorithm>
#include <thread>

std::string Counted(std::size_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

unsigned WorkersFor(bool saving)
{
    if (saving)
        return 8;
    // hardware_concurrency may return 0 when the number is not known; the clamp makes that 1, and
    // 16 becomes 8.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

ProjectFiles WalkProject(const std::vector<std::string>& paths, std::ostream& err)
{
    ProjectFiles project = CollectFormFiles(paths);
    for (const std::string& line : project.problems)
        err << line;
    return project;
}

bool RefuseWithoutEveryPath(const ProjectFiles& project, const std::string& command, std::ostream& err)
{
    if (project.failedPaths.empty())
        return false;
    for (const std::string& path : project.failedPaths) {
        // Only a bare word gets the hint about options: "TLabel" does, "forms/TLabel" and
        // "main.dfm" do not.
        if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos && !IsFormFileName(path))
            err << "tessel-cli: " << command << ": " << QuotedPath(path)
                << " was read as a path: an option takes one value; give the option again before each value\n";
    }
    err << "tessel-cli: " << command << ": no file was changed, as not every path given could be looked at\n";
    PrintFailed(project.failedPaths, err);
    return true;
}

void PrintFailed(const std::vector<std::string>& failed, std::ostream& err, bool quoted)
{
    for (const std::string& fileName : failed)
        err << "failed: " << (quoted ? QuotedPath(fileName) : fileName) << '\n';
}

std::string RunOutOfMemoryLine(bool saving)
{
    return std::string("tessel-cli: out of memory; the run stopped before every file was done")
           + (saving ? " (files saved so far keep their changes and backups).\n" : ".\n");
}
