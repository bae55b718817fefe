// The commands on one form file: outline, own lines, clearing objects
// named by their header lines, and converting between text and binary.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Each takes the words after the program name (Args[0] is the command) and
// returns an exit code of RunCli; a wrong command line is explained in one
// line before CliUsage.
int PrintOutline(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int PrintOwnLines(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int ClearAndSave(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int ConvertForm(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
