#include "ReplaceJob.h"

#include "CliMessages.h"
#include "FormDocument.h"
#include "FormJobLoad.h"
#include "FormMessages.h"
#include "FormProperties.h"
#include "FolderFiles.h"
#include "FileDiskTools.h"
#include "FormUnit.h"
#include "QuotedPath.h"
#include "ReplaceDiff.h"
#include "SaveChoices.h"
#include "SaveTakeBack.h"
#include "ShellPattern.h"
#include "StandardClassUnits.h"
#include "StrTools.h"
#include "UnitClassReplacement.h"
#include "UnitMessages.h"

#include <algorithm>
#include <memory>
#include <set>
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

class Job {
public:
    Job(const std::string& fileName, const ReplaceRequest& request, const PropertyCensus* census)
        : fileName_(fileName), shown_(QuotedPath(fileName)), request_(request), census_(census)
    {
    }

    // A form of a family outside the paths, where only the blocks that
    // repeat an object of a form of Sources (lower-case classes: those whose
    // objects are replaced, and their family) change: a block in an inline
    // block of one of them, or one its root's parent (RootParent) passes on.
    void ChangeOnlyBlocksFrom(const std::set<std::string>* sources, std::string rootParent)
    {
        sources_ = sources;
        rootParent_ = std::move(rootParent);
    }

    ReplaceReport Run()
    {
        Prepare();
        if (report_.outcome == ReplaceReport::Outcome::Changed && Saving())
            Save();
        return std::move(report_);
    }

    // Reads, plans and reports the replacement, and saves nothing.
    void Prepare()
    {
        // Held from before the read until the save is done.
        std::optional<SaveLock> lock;
        std::string problem;
        if (!LockAndLoadForJob(fileName_, Saving(), lock, form_, problem)) {
            if (!problem.empty())
                Fail(std::move(problem));
            return;
        }
        std::vector<ClassPair> pairs = request_.pairs;  // with the drops of unknown properties, when asked
        std::vector<ReplacementTarget> targets = Targets(pairs);
        if (targets.empty())
            return;
        ClassReplacement plan = PlanClassReplacement(form_.Lines(), targets, form_.IsBinary());
        if (!plan.ok()) {
            Fail(shown_ + ":" + std::to_string(plan.errorLine) + ": error: " + FailureText(plan)
                 + "; the file was left as it was\n");
            return;
        }
        if (census_ && CheckProperties(plan, pairs) && request_.unknown == UnknownProperties::Dropped) {
            targets = Targets(pairs);
            plan = PlanClassReplacement(form_.Lines(), targets, form_.IsBinary());
        }
        Finish(plan);
        return;
    }

    // Saves the prepared change (the form, and its unit when it changes),
    // adding to TakeBacks what undoes it; false when it failed (and then
    // neither file changed).
    bool SaveTakingBack(std::vector<SaveTakeBack>& takeBacks)
    {
        SaveTakeBack form(fileName_, form_.BackupStyleUsed());
        std::optional<SaveTakeBack> unit;
        if (unitText_)
            unit.emplace(unit_.FileName(), form_.BackupStyleUsed());
        if (!Save())
            return false;
        takeBacks.push_back(std::move(form));
        if (unit)
            takeBacks.push_back(std::move(*unit));
        return true;
    }

    // Warns of each replaced block that repeats an object of a form outside
    // Sources (see ChangeOnlyBlocksFrom): that form keeps the object's class.
    void WarnOfBlocksFromOutside(const std::set<std::string>& sources, const std::string& rootParent)
    {
        for (const RepeatedBlock& block : repeatedBlocks_) {
            const std::string& source = block.inlineClass.empty() ? rootParent : block.inlineClass;
            if (sources.count(Lower(source)) != 0)
                continue;
            const std::string from = source.empty() ? std::string("the form it comes from") : "the form of " + source;
            Warn(fileName_, block.line,
                 block.name + " repeats an object of " + from
                     + ", which this run leaves with its class: the form may not load until that form is replaced too");
        }
    }

    ReplaceReport& Report() { return report_; }
    // The root object's class; empty when the form was not read.
    std::string RootClass() const
    {
        return form_.Outline().size() > 0 ? std::string(form_.Outline().Class(0)) : std::string();
    }
    // Whether the replacement gives an object the form declares itself (not
    // one it repeats) a new class: forms that inherit or embed it follow.
    bool ReplacesDeclared() const { return declaresReplaced_; }

private:
    bool Saving() const { return request_.mode == ReplaceMode::Replace; }

