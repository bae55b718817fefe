/*
 * Carries out the check command: reads its options, checks the form files found under the given
 * paths and reports the findings. CheckFile examines one form with the unit beside it, and the
 * results are gathered in one CheckProject, which is asked for its findings once all forms are in.
 * These are sorted, and then either written as a new baseline or filtered by the ignore rules and
 * the old baseline and printed as text or SARIF. Findings go to the output stream, while problems
 * and the summary go to the error stream.
 */
#include "CheckCommand.h"

#include "CheckFilters.h"
#include "CheckMessages.h"
#include "CliCommands.h"
#include "CliMessages.h"
#include "CommandLine.h"
#include "FileDiskTools.h"
#include "FolderFiles.h"
#include "FormDocument.h"
#include "GitAttributes.h"
#include "LargeBlockReuse.h"
#include "ProjectRun.h"
#include "QuotedPath.h"
#include "SarifLog.h"
#include "StrTools.h"
#include "UnitFile.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <ostream>

namespace {

struct CheckRequest {
    std::vector<std::string> paths;
    CheckRules rules;
    bool sarif = false;
    std::vector<IgnoreRule> ignores;
    std::optional<std::string> baseline;       // findings it holds are not reported
    std::optional<std::string> writeBaseline;  // where to write the findings as a baseline
};

class Parser : public CommandLine {
public:
    using CommandLine::CommandLine;

    // Gives the finished request, or none with the reason left in the problem text handed to the
    // constructor. The request is moved out, so a parser serves for one call only.
    std::optional<CheckRequest> Parse()
    {
        if (!ReadWords(request_.paths))
            return std::nullopt;
        if (request_.paths.empty()) {
            Fail("no file or folder given");
            return std::nullopt;
        }
        return std::move(request_);
    }

private:
    // Handles the option at position i and returns whether it was accepted. Rules are checked as
    // they are read, so a malformed one stops the command before a file is opened. Accepted
    // --deny, --reference-property and --ignore values are appended, so several of each add up.
    bool TakeOption(std::size_t& i) override
    {
        const std::string& arg = args_[i];
        std::vector<std::string> values;
        if (arg == "--deny") {
            if (!TakeRepeated(i, values))
                return false;
            std::optional<DenyRule> rule = ReadDenyRule(values.front());
            if (!rule)
                return Fail("--deny needs CLASS.PROPERTY=VALUE or *.PROPERTY=VALUE, not " + values.front());
            request_.rules.deny.push_back(std::move(*rule));
            return true;
        }
        if (arg == "--reference-property") {
            if (!TakeRepeated(i, values))
                return false;
            if (!IsDottedIdentifier(values.front()))
                return Fail("--reference-property needs a property's name, not " + values.front());
            request_.rules.referenceProperties.push_back(values.front());
            return true;
        }
        if (arg == "--ignore") {
            if (!TakeRepeated(i, values))
                return false;
            std::optional<IgnoreRule> rule = ReadIgnoreRule(values.front());
            if (!rule)
                return Fail("--ignore needs RULE or RULE:PATH with a rule of the check (" + RuleIds() + "), not "
                            + values.front());
            request_.ignores.push_back(std::move(*rule));
            return true;
        }
        if (arg == "--baseline")
            return TakeValue(i, request_.baseline);
        if (arg == "--write-baseline")
            return TakeValue(i, request_.writeBaseline);
        if (arg == "--format") {
            if (!TakeValue(i, format_))
                return false;
            // Only these two exact spellings pass; without the option the request keeps its
            // default, text.
            if (*format_ != "text" && *format_ != "sarif")
                return Fail("--format takes text or sarif, not \"" + *format_ + "\"");
            request_.sarif = *format_ == "sarif";
            return true;
        }
        return Fail("unknown option " + arg);
    }

