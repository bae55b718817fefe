// Where a name a save is given leads: links are followed one by one, as the
// system would, to the file that is saved and beside which its backup goes.
// Anything but a regular file (or nothing yet) at the end is refused before
// a byte is written, and so is a link another user made in a shared folder
// where anyone may add names (the system's own rule, protected_symlinks).
#pragma once

#include <string>

struct SaveTarget {
    std::string given;   // the name as given, for messages
    std::string path;    // the file it leads to, links followed
    std::string folder;  // the folder that file is in
    std::string entry;   // its name in that folder
};

// Throws SaveError (NotRegular, PlantedLink, Unreachable).
SaveTarget ResolveTarget(const std::string& fileName);

// The full name of Entry in the target's folder.
std::string PathBeside(const SaveTarget& target, const std::string& entry);
