// Running tessel-cli's commands in the test process, with what they print.
#pragma once

#include <string>
#include <vector>

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// RunCli with Args (the words after the program name), its output caught.
CliRun RunTool(const std::vector<std::string>& args);

bool Contains(const std::string& text, const std::string& part);
