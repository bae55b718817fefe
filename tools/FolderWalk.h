// Finding files under folders, for commands that work on a whole project.
// Symbolic links to folders inside a folder are never followed (a link may
// lead out of the project or round in a loop); links to files are, and say
// so. The folder named to the walk is entered even when it is a link.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What a name on the command line leads to, links followed.
enum class PathKind { RegularFile, Folder, Other, Missing };

struct PathStatus {
    PathKind kind = PathKind::Missing;
    int systemError = 0;  // errno when the name could not be looked at
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

PathStatus LookAtPath(const std::string& path);

struct WalkedFile {
    std::string path;  // Folder followed by the names down to the file
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool throughLink = false;  // the name is a link to the file, which may be anywhere
};

// A folder that could not be read, and why (errno).
struct WalkProblem {
    std::string path;
    int systemError = 0;
};

// Every regular file under Folder, at any depth, whose name Wanted accepts,
// in no particular order. Folders that can not be read are reported in
// Problems and the walk goes on.
void WalkFolder(const std::string& folder, const std::function<bool(std::string_view name)>& wanted,
                std::vector<WalkedFile>& files, std::vector<WalkProblem>& problems);

// The absolute name of what Path leads to, every link on the way followed;
// empty when it can not be told.
std::string ResolvedPath(const std::string& path);

// True when Path (resolved) is Root (resolved) or lies in it.
bool PathIsWithin(std::string_view path, std::string_view root);
