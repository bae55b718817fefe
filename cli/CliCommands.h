// The command-line companion: outline, own lines and clearing of form files
// from a shell, over the same model as the window, and find and clear over
// whole folders of them.
#pragma once

#include "ProjectCommands.h"

#include <iosfwd>
#include <string>
#include <vector>

// Exit codes of RunCli.
constexpr int CliOk = 0;
constexpr int CliFailed = 1;
constexpr int CliUsage = 2;

// Runs one command; Args are the words after the program name.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same, told whether standard error is a terminal.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const CliTerminal& terminal);
