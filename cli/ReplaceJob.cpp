#include "ReplaceJob.h"

#include "CliMessages.h"
#include "FileDiskTools.h"
#include "FormDocument.h"
#include "FormMessages.h"
#include "FormProperties.h"
#include "LineBreakChoice.h"
#include "ReplaceDiff.h"
#include "SafeSave.h"
#include "ShellPattern.h"
#include "StrTools.h"
#include "UnitClassReplacement.h"
#include "UnitFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

namespace {

std::string Lower(std::string_view s)
{
    std::string lower(s);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    return lower;
}

std::string FirstPart(std::string_view name)
{
    return Lower(name.substr(0, name.find('.')));
}

const ClassPair* PairFor(const ReplaceRequest& request, std::string_view name, std::string_view type)
{
    if (request.namePattern && !MatchesShellPattern(*request.namePattern, std::string(name)))
        return nullptr;
    for (const ClassPair& pair : request.pairs) {
        if (SameIgnoringCase(pair.oldClass, type))
            return &pair;
    }
    return nullptr;
}

std::string FailureText(const ClassReplacement& plan)
{
    if (plan.failure == ClearFailure::LookAlike)
        return "line " + std::to_string(plan.errorLine) + " looks like a block line but is not written as one";
    return "an object to replace has no closing end";
}

// A unit's new text and what to say about it.
struct UnitWork {
    std::string path;
    std::string before;
    std::string after;
    FileStamp stamp;
};

class Job {
public:
    Job(const std::string& fileName, const ReplaceRequest& request, const PropertyCensus* census)
        : fileName_(fileName), request_(request), census_(census)
    {
    }

    ReplaceReport Run()
    {
        std::optional<SaveLock> lock;
        if (request_.mode == ReplaceMode::Replace) {
            try {
                lock.emplace(fileName_);
            } catch (const FileError& e) {
                Fail(SaveFailedLine(fileName_, e));
                return std::move(report_);
            }
        }
        if (!Load())
            return std::move(report_);
        std::vector<ClassPair> pairs = request_.pairs;  // with the drops of unknown properties, when asked
        std::vector<ReplacementTarget> targets = Targets(pairs);
        if (targets.empty())
            return std::move(report_);
        ClassReplacement plan = PlanClassReplacement(form_.Lines(), targets, form_.IsBinary());
        if (!plan.ok()) {
            Fail(fileName_ + ":" + std::to_string(plan.errorLine) + ": error: " + FailureText(plan)
                 + "; the file was left as it was\n");
            return std::move(report_);
        }
        if (census_ && CheckProperties(plan, pairs) && request_.unknown == UnknownProperties::Dropped) {
            targets = Targets(pairs);
            plan = PlanClassReplacement(form_.Lines(), targets, form_.IsBinary());
        }
        Finish(plan);
        return std::move(report_);
    }

private:
    void Fail(std::string message)
    {
        report_ = ReplaceReport();
        report_.outcome = ReplaceReport::Outcome::Failed;
        report_.err = std::move(message);
    }

    void Warn(std::string_view file, std::size_t line, const std::string& text)
    {
        report_.err.append(file);
        if (line > 0)
            report_.err.append(":").append(std::to_string(line));
        report_.err.append(": warning: ").append(text).append("\n");
        ++report_.warnings;
    }

    bool Load()
    {
        const LoadStatus status = form_.Load(fileName_);
        if (status.ok())
            return true;
        const bool blank = status.failure == LoadFailure::MissingOrBlank && StampOf(fileName_);
        if (!blank)
            Fail(LoadFailureLine(fileName_, status));
        return false;
    }

    std::vector<ReplacementTarget> Targets(const std::vector<ClassPair>& pairs)
    {
        std::vector<ReplacementTarget> targets;
        const MemoryOutline& outline = form_.Outline();
        for (std::size_t e = 0; e < outline.size(); ++e) {
            const auto entry = static_cast<Outline::Entry>(e);
            const ClassPair* pair = PairFor(request_, outline.Name(entry), outline.Class(entry));
            if (pair)
                targets.push_back({outline.HeaderLine(entry) - 1, &pairs[static_cast<std::size_t>(pair - request_.pairs.data())].rules});
        }
        return targets;
    }

    // Warns of kept properties no object of the new class in the project
    // sets; with drops asked for, adds them to the pairs' drops. True when
    // any was found.
    bool CheckProperties(const ClassReplacement& plan, std::vector<ClassPair>& pairs)
    {
        bool found = false;
        for (const ReplacedObject& object : plan.objects) {
            const auto known = census_->setByClass.find(Lower(object.newClass));
            if (known == census_->setByClass.end())
                continue;  // the project has none: nothing to go by (said once for the run)
            for (const PropertyOutcome& property : object.properties) {
                const std::string part = FirstPart(property.name);
                if (property.fate != PropertyFate::Kept || known->second.count(part) != 0)
                    continue;
                found = true;
                ++report_.unknownProperties;
                const std::string shown = property.name.substr(0, property.name.find('.'));
                const bool drop = request_.unknown == UnknownProperties::Dropped;
                Warn(fileName_, LineAfterEdits(plan.edits, drop ? object.header : property.line) + 1,
                     object.name + "." + property.name + ": no " + object.newClass + " in this project sets " + shown + "; "
                         + object.newClass + " may not have it" + (drop ? ", so it was dropped" : ""));
                if (drop) {
                    for (ClassPair& pair : pairs) {
                        if (SameIgnoringCase(pair.rules.newClass, object.newClass) && SameIgnoringCase(pair.oldClass, object.oldClass))
                            pair.rules.drops.push_back(shown);
                    }
                }
            }
        }
        return found;
    }

