/*
 * Removes the properties that match the patterns from form files, or previews the result as a list
 * or a diff. RunStripCommand parses the arguments into one StripRequest, collects the files and
 * has StripFile run a Job for each. A job treats stripping as a class replacement in which objects
 * keep their class and lose the matching properties. The jobs share the request read-only, and
 * each returns its own StripReport, from which the closing counts and the exit code are made.
 */
#include "StripCommand.h"

#include "ClassReplacement.h"
#include "CliCommands.h"
#include "CliMessages.h"
#include "CommandLine.h"
#include "FileDiskTools.h"
#include "FolderFiles.h"
#include "FormDocument.h"
#include "FormFile.h"
#include "FormJobLoad.h"
#include "FormMessages.h"
#include "LargeBlockReuse.h"
#include "LineBreakChoice.h"
#include "ProjectRun.h"
#include "QuotedPath.h"
#include "ReplaceDiff.h"
#include "SafeSave.h"
#include "SaveChoices.h"
#include "StrTools.h"
#include "StripPatterns.h"

#include <deque>
#include <map>
#include <new>
#include <optional>
#include <ostream>

namespace {

// Only Strip saves files. The previews go through the same plan and the same check of the save
// format, and stop before the save.
enum class StripMode { Strip, DryRun, Diff };

struct StripRequest {
    StripMode mode = StripMode::Strip;
    std::vector<std::string> paths;
    std::vector<StripPattern> patterns;
    SaveChoices save;
};

// Serves for one Parse, which moves the request out. listFailed separates a skip list that can not
// be read, or is UTF-16 or UTF-32, from a wrong command line: the first ends in CliFailed, the
// second in CliUsage. A malformed line within a readable list counts as a usage error.
class Parser : public CommandLine {
public:
    Parser(const std::vector<std::string>& args, std::string& problem, bool& listFailed)
        : CommandLine(args, problem), listFailed_(listFailed)
    {
    }

    std::optional<StripRequest> Parse()
    {
        if (!ReadWords(request_.paths) || !Check())
            return std::nullopt;
        return std::move(request_);
    }

private:
    bool TakeOption(std::size_t& i) override
    {
        const std::string& arg = args_[i];
        std::vector<std::string> values;
        if (arg == "--property") {
            if (!TakeRepeated(i, values))
                return false;
            std::optional<StripPattern> pattern = ReadStripPattern(values.front());
            if (!pattern)
                return Fail("--property needs Class.Property or *.Property, not " + QuotedPath(values.front()));
            request_.patterns.push_back(std::move(*pattern));
            return true;
        }
        // Patterns of a skip list join those given with --property in one list, so the two options
        // can be combined.
        if (arg == "--skip-list")
            return TakeRepeated(i, values) && ReadList(values.front());
        // TakeSaveChoice returns true even for a bad value, so this starts empty and its text
        // decides whether the option is accepted.
        std::string problem;
        if (TakeSaveChoice(args_, i, request_.save, problem))
            return problem.empty() || Fail(problem);
        if (arg == "--dry-run")
            return TakePreview(request_.mode, StripMode::Strip, StripMode::DryRun);
        if (arg == "--diff")
            return TakePreview(request_.mode, StripMode::Strip, StripMode::Diff);
        return Fail("unknown option " + arg);
    }

    bool ReadList(const std::string& fileName)
    {
        std::string text;
        const ReadStatus read = ReadWholeFile(fileName, text);
        if (!read.ok()) {
            listFailed_ = true;
            return Fail(QuotedPath(fileName) + ": the skip list can not be read"
                        + (read.systemError ? ": " + ErrorText(read.systemError) : std::string()));
        }
        // The list is split and trimmed as single bytes, which would leave zero bytes inside the
        // patterns of a UTF-16 or UTF-32 text.
        const LoadFailure encoding = KindOfContent(text);
        if (encoding == LoadFailure::Utf16Text || encoding == LoadFailure::Utf32Text) {
            listFailed_ = true;
            return Fail(QuotedPath(fileName) + ": the skip list is " + (encoding == LoadFailure::Utf16Text ? "UTF-16" : "UTF-32")
                        + " text; save it as UTF-8 or in a single-byte encoding");
        }
        // Patterns above a bad line have already been added when this fails; they are of no
        // consequence, since a failed parse returns no request.
        const SkipListStatus status = ReadSkipList(text, request_.patterns);
        if (!status.ok())
            return Fail(QuotedPath(fileName) + ":" + std::to_string(status.line) + ": " + status.reason);
        return true;
    }