    // Joins the ids with commas for the error message. It walks the kinds by number, from 0 to
    // FindingKindCount - 1, so the kinds must be numbered without gaps.
    static std::string RuleIds()
    {
        std::string ids;
        for (std::size_t k = 0; k < FindingKindCount; ++k)
            ids.append(k == 0 ? "" : ", ").append(FindingRuleId(static_cast<FindingKind>(k)));
        return ids;
    }

    CheckRequest request_;
    std::optional<std::string> format_;
};

// The baseline the request names, read; none when it names none. False
// (with the reason on Err) when it can not be read.
bool LoadBaseline(const CheckRequest& request, Baseline& baseline, std::ostream& err)
{
    // Without the option the baseline stays empty and accepts nothing, which is no failure.
    if (!request.baseline)
        return true;
    std::string text;
    const ReadStatus read = ReadWholeFile(*request.baseline, text);
    if (!read.ok()) {
        // The system's reason is added only when there is an error number to explain.
        err << "tessel-cli: " << QuotedPath(*request.baseline) << ": the baseline can not be read"
            << (read.systemError ? ": " + ErrorText(read.systemError) : std::string()) << '\n';
        return false;
    }
    baseline = ReadBaseline(text);
    // A malformed line fails the whole command instead of being skipped, since findings it was
    // meant to accept would otherwise be reported as new.
    if (!baseline.ok()) {
        err << QuotedPath(*request.baseline) << ':' << baseline.badLine
            << ": error: a baseline line is RULE, FILE, SUBJECT and MESSAGE separated by tabs, as --write-baseline writes them\n";
        return false;
    }
    return true;
}

// What one job hands back. CheckFile fills the form and, when needed, err; out stays empty because
// findings are printed only after the whole project is known.
struct CheckReport {
    CheckedForm form;
    std::string out;
    std::string err;  // a unit that could not be read
};

// The unit beside the form, read; none when there is none or it can not be
// read (then Err says so).
std::optional<UnitText> ReadUnit(const std::string& formName, std::string& text, std::string& err)
{
    // The caller owns the text and keeps it until the form has been checked. A unit that can not
    // be read costs only a warning.
    const UnitFiles files = FindUnitBeside(formName);
    if (files.unit.empty())
        return std::nullopt;
    const ReadStatus status = ReadWholeFile(files.unit, text);
    if (!status.ok()) {
        err += "tessel-cli: " + QuotedPath(files.unit) + ": warning: the unit can not be read"
               + (status.systemError ? ": " + ErrorText(status.systemError) : std::string())
               + "; its form is checked without it\n";
        return std::nullopt;
    }
    return UnitText{files.unit, text, files.language};
}

// Checks one form and keeps all it learns in its own report, messages included, so jobs do not
// write to shared streams or to the project.
CheckReport CheckFile(const std::string& fileName, const CheckRules& rules)
{
    CheckReport report;
    PreparedForm prepared = PrepareForm(fileName);
    // A form that can not be read becomes a report as well, so it shows up among the results and
    // the other files are still checked.
    if (!prepared.status.ok()) {
        report.form = UnreadableForm(fileName, prepared.status);
        return report;
    }
    std::string unitText;
    const std::optional<UnitText> unit = ReadUnit(fileName, unitText, report.err);
    report.form = ReadCheckedForm(fileName, prepared.lines, unit, rules);
    // A binary form gets a further check, which needs the text attributes Git has for the file and
    // whether a zero byte occurs anywhere in its bytes.
    if (prepared.binary) {
        const std::string& bytes = prepared.binary->bytes;
        CheckBinaryForm(report.form, ReadGitTextAttributes(fileName), std::memchr(bytes.data(), 0, bytes.size()) != nullptr);
    }
    return report;
}

void PrintText(const std::vector<CheckFinding>& findings, std::ostream& out)
{
    for (const CheckFinding& f : findings) {
        const std::string shown = QuotedPath(f.file);
        // Gives lines such as "Main.dfm:12: error: " followed by the finding's text; every level
        // other than Error is shown as a warning.
        out << shown << ':' << f.line << (LevelOf(f.kind) == FindingLevel::Error ? ": error: " : ": warning: ")
            << FindingText(f, shown) << '\n';
    }
}

bool WriteBaseline(const std::string& text, const std::string& fileName, std::ostream& err)
{
    bool written = false;
    // Writing can fail by an exception or by returning false; both end in the same message and
    // result.
    try {
        written = WriteStrToFile(text, fileName);
    } catch (const FileError&) {
    }
    if (!written)
        err << "tessel-cli: " << QuotedPath(fileName) << ": the baseline can not be written: " << ErrorText(errno) << '\n';
    return written;
}

} // namespace