    void Finish(const ClassReplacement& plan)
    {
        const LineBreakMode breaks = LineBreaksFor(fileName_, request_.save.lineBreaks);
        form_.SetBackupStyle(request_.save.backup);
        const bool breaksChange = !form_.IsBinary() && form_.Lines().BreaksChange(breaks);
        std::string diff;
        if (request_.mode == ReplaceMode::Diff)
            diff = FormEditsDiff(fileName_, form_.Lines(), plan.edits);
        const std::string text = TextWithEdits(form_.Lines(), plan.edits);
        std::optional<UnitWork> unit;
        if (!request_.formOnly)
            unit = FollowUnit(plan);
        if (report_.outcome == ReplaceReport::Outcome::Failed)
            return;
        form_.SetLineBreaks(breaks);
        form_.ReplaceText(text);
        const TextFormStatus format = form_.CheckSaveFormat();
        if (!format.ok()) {
            Fail("tessel-cli: " + BinarySaveFailureMessage(fileName_, format) + "\n");
            return;
        }
        report_.outcome = ReplaceReport::Outcome::Changed;
        report_.objects = plan.objects.size();
        report_.unitUpdated = unit.has_value();
        if (request_.mode == ReplaceMode::Diff) {
            report_.out = diff;
            if (unit)
                report_.out += TextDiff(unit->path, unit->before, unit->after);
        } else {
            for (const ReplacedObject& object : plan.objects) {
                report_.out.append(fileName_).append(":").append(std::to_string(LineAfterEdits(plan.edits, object.header) + 1));
                report_.out.append(": ").append(object.name).append(" : ").append(object.oldClass).append(" -> ");
                report_.out.append(object.newClass).append("\n");
            }
        }
        if (breaksChange)
            Warn(fileName_, 0, request_.mode == ReplaceMode::Replace ? "saving changed its line breaks to CR LF"
                                                                     : "saving would also change its line breaks to CR LF");
        if (request_.mode == ReplaceMode::Replace)
            Save(unit);
    }

    // The unit's new text, or none when it has none or stays as it is.
    std::optional<UnitWork> FollowUnit(const ClassReplacement& plan)
    {
        const UnitFiles files = FindUnitBeside(fileName_);
        if (files.unit.empty())
            return std::nullopt;
        UnitWork work;
        work.path = files.unit;
        const ReadStatus read = ReadWholeFile(files.unit, work.before, &work.stamp);
        if (!read.ok()) {
            Fail("tessel-cli: " + files.unit + ": can not be read"
                 + (read.systemError ? std::string(": ") + std::strerror(read.systemError) : std::string())
                 + "; the form and its unit were left as they were\n");
            return std::nullopt;
        }
        const MemoryOutline& outline = form_.Outline();
        UnitReplacementRequest unitRequest;
        unitRequest.formClass = outline.size() > 0 ? std::string(outline.Class(0)) : std::string();
        for (const ReplacedObject& object : plan.objects) {
            if (!object.name.empty())
                unitRequest.retypes.push_back({object.name, object.newClass});
            const bool listed = std::any_of(unitRequest.oldClasses.begin(), unitRequest.oldClasses.end(),
                                            [&](const std::string& c) { return SameIgnoringCase(c, object.oldClass); });
            if (!listed)
                unitRequest.oldClasses.push_back(object.oldClass);
        }
        for (const std::string& old : unitRequest.oldClasses) {
            bool left = false;
            for (std::size_t e = 0; e < outline.size() && !left; ++e) {
                const auto entry = static_cast<Outline::Entry>(e);
                left = SameIgnoringCase(outline.Class(entry), old) && !PairFor(request_, outline.Name(entry), old);
            }
            if (!left)
                unitRequest.goneClasses.push_back(old);
        }
        unitRequest.addUnit = request_.addUnit.value_or(std::string());
        const UnitReplacement result = ReplaceClassesInUnit(work.before, files.language, unitRequest);
        if (!result.classFound) {
            Warn(files.unit, 0, "declares no class " + unitRequest.formClass + "; the unit was left as it was");
            return std::nullopt;
        }
        WarnAboutUnit(files, result);
        work.after = result.text;
        if (work.after == work.before)
            return std::nullopt;
        return work;
    }