    bool Check()
    {
        if (request_.paths.empty())
            return Fail("no file or folder given");
        if (request_.patterns.empty())
            return Fail("say which properties to strip with --property Class.Property or --skip-list FILE");
        return true;
    }

    bool& listFailed_;
    StripRequest request_;
};

// What became of one file. The outcome is Changed in a preview too, meaning that a strip would
// change the file.
struct StripReport {
    enum class Outcome { Untouched, Changed, Failed };
    Outcome outcome = Outcome::Untouched;
    std::size_t properties = 0;
    std::string out;
    std::string err;
};

// Handles one file for one call of Run, which moves the report out. The file name and the request
// are held by reference, so both must outlive the job.
class Job {
public:
    Job(const std::string& fileName, const StripRequest& request)
        : fileName_(fileName), shown_(QuotedPath(fileName)), request_(request)
    {
    }

    StripReport Run()
    {
        // Declared at this level so that it lives until Run returns, past the save in Finish; in a
        // narrower scope it would end between load and save.
        std::optional<SaveLock> lock;
        std::string problem;
        // False with an empty problem is no failure: the file is passed by with an untouched
        // report.
        if (!LockAndLoadForJob(fileName_, request_.mode == StripMode::Strip, lock, form_, problem))
            return problem.empty() ? std::move(report_) : Fail(std::move(problem));
        ClassReplacement plan = PlanClassReplacement(form_.Lines(), Targets(), form_.IsBinary());
        // One unreadable place fails the whole file. Nothing has been edited yet, so no
        // half-applied plan can reach the save.
        if (!plan.ok())
            return Fail(shown_ + ":" + std::to_string(plan.errorLine) + ": error: "
                        + (plan.failure == ClearFailure::LookAlike ? "a line looks like a block line but is not written as one"
                                                                   : "an object has no closing end")
                        + "; the file was left as it was\n");
        DropUnchanged(plan.edits);
        for (const ReplacedObject& object : plan.objects) {
            for (const PropertyOutcome& property : object.properties) {
                // The plan reports the fate of other properties as well; only the dropped ones are
                // counted and listed.
                if (property.fate != PropertyFate::Dropped)
                    continue;
                ++report_.properties;
                if (request_.mode != StripMode::Diff)
                    report_.out.append(shown_).append(":").append(std::to_string(property.line + 1)).append(": ")
                        .append(object.name.empty() ? object.oldClass : object.name).append(".").append(property.name).append("\n");
            }
        }
        // Without a match the file never reaches Finish, so it is not rewritten merely to change
        // its line breaks.
        if (report_.properties == 0)
            return std::move(report_);
        Finish(plan);
        return std::move(report_);
    }

private:
    StripReport Fail(std::string message)
    {
        MarkFailed(std::move(message));
        return std::move(report_);
    }
    // The report says only that the file failed, and why.
    void MarkFailed(std::string message)
    {
        // Starting from a fresh report also discards the properties listed so far, which would
        // otherwise read as stripped in a file that failed.
        report_ = StripReport();
        report_.outcome = StripReport::Outcome::Failed;
        report_.err = std::move(message);
    }

    // Every object with patterns for its class, which keeps its class.
    std::vector<ReplacementTarget> Targets()
    {
        std::vector<ReplacementTarget> targets;
        // Remembers the answer for each class name met. With 300 TLabel objects in a form, the
        // patterns are matched against TLabel once.
        std::map<std::string, const ReplacementRules*> byClass;
        const MemoryOutline& outline = form_.Outline();
        for (std::size_t e = 0; e < outline.size(); ++e) {
            const auto entry = static_cast<Outline::Entry>(e);
            const std::string type(outline.Class(entry));
            auto known = byClass.find(type);
            if (known == byClass.end()) {
                ReplacementRules rules;
                rules.newClass = type;
                rules.drops = DropsFor(request_.patterns, type);
                // A null pointer is stored for a class without patterns, so that it too is looked
                // up only once and yields no target.
                known = byClass.emplace(type, rules.drops.empty() ? nullptr : &rules_.emplace_back(std::move(rules))).first;
            }
            if (known->second)
                targets.push_back({outline.HeaderLine(entry) - 1, known->second});
        }
        return targets;
    }

    // The headers keep their class: their edits change nothing.
    void DropUnchanged(std::vector<LineEdit>& edits) const
    {
        std::vector<LineEdit> kept;
        for (LineEdit& edit : edits) {
            // Only an edit that puts back exactly the same single line is left out; one that
            // becomes no lines or several is kept.
            if (!(edit.becomes.size() == 1 && edit.becomes.front() == form_.Lines()[edit.line]))
                kept.push_back(std::move(edit));
        }
        edits = std::move(kept);
    }

