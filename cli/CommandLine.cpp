/*
 * Sorts the words after the command into paths and options, where the first problem stops the
 * reading and is kept in problem_.
 */
#include "CommandLine.h"

bool CommandLine::ReadWords(std::vector<std::string>& paths)
{
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args_.size(); ++i) {
        const std::string& arg = args_[i];
        // A lone "-" is a path, being shorter than 2; after "--" every word is.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-')
            paths.push_back(arg);
        else if (arg == "--")
            optionsEnded = true;
        else if (!TakeOption(i))
            return false;
    }
    return true;
}

bool CommandLine::Fail(std::string problem)
{
    problem_ = std::move(problem);
    return false;
}

bool CommandLine::TakeValue(std::size_t& i, std::optional<std::string>& value)
{
    if (value)
        return Fail(args_[i] + " is given twice");
    if (i + 1 == args_.size() || args_[i + 1].empty())
        return Fail(args_[i] + " needs a value");
    // Moves the caller's index onto the value, so the loop in ReadWords goes on behind it.
    value = args_[++i];
    return true;
}

bool CommandLine::TakeRepeated(std::size_t& i, std::vector<std::string>& values)
{
    std::optional<std::string> value;
    if (!TakeValue(i, value))
        return false;
    values.push_back(std::move(*value));
    return true;
}
