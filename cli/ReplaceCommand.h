// replace over files and folders: objects of one class given another, with
// their properties and the units beside the forms following.
#pragma once

#include "ProjectCommands.h"

#include <iosfwd>
#include <string>
#include <vector>

// Runs "replace ..." (Args[0] is the command). Returns an exit code of
// RunCli; CliUsage after a one-line reason.
int RunReplaceCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      const CliTerminal& terminal);
