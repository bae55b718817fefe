/*
 * Converts the forms under the given paths to text or binary, in place. The words are read into a
 * request first, and a wrong one ends the run with a usage line before any path is walked. Each
 * file found is then handled on its own: locked, loaded, and saved only when its format differs
 * from the one asked for, so one failure does not stop the rest. The failures gathered on the way
 * decide the exit code.
 */
#include "ConvertFormsCommand.h"

#include "CliCommands.h"
#include "CliMessages.h"
#include "FormDocument.h"
#include "FormJobLoad.h"
#include "FormMessages.h"
#include "ProjectRun.h"
#include "QuotedPath.h"
#include "SafeSave.h"
#include "SaveChoices.h"

#include <algorithm>
#include <optional>

namespace {

struct ConvertRequest {
    std::vector<std::string> paths;
    FormFormat format = FormFormat::Text;
    bool dryRun = false;
    SaveChoices save;
};

// Problem must come in empty: the loop and the checks after it go on only while it is, so the
// first thing wrong is the one reported.
std::optional<ConvertRequest> ReadRequest(const std::vector<std::string>& args, std::string& problem)
{
    ConvertRequest request;
    std::optional<std::string> format;
    for (std::size_t i = 1; i < args.size() && problem.empty(); ++i) {
        const std::string& arg = args[i];
        // True means the word was a save choice, even a wrong one: Problem is then set and ends
        // the loop.
        if (TakeSaveChoice(args, i, request.save, problem))
            continue;
        if (arg == "--dry-run") {
            request.dryRun = true;
        } else if (arg == "--to") {
            if (format)
                problem = "--to is given twice";
            else if (i + 1 == args.size() || args[i + 1].empty())
                problem = "--to needs a value";
            else
                format = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to count as an option and is taken as a path.
            problem = "unknown option " + arg;
        } else {
            request.paths.push_back(arg);
        }
    }
    if (problem.empty() && request.paths.empty())
        problem = "no file or folder given";
    if (problem.empty() && !format)
        problem = "say --to text or --to binary";
    // Format can be read here: had it been missing, the check before would have set Problem.
    if (problem.empty() && *format != "text" && *format != "binary")
        problem = "--to takes text or binary, not \"" + *format + "\"";
    if (!problem.empty())
        return std::nullopt;
    request.format = *format == "text" ? FormFormat::Text : FormFormat::Binary;
    return request;
}

enum class Outcome { Converted, LeftAlone, Failed };

// One file, all or nothing: read under its lock, saved in the other format.
Outcome ConvertOne(const std::string& fileName, const ConvertRequest& request, std::string& out, std::string& err)
{
    const std::string shown = QuotedPath(fileName);
    // Declared outside the try so that the lock lasts until the function returns, over both the
    // load and the save.
    std::optional<SaveLock> lock;
    try {
        lock.emplace(fileName);
    } catch (const FileError& e) {
        err += SaveFailedLine(fileName, e);
        return Outcome::Failed;
    }
    FormDocument form;
    const LoadStatus status = form.Load(fileName);
    if (!status.ok()) {
        err += LoadFailureLine(fileName, status);
        return Outcome::Failed;
    }
    // Both sides ask "binary?": a text form with --to text gives false == false and is left alone,
    // with no save and no new backup.
    if (form.IsBinary() == (request.format == FormFormat::Binary))
        return Outcome::LeftAlone;
    ApplySaveChoices(form, request.save);
    form.SetSaveFormat(request.format);
    const std::string formatName = request.format == FormFormat::Text ? "text" : "binary";
    if (request.dryRun) {
        // A dry run makes no save that could fail, so a form that can not take the format is found
        // here.
        const TextFormStatus format = form.CheckSaveFormat();
        if (!format.ok()) {
            err += "tessel-cli: " + BinarySaveFailureMessage(shown, format) + "\n";
            return Outcome::Failed;
        }
        out += shown + ": would be converted to " + formatName + "\n";
        return Outcome::Converted;
    }
    std::string lines;
    const bool saved = SaveFormForJob(form, fileName, lines);
    // Passed on whether or not the save worked.
    err += lines;
    if (!saved)
        return Outcome::Failed;
    out += shown + ": converted to " + formatName + "\n";
    return Outcome::Converted;
}

} // namespace

bool IsConvertInPlace(const std::vector<std::string>& args)
{
    return std::find(args.begin() + 1, args.end(), "-o") == args.end();
}

int ConvertForms(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string problem;
    const std::optional<ConvertRequest> request = ReadRequest(args, problem);
    if (!request) {
        err << UsageProblemLine(args[0], problem);
        return CliUsage;
    }
    const ProjectFiles project = WalkProject(request->paths, err);
    // Paths the walk could not read count as failures, even when every file found is converted.
    std::vector<std::string> failed = project.failedPaths;
    std::size_t converted = 0;
    for (const std::string& file : project.files) {
        std::string shown;
        std::string said;
        const Outcome outcome = ConvertOne(file, *request, shown, said);
        out << shown;
        err << said;
        if (outcome == Outcome::Converted)
            ++converted;
        else if (outcome == Outcome::Failed)
            failed.push_back(file);
    }
    // Files left alone count in the total only: of three forms, one already in the format,
    // "converted 2 of 3 files".
    const std::size_t total = project.files.size();
    err << (request->dryRun ? "would convert " : "converted ") << converted << " of " << total
        << (total == 1 ? " file\n" : " files\n");
    PrintFailed(failed, err);
    return failed.empty() ? CliOk : CliFailed;
}