    // The order matters: the line break comparison and the diff need the lines as they were read,
    // and the edits are numbered by those lines, so both come before ReplaceText. The save comes
    // last, after the format check.
    void Finish(const ClassReplacement& plan)
    {
        // A binary form takes CR LF here without a look at the option, and the test below gives it
        // no line break warning.
        const LineBreakMode breaks = form_.IsBinary() ? LineBreakMode::CrLf : LineBreaksFor(fileName_, request_.save.lineBreaks);
        form_.SetBackupStyle(request_.save.backup);
        const bool breaksChange = !form_.IsBinary() && form_.Lines().BreaksChange(breaks);
        if (request_.mode == StripMode::Diff)
            report_.out = FormEditsDiff(shown_, form_.Lines(), plan.edits, breaks);
        form_.SetLineBreaks(breaks);
        form_.ReplaceText(TextWithEdits(form_.Lines(), plan.edits));
        // Done in previews as well, so a dry run or diff already reports a form whose stripped
        // text can not be saved in its format.
        const TextFormStatus format = form_.CheckSaveFormat();
        if (!format.ok()) {
            MarkFailed("tessel-cli: " + BinarySaveFailureMessage(shown_, format) + "\n");
            return;
        }
        report_.outcome = StripReport::Outcome::Changed;
        if (breaksChange)
            report_.err.append(shown_)
                .append(": warning: ")
                .append(LineBreakChangeText(breaks, request_.mode == StripMode::Strip))
                .append("\n");
        if (request_.mode != StripMode::Strip)
            return;
        std::string lines;
        // On success lines holds remarks to add to the warnings; on failure it holds the reason,
        // which replaces the whole report.
        if (SaveFormForJob(form_, fileName_, lines))
            report_.err += lines;
        else
            MarkFailed(std::move(lines));
    }

    const std::string& fileName_;
    const std::string shown_;
    const StripRequest& request_;
    FormDocument form_;
    // A deque keeps earlier elements in place when it grows at the end; in a vector, a later class
    // could move the rules and leave the targets with dangling pointers.
    std::deque<ReplacementRules> rules_;  // the targets point into it
    StripReport report_;
};

// Turns running out of memory into a failed report for this file alone, so the other files still
// get their turn. The catch in RunStripCommand is for memory that runs out outside a job.
StripReport StripFile(const std::string& fileName, const StripRequest& request)
{
    try {
        return Job(fileName, request).Run();
    } catch (const std::bad_alloc&) {
        StripReport report;
        report.outcome = StripReport::Outcome::Failed;
        report.err = "tessel-cli: " + QuotedPath(fileName) + ": out of memory; the file was not changed.\n";
        return report;
    }
}

} // namespace

int RunStripCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const CliTerminal& terminal)
{
    std::string problem;
    bool listFailed = false;
    const std::optional<StripRequest> request = Parser(args, problem, listFailed).Parse();
    if (!request) {
        err << UsageProblemLine(args[0], problem);
        return listFailed ? CliFailed : CliUsage;
    }
    ReuseLargeBlocks();
    const ProjectFiles project = WalkProject(request->paths, err);
    // Comes before any job starts, so a refused run has changed no file.
    if (RefuseWithoutEveryPath(project, args[0], err))
        return CliFailed;
    std::vector<std::string> failed;
    std::size_t properties = 0;
    std::size_t changed = 0;
    const bool saving = request->mode == StripMode::Strip;
    try {
        RunJobsInOrder<StripReport>(
            project.files, WorkersFor(saving), out, err, terminal,
            [&](std::size_t i) { return StripFile(project.files[i], *request); },
            [&](std::size_t i, const StripReport& report) {
                // These totals have no lock, so this function must not run for two reports at
                // once; the one before it touches only its own file's job.
                if (report.outcome == StripReport::Outcome::Failed)
                    failed.push_back(project.files[i]);
                changed += report.outcome == StripReport::Outcome::Changed ? 1 : 0;
                properties += report.outcome == StripReport::Outcome::Changed ? report.properties : 0;
            });
    } catch (const std::bad_alloc&) {
        err << RunOutOfMemoryLine(saving);
        return CliFailed;
    }
    // The summary goes to err, which leaves out to the list or the diff. A strip might end with
    // "stripped 3 properties in 2 of 5 files".
    err << (saving ? "stripped " : "would strip ") << properties << (properties == 1 ? " property" : " properties")
        << " in " << changed << " of " << Counted(project.files.size(), "file") << '\n';
    PrintFailed(failed, err);
    // One failed file is enough for CliFailed, in previews too, even though the others were
    // handled.
    return failed.empty() ? CliOk : CliFailed;
}
