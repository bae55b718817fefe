/*
 * Turns the words of a find or clear command into a ProjectRequest, and decides whether a clear is
 * a project command at all. Parser sets the mode from the first word, reads the rest with
 * TakeOption handling the options, and runs Check last, once paths and selector are complete. A
 * broken rule ends in Fail, and the caller gets no request.
 */
#include "ProjectRequest.h"

#include "CommandLine.h"
#include "FolderWalk.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsSelector(const std::string& arg)
{
    return arg == "--class" || arg == "--name";
}

// A line number of the single-file clear, put among paths by mistake. A
// file really named so is a path.
bool LooksLikeLineNumber(const std::string& arg)
{
    // The test for empty is needed, as all_of holds for no characters. The disk is looked at only
    // for a word of digits: "12" counts as a line number unless LookAtPath finds something of that
    // name.
    return !arg.empty() && std::all_of(arg.begin(), arg.end(), [](unsigned char c) { return std::isdigit(c); })
           && LookAtPath(arg).kind == PathKind::Missing;
}

class Parser : public CommandLine {
public:
    Parser(const std::vector<std::string>& args, std::string& problem) : CommandLine(args, problem)
    {
        request_.mode = args[0] == "find" ? ProjectMode::Find : ProjectMode::Clear;
    }

    std::optional<ProjectRequest> Parse()
    {
        if (!ReadWords(request_.paths) || !Check())
            return std::nullopt;
        // Moves the request out, so a Parser is good for one Parse.
        return std::move(request_);
    }

private:
    bool TakePreview(ProjectMode mode) { return CommandLine::TakePreview(request_.mode, ProjectMode::Clear, mode); }

    bool TakeOption(std::size_t& i) override
    {
        const std::string& arg = args_[i];
        if (arg == "--class")
            return TakeRepeated(i, request_.selector.classPatterns);
        if (arg == "--name")
            return TakeRepeated(i, request_.selector.namePatterns);
        const bool clearing = args_[0] == "clear";
        if (clearing && arg == "--project")
            return TakeValue(i, request_.project);
        std::string problem;
        if (clearing && TakeSaveChoice(args_, i, request_.save, problem))
            return problem.empty() || Fail(problem);
        if (clearing && arg == "--keep-place")
            request_.removal.keepPlace = true;
        else if (clearing && arg == "--drop-references")
            request_.removal.dropReferences = true;
        else if (clearing && arg == "--text")
            request_.binaryAsText = true;
        else if (clearing && arg == "--form-only")
            request_.formOnly = true;
        else if (clearing && arg == "--dry-run")
            return TakePreview(ProjectMode::DryRun);
        else if (clearing && arg == "--diff")
            return TakePreview(ProjectMode::Diff);
        else if (clearing && arg == "-o")
            return Fail("-o is only for one file with line numbers");
        else
            return Fail("unknown option " + arg);
        return true;
    }

    bool Check()
    {
        if (request_.paths.empty())
            return Fail("no file or folder given");
        if (request_.mode == ProjectMode::Find)
            return true;
        if (request_.selector.empty())
            return Fail("say which objects to clear: --class or --name, or header lines after one file");
        if (std::any_of(request_.paths.begin(), request_.paths.end(), LooksLikeLineNumber))
            return Fail("line numbers and --class or --name do not go together");
        return true;
    }

    ProjectRequest request_;
};

} // namespace

bool IsProjectClear(const std::vector<std::string>& args)
{
    // Comes before the -o test, so that -o beside a selector reaches TakeOption and its own
    // message.
    if (std::any_of(args.begin(), args.end(), IsSelector))
        return true;
    if (std::find(args.begin(), args.end(), "-o") != args.end())
        return false;
    // The command and the first path are skipped, and the size test keeps begin() + 2 within the
    // vector. "clear a.dfm 12" is a clear by line number, unless a file 12 exists; "clear a.dfm
    // b.dfm" is a project command.
    return args.size() < 3 || std::none_of(args.begin() + 2, args.end(), LooksLikeLineNumber);
}

std::optional<ProjectRequest> ParseProjectRequest(const std::vector<std::string>& args, std::string& problem)
{
    return Parser(args, problem).Parse();
}
