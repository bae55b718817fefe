// tessel-cli check PATH...: every form of the paths, with its unit, checked
// for what would stop it from loading (FormCheck.h); the findings in file and
// line order as text or as a SARIF log.
#pragma once

#include "ProjectCommands.h"

#include <iosfwd>
#include <string>
#include <vector>

// Runs "check ..." (Args[0] is the command). Returns CliFailed when there is
// any error, CliOk otherwise, CliUsage after a one-line reason.
int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const CliTerminal& terminal);
