#include "SaveTarget.h"

#include "FolderFiles.h"
#include "PathParts.h"
#include "SaveFailure.h"

#include <cerrno>
#include <filesystem>
#include <utility>

namespace {

namespace fs = std::filesystem;

// The kernel's own limit on links followed for one name.
constexpr int MaxLinks = 40;

// Names are UTF-8 on every system; "\" parts folders on Windows only.
fs::path PathOf(const std::string& name)
{
    return fs::u8path(name);
}

// A link's target, read as the system reads it: relative to the link's folder.
std::string LinkTargetPath(const std::string& link, const std::string& target)
{
    return (PathOf(link).parent_path() / PathOf(target)).u8string();
}

// The system's own rule for links in shared folders (protected_symlinks):
// in a folder where everyone may add names but only owners remove them, a
// link another user made is not followed, as it could point anywhere.
bool PlantedByAnother(const std::string& link, const EntryInfo& info)
{
    EntryInfo folder;
    if (FollowedPathInfo(FolderOfPath(link), folder) != 0)
        return true;
    const bool shared = (folder.permissions & EntryInfo::Sticky) && (folder.permissions & EntryInfo::OthersWrite);
    return shared && info.owner != CurrentUser() && info.owner != folder.owner;
}

SaveError Refused(SaveFailureKind kind, const std::string& file, int error, const std::string& path = {},
                  NotRegularDetail detail = NotRegularDetail::None)
{
    SaveFailure failure;
    failure.kind = kind;
    failure.file = file;
    failure.systemError = error;
    failure.other = path;
    failure.detail = detail;
    return SaveError(std::move(failure));
}

} // namespace

SaveTarget ResolveTarget(const std::string& fileName)
{
    std::string path = fileName;
    for (int hops = 0;; ++hops) {
        EntryInfo info;
        const int error = PathInfo(path, info);
        if (error == ENOENT && hops == 0)
            break;  // a new file
        if (error == ENOENT)
            throw Refused(SaveFailureKind::NotRegular, fileName, 0, path, NotRegularDetail::NothingThere);
        if (error != 0)
            throw Refused(SaveFailureKind::Unreachable, fileName, error);
        if (info.kind == EntryInfo::Kind::RegularFile)
            break;
        if (info.kind != EntryInfo::Kind::Link)
            throw Refused(SaveFailureKind::NotRegular, fileName, 0, path);
        if (hops == MaxLinks)
            throw Refused(SaveFailureKind::Unreachable, fileName, ELOOP);
        if (PlantedByAnother(path, info))
            throw Refused(SaveFailureKind::PlantedLink, fileName, 0, path);
        std::string target;
        if (const int readError = ReadLinkTarget(path, target))
            throw Refused(SaveFailureKind::Unreachable, fileName, readError);
        path = LinkTargetPath(path, target);
    }
    SaveTarget target{fileName, path, FolderOfPath(path), PathOf(path).filename().u8string()};
    if (target.entry.empty() || target.entry == "." || target.entry == "..")
        throw Refused(SaveFailureKind::NotRegular, fileName, 0, path);
    // The backup and the save's own files would be streams of other files.
    if (NamesAStream(target.entry))
        throw Refused(SaveFailureKind::NotRegular, fileName, 0, path, NotRegularDetail::StreamInFile);
    return target;
}

std::string PathBeside(const SaveTarget& target, const std::string& entry)
{
    if (target.folder == ".")
        return entry;
    return (PathOf(target.folder) / PathOf(entry)).u8string();
}
