#include "SafeSave.h"

#include "FileDiskTools.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

bool Exists(const std::string& name)
{
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0;
}

} // namespace

std::string BackupName(const std::string& fileName)
{
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot >= nameStart;
    return fileName.substr(0, hasExtension ? dot : fileName.size()) + ".dfm.bak.qel";
}

void SaveWithBackup(std::string_view text, const std::string& fileName)
{
    if (Exists(fileName) && !IsRegularFile(fileName))
        throw FileError("Save: \"" + fileName + "\" is not a regular file; nothing was written.");

    std::string backup;
    if (IsRegularFile(fileName)) {
        backup = BackupName(fileName);
        // rename() replaces an older backup in one step, so the previous
        // version is never without a name.
        if (std::rename(fileName.c_str(), backup.c_str()) != 0) {
            throw FileError("Save: can not keep the previous file as \"" + backup + "\" ("
                            + std::strerror(errno) + "); the file was not changed.");
        }
    }

    try {
        WriteStrToFile(text, fileName);
    } catch (const FileError&) {
        if (!backup.empty())
            std::rename(backup.c_str(), fileName.c_str());
        else
            std::remove(fileName.c_str());
        throw;
    }
}