    void Fail(std::string message)
    {
        report_ = ReplaceReport();
        report_.outcome = ReplaceReport::Outcome::Failed;
        report_.err = std::move(message);
    }

    void Warn(std::string_view file, std::size_t line, const std::string& text)
    {
        report_.err.append(QuotedPath(file));
        if (line > 0)
            report_.err.append(":").append(std::to_string(line));
        report_.err.append(": warning: ").append(text).append("\n");
        ++report_.warnings;
    }

    // A block that repeats an inherited object takes the new class and the
    // drops and renames, but not the values set: it inherits them.
    std::vector<ReplacementTarget> Targets(const std::vector<ClassPair>& pairs)
    {
        inheritedRules_.clear();
        for (const ClassPair& pair : pairs) {
            inheritedRules_.push_back(pair.rules);
            inheritedRules_.back().sets.clear();
        }
        std::vector<ReplacementTarget> targets;
        const MemoryOutline& outline = form_.Outline();
        declaresReplaced_ = false;
        for (std::size_t e = 0; e < outline.size(); ++e) {
            const auto entry = static_cast<Outline::Entry>(e);
            const ClassPair* pair = PairFor(request_, outline.Name(entry), outline.Class(entry));
            if (!pair)
                continue;
            const bool repeated = outline.Kind(entry) == ObjectKind::Inherited;
            if (sources_ && (!repeated || sources_->count(Lower(SourceClass(entry))) == 0))
                continue;
            declaresReplaced_ = declaresReplaced_ || !repeated;
            const auto index = static_cast<std::size_t>(pair - request_.pairs.data());
            targets.push_back({outline.HeaderLine(entry) - 1, repeated ? &inheritedRules_[index] : &pairs[index].rules});
        }
        return targets;
    }

    // The class whose form holds the object an inherited block repeats: that
    // of the inline block it is in, else (empty) the root's parent.
    std::string InlineClassOf(Outline::Entry entry) const
    {
        const MemoryOutline& outline = form_.Outline();
        for (Outline::Entry up = outline.Parent(entry); up != Outline::NoEntry; up = outline.Parent(up)) {
            if (outline.Kind(up) == ObjectKind::Inline)
                return std::string(outline.Class(up));
        }
        return std::string();
    }

    std::string SourceClass(Outline::Entry entry) const
    {
        std::string inlineClass = InlineClassOf(entry);
        return inlineClass.empty() ? rootParent_ : inlineClass;
    }

    bool IsRepeated(const ReplacedObject& object) const
    {
        const MemoryOutline& outline = form_.Outline();
        return outline.Kind(outline.EntryAtLine(object.header + 1)) == ObjectKind::Inherited;
    }

    // Whether the new class has the property, as the form's class table
    // tells; nothing when no table knows the class.
    std::optional<bool> NewClassHas(const ReplacedObject& object, const std::string& property) const
    {
        const bool lfm = ClassLibraryOfForm(fileName_) == ClassLibrary::Lcl;
        return (lfm ? request_.lfmTable : request_.otherTable).HasProperty(object.newClass, property);
    }

    // What is known of a kept property in the new class.
    enum class Verdict {
        Has,            // a table says the class has it
        Lacks,          // a table says the class does not have it
        LacksButIsSet,  // so says a table, but another object of the class in the project sets it
        Unknown,        // no table knows the class, and no object of it in the project sets it
    };

    Verdict Judge(const ReplacedObject& object, const std::string& property) const
    {
        const std::optional<bool> has = NewClassHas(object, property);
        if (has == true)
            return Verdict::Has;
        const auto census = census_->setByClass.find(Lower(object.newClass));
        const bool setElsewhere = census != census_->setByClass.end() && census->second.count(Lower(property)) != 0;
        if (has == false)
            return setElsewhere ? Verdict::LacksButIsSet : Verdict::Lacks;
        return setElsewhere ? Verdict::Has : Verdict::Unknown;
    }

