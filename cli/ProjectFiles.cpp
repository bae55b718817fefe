/*
 * Makes one list of form files from the paths a user names. Each path gives itself or the form
 * files below it; the whole is sorted, then links leading outside the named paths are left out,
 * and last any further name of a file already listed. Trouble with one path is noted in the result
 * and the others are still collected.
 */
#include "ProjectFiles.h"

#include "FolderWalk.h"
#include "QuotedPath.h"
#include "StrTools.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace {

bool EndsWithIgnoringCase(std::string_view name, std::string_view lowerEnding)
{
    // Without this check the subtraction below would wrap round for a short name, and substr would
    // throw.
    if (name.size() < lowerEnding.size())
        return false;
    return SameIgnoringCase(name.substr(name.size() - lowerEnding.size()), lowerEnding);
}

std::string CanNotBeRead(const std::string& path, int error)
{
    return "tessel-cli: " + QuotedPath(path) + " can not be read: " + std::strerror(error) + "\n";
}

// Adds the files one named path leads to; a path that leads to none is
// reported.
void AddNamedPath(const std::string& path, std::vector<WalkedFile>& found, ProjectFiles& result)
{
    const PathStatus status = LookAtPath(path);
    switch (status.kind) {
    case PathKind::RegularFile:
        // A file named outright is taken whatever its ending; only the walk of a folder filters by
        // name.
        found.push_back({path, status.device, status.inode});
        return;
    case PathKind::Folder: {
        std::vector<WalkProblem> problems;
        WalkFolder(path, IsFormFileName, found, problems);
        // Files found before or beside an unreadable part are kept. The part itself is listed as
        // failed, not the whole folder, which is why this case returns before the line at the end.
        for (const WalkProblem& problem : problems) {
            result.problems.push_back(CanNotBeRead(problem.path, problem.systemError));
            result.failedPaths.push_back(problem.path);
        }
        return;
    }
    case PathKind::Missing:
        result.problems.push_back("tessel-cli: " + QuotedPath(path) + ": no such file or folder\n");
        break;
    case PathKind::Other:
        // A system error of zero means the path could be looked at but is neither a file nor a
        // folder.
        result.problems.push_back(status.systemError ? CanNotBeRead(path, status.systemError)
                                                     : "tessel-cli: " + QuotedPath(path) + " is not a regular file.\n");
        break;
    }
    result.failedPaths.push_back(path);
}

// The named paths as the links found in them are checked against.
std::vector<std::string> ResolvedRoots(const std::vector<std::string>& paths)
{
    std::vector<std::string> roots;
    for (const std::string& path : paths) {
        std::string root = ResolvedPath(path);
        // A path that can not be resolved gives no root, so no link can count as lying within it.
        if (!root.empty())
            roots.push_back(std::move(root));
    }
    return roots;
}

// A link found in a folder to a file outside every named path is reported
// and left out; every other file stays.
bool LeadsWithin(const WalkedFile& file, const std::vector<std::string>& roots, ProjectFiles& result)
{
    if (!file.throughLink)
        return true;
    const std::string target = ResolvedPath(file.path);
    for (const std::string& root : roots) {
        if (!target.empty() && PathIsWithin(target, root))
            return true;
    }
    // Goes to the problems but not to the failed paths: a skipped link is a warning and does not
    // make the command fail. An empty target, one that could not be resolved, ends here too.
    result.problems.push_back(QuotedPath(file.path) + ": warning: skipped: a link to "
                              + (target.empty() ? std::string("a file that can not be found") : QuotedPath(target))
                              + ", outside the paths given\n");
    return false;
}

} // namespace

bool IsFormFileName(std::string_view name)
{
    for (std::string_view ending : {".dfm", ".lfm", ".fmx", ".xfm"}) {
        if (EndsWithIgnoringCase(name, ending))
            return true;
    }
    return false;
}

bool PathBefore(std::string_view a, std::string_view b)
{
    // The slash sorts below every other byte, which keeps a folder's files together: "a/z.dfm"
    // comes before "a-b/x.dfm", though '-' (45) is less than '/' (47) in plain byte order.
    const auto rank = [](char c) { return c == '/' ? -1 : static_cast<int>(static_cast<unsigned char>(c)); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return rank(x) < rank(y); });
}

ProjectFiles CollectFormFiles(const std::vector<std::string>& paths)
{
    ProjectFiles result;
    std::vector<WalkedFile> found;
    for (const std::string& path : paths)
        AddNamedPath(path, found, result);
    std::sort(found.begin(), found.end(), [](const WalkedFile& a, const WalkedFile& b) { return PathBefore(a.path, b.path); });
    const std::vector<std::string> roots = ResolvedRoots(paths);
    // Two names of one file (a link, a path named twice) would clear it twice.
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    for (WalkedFile& file : found) {
        // The link test comes first, so that a link left out does not mark its file as seen and
        // hide another name of it that may stay. Of several names that may stay, the first in path
        // order is kept.
        if (LeadsWithin(file, roots, result) && seen.insert({file.device, file.inode}).second)
            result.files.push_back(std::move(file.path));
    }
    return result;
}
