// Lines tessel-cli writes on standard error in more than one command.
#pragma once

#include "FormFile.h"

#include <string>

// The line, with its line break, that says why FileName could not be read.
std::string LoadFailureLine(const std::string& fileName, const LoadStatus& status);
