#include "ProjectRequest.h"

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
    return !arg.empty() && std::all_of(arg.begin(), arg.end(), [](unsigned char c) { return std::isdigit(c); })
           && LookAtPath(arg).kind == PathKind::Missing;
}

class Parser {
public:
    Parser(const std::vector<std::string>& args, std::string& problem) : args_(args), problem_(problem)
    {
        request_.mode = args[0] == "find" ? ProjectMode::Find : ProjectMode::Clear;
    }

    std::optional<ProjectRequest> Parse()
    {
        bool optionsEnded = false;
        for (std::size_t i = 1; i < args_.size(); ++i) {
            const std::string& arg = args_[i];
            if (optionsEnded || arg.size() < 2 || arg[0] != '-')
                request_.paths.push_back(arg);
            else if (arg == "--")
                optionsEnded = true;
            else if (!TakeOption(i))
                return std::nullopt;
        }
        if (!Check())
            return std::nullopt;
        return std::move(request_);
    }

private:
    bool Fail(std::string problem)
    {
        problem_ = std::move(problem);
        return false;
    }

    bool TakeValue(std::size_t& i, std::optional<std::string>& value)
    {
        if (value)
            return Fail(args_[i] + " is given twice");
        if (i + 1 == args_.size() || args_[i + 1].empty())
            return Fail(args_[i] + " needs a value");
        value = args_[++i];
        return true;
    }

    bool TakePreview(ProjectMode mode)
    {
        if (request_.mode != ProjectMode::Clear && request_.mode != mode)
            return Fail("--dry-run and --diff do not go together");
        request_.mode = mode;
        return true;
    }

    bool TakeOption(std::size_t& i)
    {
        const std::string& arg = args_[i];
        if (arg == "--class")
            return TakeValue(i, request_.selector.className);
        if (arg == "--name")
            return TakeValue(i, request_.selector.namePattern);
        const bool clearing = args_[0] == "clear";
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

    const std::vector<std::string>& args_;
    std::string& problem_;
    ProjectRequest request_;
};

} // namespace

bool IsProjectClear(const std::vector<std::string>& args)
{
    if (std::any_of(args.begin(), args.end(), IsSelector))
        return true;
    if (std::find(args.begin(), args.end(), "-o") != args.end())
        return false;
    return args.size() < 3 || std::none_of(args.begin() + 2, args.end(), LooksLikeLineNumber);
}

std::optional<ProjectRequest> ParseProjectRequest(const std::vector<std::string>& args, std::string& problem)
{
    return Parser(args, problem).Parse();
}
