// The parts of a file's path, by the system's rule ("\" parts folders on
// Windows only; names are UTF-8 everywhere).
#pragma once

#include <string>

// The folder that holds Path: "." for a name alone, "/" for a name there.
std::string FolderOfPath(const std::string& path);

// True for the bytes that part a path's folders: "/", and a backslash on Windows.
bool IsPathSeparator(char c);