    // Goes through the kept properties of the replaced objects: one a class
    // table says the new class lacks is warned of, and with drops asked for
    // added to its pair's drops. One that is not known to be missing stays,
    // with a warning (once a class and property): of a class no table knows,
    // unless another object of the class in the project sets it; or of one
    // the table lacks that another object sets (the project's version of
    // the class may have it). True when a property is to be dropped.
    bool CheckProperties(const ClassReplacement& plan, std::vector<ClassPair>& pairs)
    {
        const bool drop = request_.unknown == UnknownProperties::Dropped;
        bool dropping = false;
        std::set<std::string> warned;  // "class.property" in lower case, of properties kept unsure
        for (const ReplacedObject& object : plan.objects) {
            for (const PropertyOutcome& property : object.properties) {
                if (property.fate != PropertyFate::Kept)
                    continue;
                const std::string shown = property.name.substr(0, property.name.find('.'));
                const Verdict verdict = Judge(object, shown);
                const std::string where = object.name + "." + property.name + ": ";
                const std::size_t line = LineAfterEdits(plan.edits, property.line) + 1;
                if (verdict == Verdict::Has)
                    continue;
                if (verdict != Verdict::Lacks) {
                    if (!warned.insert(Lower(object.newClass + "." + shown)).second)
                        continue;
                    ++report_.unverifiedProperties;
                    Warn(fileName_, line,
                         where
                             + (verdict == Verdict::Unknown
                                    ? shown + " may not exist in " + object.newClass + ": no class table knows " + object.newClass
                                    : "the class table says " + object.newClass + " has no " + shown + ", but another "
                                          + object.newClass + " in these forms sets it")
                             + (drop ? "; it was kept" : ""));
                    continue;
                }
                ++report_.unknownProperties;
                if (!drop) {
                    Warn(fileName_, line, where + object.newClass + " has no property " + shown + "; the form will not load with it");
                    continue;
                }
                Warn(fileName_, LineAfterEdits(plan.edits, object.header) + 1,
                     where + object.newClass + " has no property " + shown + ", so it was dropped");
                AddDrop(pairs, object, shown);
                dropping = true;
            }
        }
        return dropping;
    }

    static void AddDrop(std::vector<ClassPair>& pairs, const ReplacedObject& object, const std::string& property)
    {
        for (ClassPair& pair : pairs) {
            std::vector<std::string>& drops = pair.rules.drops;
            if (SameIgnoringCase(pair.rules.newClass, object.newClass) && SameIgnoringCase(pair.oldClass, object.oldClass)
                && std::find(drops.begin(), drops.end(), property) == drops.end())
                drops.push_back(property);
        }
    }

    void Finish(const ClassReplacement& plan)
    {
        ApplySaveChoices(form_, request_.save);
        // A binary form saved as binary has no line breaks of its own.
        const LineBreakMode breaks = form_.IsBinary() ? LineBreakMode::CrLf : form_.LineBreaks();
        const bool breaksChange = !form_.IsBinary() && form_.Lines().BreaksChange(breaks);
        std::string diff;
        if (request_.mode == ReplaceMode::Diff)
            diff = FormEditsDiff(shown_, form_.Lines(), plan.edits, breaks);
        const std::string text = TextWithEdits(form_.Lines(), plan.edits);
        std::optional<std::string>& unitText = unitText_;
        if (!request_.formOnly && !FollowUnit(plan, unitText))
            return;
        // The outline is of the lines as they were until the text is replaced.
        for (const ReplacedObject& object : plan.objects) {
            if (IsRepeated(object))
                repeatedBlocks_.push_back({object.name, InlineClassOf(form_.Outline().EntryAtLine(object.header + 1)),
                                           LineAfterEdits(plan.edits, object.header) + 1});
        }
        form_.ReplaceText(text);
        const TextFormStatus format = form_.CheckSaveFormat();
        if (!format.ok()) {
            Fail("tessel-cli: " + BinarySaveFailureMessage(shown_, format) + "\n");
            return;
        }
        // The report is made before the save, so that nothing after a save
        // can fail and call the file unchanged.
        report_.outcome = ReplaceReport::Outcome::Changed;
        report_.objects = plan.objects.size();
        report_.unitUpdated = unitText.has_value();
        if (request_.mode == ReplaceMode::Diff) {
            report_.out = diff;
            if (unitText)
                report_.out += TextDiff(QuotedPath(unit_.FileName()), unit_.Text(), *unitText);
        } else {
            for (const ReplacedObject& object : plan.objects) {
                report_.out.append(shown_).append(":").append(std::to_string(LineAfterEdits(plan.edits, object.header) + 1));
                report_.out.append(": ").append(object.name).append(" : ").append(object.oldClass).append(" -> ");
                report_.out.append(object.newClass).append("\n");
            }
        }
        if (breaksChange)
            Warn(fileName_, 0, LineBreakChangeText(breaks, Saving()));
    }

