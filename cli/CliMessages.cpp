#include "CliMessages.h"

#include "FormMessages.h"
#include "QuotedPath.h"
#include "SaveMessages.h"

std::string LoadFailureLine(const std::string& fileName, const LoadStatus& status)
{
    const std::string shown = QuotedPath(fileName);
    // A place in the file comes first, where editors look for it.
    std::string line = status.failure == LoadFailure::Layout ? "" : "tessel-cli: ";
    // That sentence names no file of its own.
    if (status.failure == LoadFailure::MissingOrBlank)
        line += shown + ": ";
    return line + LoadFailureMessage(shown, status) + '\n';
}

std::string SaveFailedLine(const std::string& fileName, const FileError& error)
{
    if (const auto* save = dynamic_cast<const SaveError*>(&error))
        return "tessel-cli: " + SaveFailureLine(save->Failure()) + '\n';
    return "tessel-cli: " + QuotedPath(fileName) + ": " + error.what() + '\n';
}

std::string SaveNoteLines(const std::string& fileName, const SaveNotes& notes)
{
    std::string lines;
    for (const std::string& leftover : notes.leftovers)
        lines += QuotedPath(fileName) + ": warning: " + InterruptedSaveNote(leftover) + '\n';
    return lines;
}

std::string UsageProblemLine(const std::string& command, const std::string& problem)
{
    return "tessel-cli: " + (command.empty() ? std::string() : command + ": ") + problem + ".\n";
}

std::string NoFormLine(const std::string& fileName)
{
    return "tessel-cli: " + NoFormMessage(fileName) + '\n';
}

void AppendObjectListing(std::string& out, std::string_view shownPath, std::size_t line, std::string_view name,
                         std::string_view type)
{
    out.append(shownPath).append(":").append(std::to_string(line)).append(": ");
    if (name.empty())
        out.append(ObjectMention(name, type, line));
    else
        out.append(name);
    out.append(" : ").append(type).append("\n");
}
