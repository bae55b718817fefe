// tessel-cli convert PATH... --to text|binary: every form of the paths not
// already in that format, converted in place with its backup.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// True when a convert command names no -o: it converts files in place.
bool IsConvertInPlace(const std::vector<std::string>& args);

int ConvertForms(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