    // Reads the unit beside the form (locked first when saving) and works
    // out its new text: none when there is no unit or it stays as it is.
    // False when there is a unit that can not be read.
    bool FollowUnit(const ClassReplacement& plan, std::optional<std::string>& newText)
    {
        // The unit declares no field for an object the form only repeats.
        if (std::all_of(plan.objects.begin(), plan.objects.end(), [&](const ReplacedObject& o) { return IsRepeated(o); }))
            return true;
        std::string problem;
        if (!unit_.Open(fileName_, Saving(), problem)) {
            Fail(std::move(problem));
            return false;
        }
        if (!unit_.Found())
            return true;
        const MemoryOutline& outline = form_.Outline();
        UnitReplacementRequest unitRequest;
        unitRequest.formClass = outline.size() > 0 ? std::string(outline.Class(0)) : std::string();
        for (const ReplacedObject& object : plan.objects) {
            if (IsRepeated(object))
                continue;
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
        unitRequest.library = ClassLibraryOfForm(fileName_);
        UnitReplacement result;
        try {
            result = ReplaceClassesInUnit(unit_.Text(), unit_.Language(), unitRequest);
        } catch (const UnitEditsOverlap& fault) {
            Fail(QuotedPath(unit_.FileName()) + ":" + std::to_string(fault.Line()) + ": error: " + UnitEditsOverlapText() + "\n");
            return false;
        }
        if (!result.classFound) {
            Warn(unit_.FileName(), 0, "declares no class " + unitRequest.formClass + "; the unit was left as it was");
            return true;
        }
        WarnAboutUnit(result);
        if (result.text != unit_.Text())
            newText = result.text;
        return true;
    }

    // One warning a line and class, however often the line names it.
    void WarnOfUses(const std::string& file, const std::vector<ClassUse>& uses)
    {
        for (std::size_t i = 0; i < uses.size(); ++i) {
            if (i == 0 || uses[i].line != uses[i - 1].line || uses[i].className != uses[i - 1].className)
                Warn(file, uses[i].line, uses[i].className + " is still named here");
        }
    }

    // What was done and what may be missing for the new classes' units.
    void TellUnitsOfNewClasses(const UnitReplacement& result)
    {
        const bool cpp = unit_.Language() == UnitLanguage::Cpp;
        const std::string where = cpp ? "an #include" : "the uses clause";
        for (const AddedUnit& added : result.added) {
            if (added.forClass.empty())
                continue;  // the unit asked for
            report_.err.append(QuotedPath(unit_.FileName())).append(":").append(std::to_string(added.line));
            report_.err.append(": note: ").append(added.unit).append(cpp ? " included" : " added to the uses clause");
            report_.err.append(": it declares ").append(added.forClass).append("\n");
        }
        for (const UnitNotNamed& missing : result.notNamed) {
            if (missing.unit.empty())
                Warn(unit_.FileName(), missing.line,
                     "the unit that declares " + missing.forClass + " is not known to Tessel; unless " + where
                         + " names it, the unit will not compile: name it there, or give --unit");
            else
                Warn(unit_.FileName(), missing.line,
                     missing.forClass + " is declared in " + missing.unit + ", which the unit does not name and Tessel "
                         + "found no place for: name it in " + where);
        }
    }

    void WarnAboutUnit(const UnitReplacement& result)
    {
        TellUnitsOfNewClasses(result);
        WarnOfUses(unit_.FileName(), result.remainingUses);
        // A C++Builder form's code is in the .cpp beside its header.
        std::vector<ClassUse> sourceUses;
        if (!unit_.SourceText().empty()) {
            std::vector<std::string> classes;
            for (const UnitReference& ref : result.mayBeUnneeded)
                classes.push_back(ref.forClass);
            for (const ClassUse& use : result.remainingUses)
                classes.push_back(use.className);
            sourceUses = ClassUsesIn(unit_.SourceText(), unit_.Language(), classes);
        }
        WarnOfUses(unit_.SourceFileName(), sourceUses);
        for (const UnitReference& ref : result.mayBeUnneeded) {
            const bool usedInSource = std::any_of(sourceUses.begin(), sourceUses.end(),
                                                  [&](const ClassUse& use) { return SameIgnoringCase(use.className, ref.forClass); });
            if (usedInSource)
                continue;
            if (ref.unit.empty())
                Warn(unit_.FileName(), 0, "the form holds no " + ref.forClass + " any more; the unit that declares it may no longer be needed");
            else
                Warn(unit_.FileName(), ref.line, ref.unit + " may no longer be needed: the form holds no " + ref.forClass + " any more");
        }
    }

    // The form and, when it changes, its unit: both or neither.
    bool Save()
    {
        std::string lines;
        const bool saved = unitText_ ? unit_.SaveWith(form_, *unitText_, lines) : SaveFormForJob(form_, fileName_, lines);
        if (saved)
            report_.err += lines;
        else
            Fail(std::move(lines));
        return saved;
    }

    const std::string& fileName_;
    const std::string shown_;  // as messages print it
    const ReplaceRequest& request_;
    const PropertyCensus* census_;
    const std::set<std::string>* sources_ = nullptr;  // see ChangeOnlyBlocksFrom
    std::string rootParent_;
    struct RepeatedBlock {
        std::string name;
        std::string inlineClass;  // see InlineClassOf
        std::size_t line = 0;     // 1-based, after the replacement
    };
    std::vector<RepeatedBlock> repeatedBlocks_;  // the replaced blocks that repeat an inherited object
    std::vector<ReplacementRules> inheritedRules_;  // each pair's rules without its sets
    bool declaresReplaced_ = false;
    std::optional<std::string> unitText_;  // the unit's new text, when it changes
    FormDocument form_;
    FormUnit unit_;
    ReplaceReport report_;
};

// A part of the project that could not be read, where a form that repeats
// a replaced object may be.
std::string HiddenFamilyText(const FamilyStatus& status)
{
    const std::string why = status.failure == FamilyFailure::FolderUnread
                                ? "the project's folder " + QuotedPath(status.fileName) + " can not be read ("
                                      + ErrorText(status.systemError) + ")"
                                : "the project's form " + QuotedPath(status.fileName) + " can not be read ("
                                      + LoadFailureMessage(status.fileName, status.load) + ")";
    return why + ", and a form that inherits or embeds what is replaced may be there; no form of the family was changed.";
}

// The forms of one family: those of the paths, then those outside them
// that inherit or embed a replaced object. Each is read and planned first;
// then all are saved, or, when one can not be, none.
class GroupJob {
public:
    GroupJob(const std::vector<std::string>& files, const FormGroup& group, const ReplaceRequest& request,
             const PropertyCensus* census)
        : files_(files), group_(group), request_(request), census_(census)
    {
    }