// Returns CliUsage for a bad command line, and CliFailed when errors remain, a path failed, the
// baseline could not be used or memory ran out.
int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const CliTerminal& terminal)
{
    std::string problem;
    const std::optional<CheckRequest> request = Parser(args, problem).Parse();
    if (!request) {
        err << UsageProblemLine(args[0], problem);
        return CliUsage;
    }
    Baseline baseline;
    // The baseline is loaded before the folders are walked, so a bad one is reported without the
    // cost of a check.
    if (!LoadBaseline(*request, baseline, err))
        return CliFailed;
    ReuseLargeBlocks();
    const ProjectFiles files = WalkProject(request->paths, err);
    CheckProject project;
    try {
        // The first function does the checking of one file, and the second hands its form to the
        // project. Only the second touches the project, so keep additions to it there.
        RunJobsInOrder<CheckReport>(
            files.files, WorkersFor(false), out, err, terminal,
            [&](std::size_t i) { return CheckFile(files.files[i], request->rules); },
            [&](std::size_t, const CheckReport& report) { project.Add(report.form); });
    } catch (const std::bad_alloc&) {
        // A check cut short by lack of memory prints no findings, as those of a partial project
        // could mislead.
        err << RunOutOfMemoryLine(false);
        return CliFailed;
    }
    // The project can judge across forms only when all are added, so the findings are asked for
    // here and not per file.
    std::vector<CheckFinding> findings = project.Findings();
    SortFindings(findings);
    if (request->writeBaseline) {
        // The ignore rules apply, but an empty baseline is passed in place of the loaded one.
        // Findings the old baseline accepts are therefore written again and not lost when both
        // options name the same file.
        const std::vector<CheckFinding> kept = UnacceptedFindings(findings, Baseline(), request->ignores);
        if (!WriteBaseline(BaselineText(kept), *request->writeBaseline, err))
            return CliFailed;
        err << "wrote " << Counted(kept.size(), "finding") << " to the baseline " << QuotedPath(*request->writeBaseline)
            << '\n';
        // Errors among the findings do not fail this run, since they have just been accepted into
        // the baseline.
        return CliOk;
    }
    // The baseline is not needed after this and is moved. The counts below cover only the findings
    // that are left.
    findings = UnacceptedFindings(std::move(findings), std::move(baseline), request->ignores);
    std::size_t errors = 0;
    for (const CheckFinding& f : findings)
        errors += LevelOf(f.kind) == FindingLevel::Error ? 1 : 0;
    // Only the log or the findings go to out; the summary goes to err, so a redirected SARIF log
    // stays a valid document.
    if (request->sarif)
        out << SarifLog(findings, TESSEL_VERSION);
    else
        PrintText(findings, out);
    // Whatever is not an error counts as a warning: five findings with two errors leave three
    // warnings.
    err << "checked " << Counted(files.files.size(), "file") << ": " << Counted(errors, "error") << ", "
        << Counted(findings.size() - errors, "warning") << '\n';
    PrintFailed(files.failedPaths, err);
    // Warnings alone leave the status at CliOk, but a path that could not be walked fails the run
    // even without a single finding.
    return errors > 0 || !files.failedPaths.empty() ? CliFailed : CliOk;
}
