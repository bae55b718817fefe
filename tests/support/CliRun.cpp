/*
 * Calls RunCli on string streams, so a test gets the status and both outputs as plain values to
 * compare.
 */
#include "CliRun.h"

#include "CliCommands.h"

#include <sstream>

CliRun RunTool(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunCli(args, out, err);
    return {status, out.str(), err.str()};
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
