// The parts of a file's path, by the system's rule ("\" parts folders on
// Windows only; names are UTF-8 everywhere).
#pragma once

#include <string>

// The folder that holds Path: "." for a name alone, "/" for a name there.
std::string FolderOfPath(const std::string& path);
