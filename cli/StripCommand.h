// tessel-cli strip PATH... --property PATTERN...: properties an older form
// designer rejects ("Property X does not exist"), removed from every object
// of a project with their whole values, as skip lists name them.
#pragma once

#include "ProjectCommands.h"

#include <iosfwd>
#include <string>
#include <vector>

// Runs "strip ..." (Args[0] is the command). Returns an exit code of RunCli.
int RunStripCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const CliTerminal& terminal);
