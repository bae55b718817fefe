#include "CliMessages.h"

#include "FormMessages.h"

std::string LoadFailureLine(const std::string& fileName, const LoadStatus& status)
{
    std::string line = "tessel-cli: ";
    // That sentence names no file of its own.
    if (status.failure == LoadFailure::MissingOrBlank)
        line += fileName + ": ";
    return line + LoadFailureMessage(fileName, status) + '\n';
}