    // One warning a line and class, however often the line names it.
    void WarnOfUses(const std::string& file, const std::vector<ClassUse>& uses)
    {
        for (std::size_t i = 0; i < uses.size(); ++i) {
            if (i == 0 || uses[i].line != uses[i - 1].line || uses[i].className != uses[i - 1].className)
                Warn(file, uses[i].line, uses[i].className + " is still named here");
        }
    }

    void WarnAboutUnit(const UnitFiles& files, const UnitReplacement& result)
    {
        WarnOfUses(files.unit, result.remainingUses);
        // A C++Builder form's code is in the .cpp beside its header.
        std::vector<ClassUse> sourceUses;
        std::string source;
        if (!files.source.empty() && ReadWholeFile(files.source, source).ok()) {
            std::vector<std::string> classes;
            for (const UnitReference& ref : result.mayBeUnneeded)
                classes.push_back(ref.forClass);
            for (const ClassUse& use : result.remainingUses)
                classes.push_back(use.className);
            sourceUses = ClassUsesIn(source, files.language, classes);
        }
        WarnOfUses(files.source, sourceUses);
        for (const UnitReference& ref : result.mayBeUnneeded) {
            const bool usedInSource = std::any_of(sourceUses.begin(), sourceUses.end(),
                                                  [&](const ClassUse& use) { return SameIgnoringCase(use.className, ref.forClass); });
            if (usedInSource)
                continue;
            if (ref.unit.empty())
                Warn(files.unit, 0, "the form holds no " + ref.forClass + " any more; the unit that declares it may no longer be needed");
            else
                Warn(files.unit, ref.line, ref.unit + " may no longer be needed: the form holds no " + ref.forClass + " any more");
        }
    }

    // The form, then its unit; when the unit can not be saved, the form's
    // previous text is put back, so that the two stay as they were.
    void Save(const std::optional<UnitWork>& unit)
    {
        std::optional<SaveLock> unitLock;
        std::string formBefore;
        try {
            if (unit) {
                unitLock.emplace(unit->path);
                if (StampOf(unit->path) != unit->stamp)
                    throw FileError("was changed by another program while it was read; the form and its unit were left as they were");
                if (!ReadWholeFile(fileName_, formBefore).ok())
                    throw FileError("its form " + fileName_ + " can not be read again; the form and its unit were left as they were");
            }
        } catch (const FileError& e) {
            Fail(SaveFailedLine(unit->path, e));
            return;
        }
        SaveNotes notes;
        try {
            form_.Save(fileName_, &notes);
        } catch (const BinarySaveError& e) {
            Fail(std::string("tessel-cli: ") + e.what() + "\n");
            return;
        } catch (const FileError& e) {
            Fail(SaveFailedLine(fileName_, e));
            return;
        }
        report_.err += SaveNoteLines(fileName_, notes);
        if (!unit)
            return;
        try {
            SaveNotes unitNotes;
            SaveWithBackup(unit->after, unit->path, unit->stamp, &unitNotes);
            report_.err += SaveNoteLines(unit->path, unitNotes);
        } catch (const FileError& e) {
            std::string message = SaveFailedLine(unit->path, e);
            try {
                SaveWithBackup(formBefore, fileName_, form_.Stamp());
                message += "tessel-cli: " + fileName_ + ": put back as it was, as its unit could not be saved\n";
            } catch (const FileError& back) {
                message += "tessel-cli: " + fileName_ + ": replaced, but its unit could not be saved, and putting the form back failed: "
                           + back.what() + "; its previous text is in " + BackupName(fileName_) + "\n";
            }
            Fail(message);
        }
    }

    const std::string& fileName_;
    const ReplaceRequest& request_;
    const PropertyCensus* census_;
    FormDocument form_;
    ReplaceReport report_;
};

} // namespace

void TakeCensus(const std::string& fileName, const ReplaceRequest& request, PropertyCensus& census)
{
    FormDocument form;
    if (!form.Load(fileName).ok())
        return;
    const MemoryOutline& outline = form.Outline();
    for (std::size_t e = 0; e < outline.size(); ++e) {
        const auto entry = static_cast<Outline::Entry>(e);
        const auto pair = std::find_if(request.pairs.begin(), request.pairs.end(), [&](const ClassPair& p) {
            return SameIgnoringCase(p.rules.newClass, outline.Class(entry));
        });
        if (pair == request.pairs.end())
            continue;
        std::set<std::string>& set = census.setByClass[Lower(pair->rules.newClass)];
        for (const PropertyLine& property : DirectProperties(form.Lines(), outline.HeaderLine(entry) - 1))
            set.insert(FirstPart(property.name));
    }
}

ReplaceReport RunReplaceJob(const std::string& fileName, const ReplaceRequest& request, const PropertyCensus* census)
{
    try {
        return Job(fileName, request, census).Run();
    } catch (const std::bad_alloc&) {
        ReplaceReport report;
        report.outcome = ReplaceReport::Outcome::Failed;
        report.err = "tessel-cli: " + fileName + ": out of memory; the file was not changed.\n";
        return report;
    }
}
