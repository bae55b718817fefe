/*
 * Gives a test a folder of its own, made by the constructor and removed with its contents by the
 * destructor, and helpers to write, read and list files. The Windows half and the half for other
 * systems each define the constructor, the destructor and the file queries. The helpers at the end
 * serve both and go through FsPath, which reads names as UTF-8.
 */
#include "TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#ifdef _WIN32
#include <random>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

std::filesystem::path FsPath(const std::string& utf8)
{
    return std::filesystem::u8path(utf8);
}

#ifdef _WIN32

// Windows: in the user's temporary folder, named with "/" as the tests join
// names (Windows takes both separators).
TempDir::TempDir()
{
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder = base / ("tessel-test-" + std::to_string(random() % 1000000000u));
        // CreateDirectoryW fails when the name exists, so success means the folder is new and
        // belongs to this object. A taken name costs one of the 100 attempts.
        if (::CreateDirectoryW(folder.c_str(), nullptr)) {
            path_ = folder.u8string();
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir()
{
    // Read-only, hidden and system entries are not removed as they are.
    std::error_code ignored;
    for (auto& entry : std::filesystem::recursive_directory_iterator(FsPath(path_), ignored))
        ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(FsPath(path_), ignored);
}

bool FileExists(const std::string& fileName)
{
    // Asking for attributes opens nothing, and folders count as existing too.
    return ::GetFileAttributesW(FsPath(fileName).c_str()) != INVALID_FILE_ATTRIBUTES;
}

unsigned Permissions(const std::string&)
{
    return 0;  // Windows has attributes instead
}

unsigned long Attributes(const std::string& fileName)
{
    return ::GetFileAttributesW(FsPath(fileName).c_str());
}

void SetAttributes(const std::string& fileName, unsigned long attributes)
{
    if (!::SetFileAttributesW(FsPath(fileName).c_str(), attributes))
        throw std::runtime_error("SetFileAttributesW failed for " + fileName);
}

#else

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in the buffer itself, so it needs a writable string,
    // and makes the folder with access for its owner only.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // Tests may leave read-only entries behind; make them removable first.
    std::error_code ignored;
    // Links are skipped: what they lead to lies outside the folder.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
        if (!entry.is_symlink(ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

bool FileExists(const std::string& fileName)
{
    struct stat info {};
    // lstat looks at a link itself, so a link whose target is gone still counts as existing.
    return ::lstat(fileName.c_str(), &info) == 0;
}

unsigned Permissions(const std::string& fileName)
{
    struct stat info {};
    ::stat(fileName.c_str(), &info);
    // The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID
    // and sticky: a plain file with mode 0644 gives 0644.
    return info.st_mode & 07777;
}

#endif

std::string TempDir::Write(std::string_view name, std::string_view bytes) const
{
    const std::string fileName = Path(name);
    WriteAll(fileName, bytes);
    return fileName;
}

void WriteAll(const std::string& fileName, std::string_view bytes)
{
    // Binary mode keeps line breaks as given, and an existing file is replaced. The stream is a
    // temporary, so the file is closed before the function returns.
    std::ofstream(FsPath(fileName), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadAll(const std::string& fileName)
{
    std::ifstream in(FsPath(fileName), std::ios::binary);
    // A file that cannot be opened gives an empty string, just as an empty file does.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FsPath(folder)))
        names.push_back(entry.path().filename().u8string());
    // The directory iterator promises no order; sorting lets a test compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}
