/*
 * Finds a path's folder and recognises separators, both by the platform's rules.
 */
#include "PathParts.h"

#include <filesystem>

std::string FolderOfPath(const std::string& path)
{
    // A trailing separator counts: "a/b/" gives "a/b", not "a".
    const std::string folder = std::filesystem::u8path(path).parent_path().u8string();
    return folder.empty() ? "." : folder;
}

bool IsPathSeparator(char c)
{
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}
