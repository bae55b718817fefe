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
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

ProjectFiles WalkProject(const std::vector<std::string>& paths, std::ostream& err)
{
    ProjectFiles project = CollectFormFiles(paths);
    for (const std::string& line : project.problems)
        err << line;
    return project;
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
