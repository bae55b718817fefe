// The Windows side of FolderWalk.h: folders listed with the wide-character
// calls, names carried as UTF-8.
#include "FolderWalk.h"

#include "WindowsCalls.h"

#include <cctype>
#include <cerrno>

namespace {

// Names go on with the separator the folder's name last used ("\" when it
// has none): C:\proj gives C:\proj\sub\Form1.dfm, C:/proj gives
// C:/proj/sub/Form1.dfm.
std::string Joined(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) {
        const std::size_t last = path.find_last_of("\\/");
        path += last == std::string::npos ? '\\' : path[last];
    }
    return path.append(name);
}

bool IsLink(const WIN32_FIND_DATAW& found)
{
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
           && (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

// What a name leads to, links followed; 0 or an error number.
int FollowedFacts(const std::string& path, FileFacts& facts)
{
    const WinHandle file(::CreateFileW(SystemName(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid())
        return LastErrno();
    return FactsOf(file.get(), facts);
}

// Looks at one entry: subfolders go on the list to walk (links to folders
// and junctions do not), wanted files to the result.
void TakeEntry(const std::string& folder, const WIN32_FIND_DATAW& found,
               const std::function<bool(std::string_view)>& wanted, std::vector<std::string>& subfolders,
               std::vector<WalkedFile>& files)
{
    const std::string name = Utf8FromWide(found.cFileName);
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isFolder && !IsLink(found)) {
        subfolders.push_back(Joined(folder, name));
        return;
    }
    if (isFolder || !wanted(name))
        return;
    const std::string path = Joined(folder, name);
    FileFacts facts;
    if (FollowedFacts(path, facts) != 0 || facts.kind != FileFacts::Kind::RegularFile)
        return;  // gone meanwhile, or a link to no regular file
    files.push_back({path, facts.volume, facts.index, IsLink(found)});
}

} // namespace

PathStatus LookAtPath(const std::string& path)
{
    PathStatus result;
    FileFacts facts;
    const int error = path.empty() ? ENOENT : FollowedFacts(path, facts);
    if (error != 0) {
        result.systemError = error;
        result.kind = error == ENOENT || error == ENOTDIR ? PathKind::Missing : PathKind::Other;
        return result;
    }
    result.kind = facts.kind == FileFacts::Kind::RegularFile ? PathKind::RegularFile
                  : facts.kind == FileFacts::Kind::Folder    ? PathKind::Folder
                                                             : PathKind::Other;
    result.device = facts.volume;
    result.inode = facts.index;
    return result;
}

void WalkFolder(const std::string& folder, const std::function<bool(std::string_view name)>& wanted,
                std::vector<WalkedFile>& files, std::vector<WalkProblem>& problems)
{
    // Folders waiting to be read: one is open at a time, however deep the tree.
    std::vector<std::string> pending{folder};
    while (!pending.empty()) {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        WIN32_FIND_DATAW found {};
        HANDLE search = ::FindFirstFileExW(SystemName(Joined(current, "*")).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_NOT_FOUND)  // an empty drive's root lists nothing at all
                problems.push_back({current, ErrnoFrom(error)});
            continue;
        }
        do {
            const std::wstring_view name = found.cFileName;
            if (name != L"." && name != L"..")
                TakeEntry(current, found, wanted, pending, files);
        } while (::FindNextFileW(search, &found));
        const DWORD error = ::GetLastError();
        ::FindClose(search);
        if (error != ERROR_NO_MORE_FILES)
            problems.push_back({current, ErrnoFrom(error)});
    }
}

std::string ResolvedPath(const std::string& path)
{
    const WinHandle file(::CreateFileW(SystemName(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid())
        return std::string();
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = ::GetFinalPathNameByHandleW(file.get(), name.data(), static_cast<DWORD>(name.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (size == 0)
            return std::string();
        if (size < name.size()) {
            name.resize(size);
            break;
        }
        name.resize(size);
    }
    std::string result = Utf8FromWide(name);
    // "\\?\C:\proj" names C:\proj.
    if (result.rfind("\\\\?\\", 0) == 0)
        result.erase(0, 4);
    return result;
}

bool PathIsWithin(std::string_view path, std::string_view root)
{
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (root.empty() || path.size() < root.size())
        return false;
    for (std::size_t i = 0; i < root.size(); ++i) {
        const char a = path[i];
        const char b = root[i];
        const bool same = (separator(a) && separator(b))
                          || std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        if (!same)
            return false;
    }
    return path.size() == root.size() || separator(root.back()) || separator(path[root.size()]);
}
