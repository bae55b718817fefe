#include "FolderWalk.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Joined(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path.append(name);
}

class FolderReader {
public:
    // The named folder may be a link; O_NOFOLLOW for the others: a folder
    // swapped for a link while the walk runs is not entered either.
    FolderReader(const std::string& path, bool followLink)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
        if (fd < 0) {
            error_ = errno;
            return;
        }
        dir_ = ::fdopendir(fd);
        if (!dir_) {
            error_ = errno;
            ::close(fd);
        }
    }
    ~FolderReader()
    {
        if (dir_)
            ::closedir(dir_);
    }
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    int error() const { return error_; }
    int fd() const { return ::dirfd(dir_); }
    // The next entry but "." and ".."; null at the end (or on an error, in error()).
    const dirent* Next()
    {
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir_);
            if (!entry) {
                error_ = errno;
                return nullptr;
            }
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                return entry;
        }
    }

private:
    DIR* dir_ = nullptr;
    int error_ = 0;
};

// Looks at one entry: subfolders go on the list to walk, wanted files to
// the result. Entry types the folder did not tell are asked for.
void TakeEntry(const FolderReader& reader, const std::string& folder, const dirent& entry,
               const std::function<bool(std::string_view)>& wanted, std::vector<std::string>& subfolders,
               std::vector<WalkedFile>& files)
{
    unsigned char type = entry.d_type;
    struct stat info {};
    if (type == DT_UNKNOWN) {
        if (::fstatat(reader.fd(), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return;  // gone meanwhile
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : S_ISREG(info.st_mode) ? DT_REG : 0;
    }
    if (type == DT_DIR) {
        subfolders.push_back(Joined(folder, entry.d_name));
        return;
    }
    if ((type != DT_REG && type != DT_LNK) || !wanted(entry.d_name))
        return;
    // Links are followed to files only: a link to a folder is not a regular file.
    if (::fstatat(reader.fd(), entry.d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
        return;
    files.push_back({Joined(folder, entry.d_name), static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino), type == DT_LNK});
}

} // namespace

PathStatus LookAtPath(const std::string& path)
{
    PathStatus result;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        result.systemError = errno;
        result.kind = errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Other;
        return result;
    }
    result.kind = S_ISREG(info.st_mode) ? PathKind::RegularFile : S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::Other;
    result.device = static_cast<std::uint64_t>(info.st_dev);
    result.inode = static_cast<std::uint64_t>(info.st_ino);
    return result;
}

void WalkFolder(const std::string& folder, const std::function<bool(std::string_view name)>& wanted,
                std::vector<WalkedFile>& files, std::vector<WalkProblem>& problems)
{
    // Folders waiting to be read: one is open at a time, however deep the tree.
    std::vector<std::string> pending{folder};
    bool named = true;  // the first is the folder named
    while (!pending.empty()) {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        FolderReader reader(current, named);
        named = false;
        if (reader.error() != 0) {
            problems.push_back({current, reader.error()});
            continue;
        }
        while (const dirent* entry = reader.Next())
            TakeEntry(reader, current, *entry, wanted, pending, files);
        if (reader.error() != 0)
            problems.push_back({current, reader.error()});
    }
}

std::string ResolvedPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string result = resolved;
    std::free(resolved);
    return result;
}

bool PathIsWithin(std::string_view path, std::string_view root)
{
    if (root.empty() || path.substr(0, root.size()) != root)
        return false;
    return path.size() == root.size() || root.back() == '/' || path[root.size()] == '/';
}