    ReplaceGroupReport Run()
    {
        // Every form of the paths is read, so that each one that fails says why.
        for (std::size_t file : group_.files) {
            jobs_.push_back(std::make_unique<Job>(files_[file], request_, census_));
            jobs_.back()->Prepare();
        }
        if (std::any_of(jobs_.begin(), jobs_.end(), [](const auto& job) { return Failed(*job); }))
            return Failure(std::string());
        std::string why;
        if (!AddOutsideForms(why))
            return Failure(why);
        if (group_.project) {
            for (std::size_t k = 0; k < group_.files.size(); ++k) {
                const std::size_t form = group_.project->FormOfFile(files_[group_.files[k]]);
                jobs_[k]->WarnOfBlocksFromOutside(
                    sources_, form == FormProject::NoForm ? std::string() : group_.project->Forms()[form].parentClass);
            }
        }
        if (request_.mode == ReplaceMode::Replace && !SaveAll(why))
            return Failure(why);
        return Done();
    }

private:
    static bool Failed(Job& job) { return job.Report().outcome == ReplaceReport::Outcome::Failed; }

    // The forms of the project outside the paths that descend from, or
    // embed, a form of the paths whose own objects are replaced.
    bool AddOutsideForms(std::string& why)
    {
        if (!group_.project)
            return true;
        const FormProject& project = *group_.project;
        std::set<std::pair<std::uint64_t, std::uint64_t>> inPaths;
        for (std::size_t file : group_.files) {
            if (const std::optional<FileStamp> stamp = StampOf(files_[file]))
                inPaths.emplace(stamp->device, stamp->inode);
        }
        if (std::none_of(jobs_.begin(), jobs_.end(), [](const auto& job) { return job->ReplacesDeclared(); }))
            return true;
        const FamilyStatus read = ProjectReadInFull(project);
        if (!read.ok()) {
            why = "tessel-cli: " + HiddenFamilyText(read) + "\n";
            return false;
        }
        FamilyReach reach = group_.inlineUses ? FamilyReach(project, *group_.inlineUses) : FamilyReach(project);
        std::set<std::size_t> reached;
        for (const auto& job : jobs_) {
            if (!job->ReplacesDeclared())
                continue;
            sources_.insert(Lower(job->RootClass()));
            for (std::size_t form : reach.From(job->RootClass())) {
                const ProjectForm& found = project.Forms()[form];
                sources_.insert(Lower(found.rootClass));
                if (inPaths.count({found.device, found.inode}) == 0)
                    reached.insert(form);
            }
        }
        for (std::size_t form : reached) {
            jobs_.push_back(std::make_unique<Job>(project.Forms()[form].path, request_, census_));
            jobs_.back()->ChangeOnlyBlocksFrom(&sources_, project.Forms()[form].parentClass);
            jobs_.back()->Prepare();
            if (Failed(*jobs_.back()))
                return false;
        }
        return true;
    }

