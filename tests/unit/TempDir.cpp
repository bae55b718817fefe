/*
 * Gives each test a private folder under the system's temporary directory and deletes it when the
 * object goes out of scope; the free helpers read back what a run left on disk.
 */
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-test-XXXXXX").string();
    // mkdtemp overwrites the six X in the buffer, so path_ can only be taken from pattern after
    // this call.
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

std::string TempDir::Write(std::string_view name, std::string_view bytes) const
{
    const std::string fileName = Path(name);
    std::ofstream(fileName, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return fileName;
}

std::string ReadAll(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool FileExists(const std::string& fileName)
{
    struct stat info {};
    // lstat looks at the link itself, so a link whose target is gone still counts as existing.
    return ::lstat(fileName.c_str(), &info) == 0;
}

unsigned Permissions(const std::string& fileName)
{
    // Zeroed first, so a failed stat yields 0.
    struct stat info {};
    ::stat(fileName.c_str(), &info);
    return info.st_mode & 07777;
}
