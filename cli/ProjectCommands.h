// find and clear over files and folders: every matching object of a whole
// project in one command, in the files' path order.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

// Where standard error goes, for the progress line of long runs.
struct CliTerminal {
    bool errIsTerminal = false;
    // A run shorter than this shows no progress.
    std::chrono::steady_clock::duration progressDelay = std::chrono::seconds(1);
};

// Runs "find ..." or "clear ..." over paths (Args[0] is the command).
// Returns an exit code of RunCli.
int RunProjectCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      const CliTerminal& terminal);