    // Every change, the forms outside the paths first; when a save fails,
    // those made are taken back.
    bool SaveAll(std::string& why)
    {
        std::vector<SaveTakeBack> takeBacks;
        for (std::size_t k = jobs_.size(); k-- > 0;) {
            Job& job = *jobs_[k];
            if (job.Report().outcome != ReplaceReport::Outcome::Changed)
                continue;
            if (job.SaveTakingBack(takeBacks))
                continue;
            for (std::size_t i = takeBacks.size(); i-- > 0;) {
                if (takeBacks[i].TakeBack() != 0)
                    keptAfterFailure_ = true;
            }
            why = keptAfterFailure_ ? "tessel-cli: warning: a form of the family was saved and could not be put back; "
                                      "its previous version is its backup.\n"
                                    : std::string();
            return false;
        }
        return true;
    }

    ReplaceGroupReport Done()
    {
        ReplaceGroupReport report;
        for (std::size_t k = 0; k < jobs_.size(); ++k) {
            ReplaceReport& file = jobs_[k]->Report();
            report.out += file.out;
            report.err += file.err;
            file.out.clear();
            file.err.clear();
            if (k < group_.files.size()) {
                report.files.push_back(std::move(file));
            } else if (file.outcome == ReplaceReport::Outcome::Changed) {
                ++report.otherForms;
                report.otherObjects += file.objects;
            }
        }
        return report;
    }

    // Nothing of the group changes. The forms that failed say why, then
    // Why; every form that was to change is failed with them.
    ReplaceGroupReport Failure(const std::string& why)
    {
        ReplaceGroupReport report;
        bool othersToChange = false;
        for (std::size_t k = 0; k < jobs_.size(); ++k) {
            ReplaceReport& file = jobs_[k]->Report();
            if (Failed(*jobs_[k]))
                report.err += file.err;
            else if (file.outcome == ReplaceReport::Outcome::Changed)
                othersToChange = true;
            if (k < group_.files.size()) {
                ReplaceReport failed;
                failed.outcome = file.outcome == ReplaceReport::Outcome::Untouched ? file.outcome
                                                                                  : ReplaceReport::Outcome::Failed;
                report.files.push_back(failed);
            }
        }
        report.err += why;
        if (othersToChange && why.empty())
            report.err += "tessel-cli: the forms of its family were left as they were too.\n";
        return report;
    }

    const std::vector<std::string>& files_;
    const FormGroup& group_;
    const ReplaceRequest& request_;
    const PropertyCensus* census_;
    std::vector<std::unique_ptr<Job>> jobs_;
    std::set<std::string> sources_;  // lower-case classes whose forms' replaced objects the others repeat
    bool keptAfterFailure_ = false;
};

} // namespace

ObjectSelector ReplaceSelector(const ReplaceRequest& request)
{
    ObjectSelector selector;
    for (const ClassPair& pair : request.pairs)
        selector.classPatterns.push_back(pair.oldClass);
    if (request.namePattern)
        selector.namePatterns.push_back(*request.namePattern);
    return selector;
}

ReplaceGroupReport RunReplaceGroup(const std::vector<std::string>& files, const FormGroup& group,
                                   const ReplaceRequest& request, const PropertyCensus* census)
{
    try {
        return GroupJob(files, group, request, census).Run();
    } catch (const std::bad_alloc&) {
        ReplaceGroupReport report;
        report.files.resize(group.files.size());
        for (ReplaceReport& file : report.files)
            file.outcome = ReplaceReport::Outcome::Failed;
        report.err = "tessel-cli: " + QuotedPath(files[group.files[0]])
                     + " and the forms of its family: out of memory; no file was changed.\n";
        return report;
    }
}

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
        report.err = "tessel-cli: " + QuotedPath(fileName) + ": out of memory; the file was not changed.\n";
        return report;
    }
}
