#include "FormFileCommands.h"

#include "CliCommands.h"
#include "CliMessages.h"
#include "FamilyGroups.h"
#include "FamilyMessages.h"
#include "FileDiskTools.h"
#include "FolderWalk.h"
#include "FormFamily.h"
#include "FormDocument.h"
#include "FormMessages.h"
#include "FormUnit.h"
#include "OutlineBuilder.h"
#include "QuotedPath.h"
#include "SafeSave.h"
#include "SaveChoices.h"
#include "UnifiedDiff.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <ostream>
#include <string_view>

namespace {

void ReportLoadFailure(const std::string& fileName, const LoadStatus& status, std::ostream& err)
{
    err << LoadFailureLine(fileName, status);
}

// Reads FILE, which must hold a form.
bool LoadForm(FormDocument& form, const std::string& fileName, std::ostream& err)
{
    const LoadStatus status = form.Load(fileName);
    if (!status.ok())
        ReportLoadFailure(fileName, status, err);
    else if (form.Outline().size() == 0)
        err << NoFormLine(fileName);
    return status.ok() && form.Outline().size() != 0;
}

bool IsOption(const std::string& arg)
{
    return arg.size() > 1 && arg[0] == '-';
}

// Checks that the words after the command are one for each entry of
// Missing, none after the file an option; else Problem says what is wrong:
// Missing[N] when only N words were given. The word after the command is
// the file, whatever it looks like: a name is a name.
bool TakeOperands(const std::vector<std::string>& args, const std::vector<std::string>& missing,
                  std::string& problem)
{
    const std::vector<std::string> operands(args.begin() + 1, args.end());
    const auto option = operands.empty() ? operands.end() : std::find_if(operands.begin() + 1, operands.end(), IsOption);
    if (option != operands.end())
        problem = "unknown option " + *option;
    else if (operands.size() < missing.size())
        problem = missing[operands.size()];
    else if (operands.size() > missing.size())
        problem = "unexpected \"" + operands[missing.size()] + "\"";
    return problem.empty();
}

// The header line a LINE argument names, checked against the outline.
std::optional<std::size_t> HeaderLine(const FormDocument& form, const std::string& arg, std::ostream& err)
{
    std::size_t line = 0;
    auto [end, error] = std::from_chars(arg.data(), arg.data() + arg.size(), line);
    if (arg.empty() || error != std::errc() || end != arg.data() + arg.size()) {
        err << "tessel-cli: \"" << arg << "\" is not a line number.\n";
        return std::nullopt;
    }
    if (form.Outline().EntryAtLine(line) != Outline::NoEntry)
        return line;
    err << "tessel-cli: " << QuotedPath(form.FileName()) << ": line " << line << " is not the header of an object in the outline.\n";
    return std::nullopt;
}

// The name of OUT that stands for standard output.
constexpr std::string_view StandardOutput = "-";

// Locks OUT, then reads FILE into Form. The lock is held from before the
// read until the save is done, so that another save of OUT can not slip in
// between. Nothing is locked for standard output or a preview (no OUT).
bool LockAndLoad(std::optional<SaveLock>& lock, const std::optional<std::string>& outName, FormDocument& form,
                 const std::string& fileName, std::ostream& err)
{
    if (outName && *outName != StandardOutput) {
        try {
            lock.emplace(*outName);
        } catch (const FileError& e) {
            err << SaveFailedLine(*outName, e);
            return false;
        }
    }
    return LoadForm(form, fileName, err);
}

// The sentence that says why the form's text makes no binary form.
using NoBinaryForm = std::function<std::string(const TextFormStatus&)>;

bool SaveForm(FormDocument& form, const std::string& outName, std::ostream& err, const NoBinaryForm& explain)
{
    try {
        SaveNotes notes;
        form.Save(outName, &notes);
        err << SaveNoteLines(outName, notes);
    } catch (const BinarySaveError& e) {
        err << "tessel-cli: " << explain(e.Status()) << '\n';
        return false;
    } catch (const FileError& e) {
        err << SaveFailedLine(outName, e);
        return false;
    }
    return true;
}

// Saves the form as OUT, or writes it to standard output.
bool WriteForm(FormDocument& form, const std::string& outName, std::ostream& out, std::ostream& err,
               const NoBinaryForm& explain)
{
    if (outName != StandardOutput)
        return SaveForm(form, outName, err, explain);
    std::string bytes;
    const TextFormStatus status = form.BytesToSave(bytes);
    if (!status.ok()) {
        err << "tessel-cli: " << explain(status) << '\n';
        return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return true;
}

// A clear saved in place takes the unit along: its lock and text before the
// removal, its change planned from the form as it is before.
bool FollowUnit(FormUnit& unit, const FormDocument& form, const std::vector<std::size_t>& headers, std::ostream& err)
{
    std::string problem;
    if (!unit.Open(form.FileName(), true, problem)) {
        err << problem;
        return false;
    }
    if (unit.Found() && !unit.Plan(ReadFormObjectFacts(form.Lines(), form.Outline(), headers), problem)) {
        err << problem;
        return false;
    }
    return true;
}

// A clear of one file by the header lines of its objects.
struct ClearByLines {
    enum class Preview { None, DryRun, Diff };

    std::string fileName;
    std::vector<std::string> lines;
    std::optional<std::string> outName;  // none for a preview
    Preview preview = Preview::None;
    RemovalOptions options;
    bool asText = false;
    bool formOnly = false;
    std::string project;  // empty: found from the form
    SaveChoices save;
};

class ClearByLinesReader {
public:
    ClearByLinesReader(const std::vector<std::string>& args, std::string& problem) : args_(args), problem_(problem) {}

    std::optional<ClearByLines> Read()
    {
        std::vector<std::string> words;
        for (std::size_t i = 1; i < args_.size(); ++i) {
            // The word after the command is the file, whatever it looks like.
            if (i == 1 || !IsOption(args_[i]))
                words.push_back(args_[i]);
            else if (!TakeOption(i))
                return std::nullopt;
        }
        if (!Check(words))
            return std::nullopt;
        request_.fileName = words[0];
        request_.lines.assign(words.begin() + 1, words.end());
        return std::move(request_);
    }

private:
    bool Fail(std::string problem)
    {
        problem_ = std::move(problem);
        return false;
    }

    bool Check(const std::vector<std::string>& words)
    {
        if (words.empty())
            return Fail("no form file given");
        if (words.size() == 1)
            return Fail("say which objects to clear by the lines of their headers, after the file");
        if (request_.outName && request_.preview != ClearByLines::Preview::None)
            return Fail("-o and " + PreviewOption() + " do not go together");
        if (!request_.outName && request_.preview == ClearByLines::Preview::None)
            return Fail("say -o OUT to save the result (OUT may be the file itself), or --dry-run or --diff to see it");
        return true;
    }

    std::string PreviewOption() const
    {
        return request_.preview == ClearByLines::Preview::Diff ? "--diff" : "--dry-run";
    }

    bool TakeOption(std::size_t& i)
    {
        const std::string& arg = args_[i];
        std::string problem;
        if (TakeSaveChoice(args_, i, request_.save, problem))
            return problem.empty() || Fail(problem);
        if (arg == "--keep-place") {
            request_.options.keepPlace = true;
        } else if (arg == "--drop-references") {
            request_.options.dropReferences = true;
        } else if (arg == "--text") {
            request_.asText = true;
        } else if (arg == "--form-only") {
            request_.formOnly = true;
        } else if (arg == "--project") {
            if (!request_.project.empty())
                return Fail("--project is given twice");
            if (i + 1 == args_.size() || args_[i + 1].empty())
                return Fail("--project needs a folder");
            request_.project = args_[++i];
        } else if (arg == "--dry-run" || arg == "--diff") {
            const auto preview = arg == "--diff" ? ClearByLines::Preview::Diff : ClearByLines::Preview::DryRun;
            if (request_.preview != ClearByLines::Preview::None && request_.preview != preview)
                return Fail("--dry-run and --diff do not go together");
            request_.preview = preview;
        } else if (arg != "-o") {
            return Fail("unknown option " + arg);
        } else if (request_.outName) {
            return Fail("-o is given twice");
        } else if (i + 1 == args_.size() || args_[i + 1].empty()) {
            return Fail("-o needs a value");
        } else {
            request_.outName = args_[++i];
        }
        return true;
    }

    const std::vector<std::string>& args_;
    std::string& problem_;
    ClearByLines request_;
};

std::optional<ClearByLines> ReadClearByLines(const std::vector<std::string>& args, std::string& problem)
{
    return ClearByLinesReader(args, problem).Read();
}

// One form's part of a preview: the objects cleared, or the diff of its text.
std::string PreviewOf(const FormDocument& form, const std::vector<std::size_t>& headers, const RemovalResult& removal,
                      ClearByLines::Preview preview)
{
    std::string shown;
    if (preview == ClearByLines::Preview::Diff) {
        const LineBreakMode breaks =
            form.SaveFormat() == FormFormat::Text ? form.LineBreaks() : LineBreakMode::CrLf;
        shown = UnifiedDiff(QuotedPath(form.FileName()), form.Lines(), LinesBefore(*removal.changes), breaks);
    } else {
        // The outline is the one read before the removal.
        const MemoryOutline& outline = form.Outline();
        const std::string shownPath = QuotedPath(form.FileName());
        for (std::size_t header : headers) {
            const Outline::Entry entry = outline.EntryAtLine(header + 1);
            AppendObjectListing(shown, shownPath, header + 1, outline.Name(entry), outline.Class(entry));
        }
    }
    return shown;
}

// What a clear would do, shown instead of saved, the family's other forms
// after the form. Fails where the save would.
bool ShowPreview(const FormDocument& form, const std::vector<std::size_t>& headers, const RemovalResult& removal,
                 const FamilyPlan& family, ClearByLines::Preview preview, std::ostream& out, std::ostream& err,
                 const NoBinaryForm& explain)
{
    const TextFormStatus format = form.CheckSaveFormat();
    if (!format.ok()) {
        err << "tessel-cli: " << explain(format) << '\n';
        return false;
    }
    for (const FamilyMember& member : family.members) {
        const TextFormStatus memberFormat = member.form->CheckSaveFormat();
        if (!memberFormat.ok()) {
            err << "tessel-cli: " << BinarySaveFailureMessage(QuotedPath(member.form->FileName()), memberFormat) << '\n';
            return false;
        }
    }
    std::string shown = PreviewOf(form, headers, removal, preview);
    for (const FamilyMember& member : family.members) {
        std::vector<std::size_t> blocks;
        for (const FamilyBlock& block : member.blocks)
            blocks.push_back(block.header);
        shown += PreviewOf(*member.form, blocks, member.removal, preview);
    }
    out.write(shown.data(), static_cast<std::streamsize>(shown.size()));
    return true;
}

// Plans the removal's reach into the form's family; false, said on Err, when
// the family refuses it.
bool PlanFamily(FamilyPlan& family, const FormDocument& form, const std::vector<std::size_t>& headers,
                const ClearByLines& request, std::ostream& err)
{
    if (!request.project.empty() && LookAtPath(request.project).kind != PathKind::Folder) {
        err << "tessel-cli: --project " << QuotedPath(request.project) << ": no such folder; nothing was changed.\n";
        return false;
    }
    family = PlanFamilyRemoval(form, headers, request.options, request.project);
    if (family.projectRead)
        err << ProjectSearchLine(family.projectLocation, family.projectForms);
    if (family.status.ok())
        return true;
    err << "tessel-cli: " << FamilyFailureText(family.status);
    if (family.status.failure == FamilyFailure::SameClassTwice)
        err << " (name the project with --project DIR)";
    err << ".\n";
    return false;
}

// What the family's removal has to say: the objects only inherited here,
// the other forms changed, and their warnings.
void ReportFamily(const std::string& fileName, const FamilyPlan& family, std::ostream& err)
{
    for (const InheritedClear& clear : family.inheritedClears)
        err << QuotedPath(fileName) << ':' << clear.header + 1 << ": warning: " << InheritedClearText(clear) << '\n';
    for (const RemovalWarning& warning : family.ownWarnings)
        err << QuotedPath(fileName) << ':' << warning.line + 1 << ": warning: " << RemovalWarningText(warning) << '\n';
    for (const FamilyMember& member : family.members) {
        const std::string shown = QuotedPath(member.form->FileName());
        for (const FamilyBlock& block : member.blocks)
            err << shown << ':' << block.header + 1 << ": note: " << FamilyNoteText(block, fileName) << '\n';
        for (const RemovalWarning& warning : member.removal.warnings)
            err << shown << ':' << warning.line + 1 << ": warning: " << RemovalWarningText(warning) << '\n';
    }
}

// The warnings for the forms whose line breaks a save (Out, none for a
// preview) changes, the form saved as SavedAs first; told before the save,
// which leaves the lines as it wrote them.
std::string LineBreakChanges(const FormDocument& form, const std::string& savedAs, const FamilyPlan& family,
                             const std::optional<std::string>& outName)
{
    const bool saving = outName.has_value();
    std::string lines;
    if (!saving || *outName != StandardOutput)
        lines += LineBreakChangeLine(form, QuotedPath(savedAs), saving);
    for (const FamilyMember& member : family.members) {
        if (!member.removal.changes->empty())
            lines += LineBreakChangeLine(*member.form, QuotedPath(member.form->FileName()), saving);
    }
    return lines;
}

// Saves the family's other forms, then the form (by SaveForm), all or none.
bool SaveWithFamily(FamilyPlan& family, const std::function<bool()>& saveForm, std::ostream& err)
{
    if (family.members.empty())
        return saveForm();
    try {
        SaveNotes notes;
        SaveFormFamily(family.members, saveForm, &notes);
        // The notes gather every member's: said once.
        if (!family.members.empty())
            err << SaveNoteLines(family.members.front().form->FileName(), notes);
    } catch (const FamilySaveError& e) {
        err << "tessel-cli: " << e.what() << '\n';
        return false;
    }
    return true;
}

// Each entry on a line of its own, indented two spaces a level. Written
// into a buffer of large pieces by hand: a stream's or a string's work per
// line would cost more than the outline itself.
void PrintOutlineLines(const MemoryOutline& outline, std::ostream& out)
{
    constexpr std::size_t PieceSize = 1 << 16;
    std::vector<char> piece(PieceSize);
    char* at = piece.data();
    const auto flush = [&] {
        out.write(piece.data(), static_cast<std::streamsize>(at - piece.data()));
        at = piece.data();
    };
    std::vector<std::size_t> depth(outline.size(), 0);
    for (std::size_t e = 0; e < outline.size(); ++e) {
        const auto entry = static_cast<Outline::Entry>(e);
        const Outline::Entry parent = outline.Parent(entry);
        depth[e] = parent == Outline::NoEntry ? 0 : depth[static_cast<std::size_t>(parent)] + 1;
        const std::size_t indent = depth[e] * 2;
        const std::size_t room = indent + outline.LabelRoom(entry) + 1;
        if (static_cast<std::size_t>(piece.data() + piece.size() - at) < room) {
            flush();
            if (piece.size() < room)
                piece.resize(room);  // a deep entry's indentation
            at = piece.data();
        }
        std::memset(at, ' ', indent);
        at = outline.WriteLabel(entry, at + indent);
        *at++ = '\n';
    }
    flush();
}

} // namespace

int PrintOutline(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string problem;
    if (!TakeOperands(args, {"no form file given"}, problem)) {
        err << UsageProblemLine(args[0], problem);
        return CliUsage;
    }
    // Read a piece at a time: the outline needs no line list.
    MemoryOutline outline;
    std::size_t lineCount = 0;
    LoadStatus status;
    try {
        status = OutlineFormFile(args[1], outline, lineCount);
    } catch (const std::bad_alloc&) {
        status.failure = LoadFailure::TooLarge;
    }
    if (!status.ok()) {
        ReportLoadFailure(args[1], status, err);
        return CliFailed;
    }
    if (outline.size() == 0) {
        err << NoFormLine(args[1]);
        return CliFailed;
    }
    PrintOutlineLines(outline, out);
    return CliOk;
}

int PrintOwnLines(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string problem;
    if (!TakeOperands(args, {"no form file given", "no line given: say the header line of an object after the file"},
                      problem)) {
        err << UsageProblemLine(args[0], problem);
        return CliUsage;
    }
    FormDocument form;
    if (!LoadForm(form, args[1], err))
        return CliFailed;
    std::optional<std::size_t> line = HeaderLine(form, args[2], err);
    if (!line)
        return CliFailed;
    for (std::size_t i : form.OwnLinesOf(*line - 1).lines)
        out << i + 1 << '\n';
    return CliOk;
}

int ClearAndSave(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string problem;
    const std::optional<ClearByLines> request = ReadClearByLines(args, problem);
    if (!request) {
        err << UsageProblemLine(args[0], problem);
        return CliUsage;
    }
    const std::string& fileName = request->fileName;
    std::optional<SaveLock> lock;
    FormDocument form;
    if (!LockAndLoad(lock, request->outName, form, fileName, err))
        return CliFailed;
    ApplySaveChoices(form, request->save);
    std::vector<std::size_t> headers;
    for (const std::string& arg : request->lines) {
        std::optional<std::size_t> line = HeaderLine(form, arg, err);
        if (!line)
            return CliFailed;
        headers.push_back(*line - 1);
    }
    // A save over the form itself takes its unit along, and so does a
    // preview, which shows what such a save would do.
    const bool inPlace = request->outName
                             ? *request->outName != StandardOutput && form.IsOwnFile(*request->outName)
                             : true;
    const bool followUnit = inPlace && !request->formOnly;
    FormUnit unit;
    if (followUnit && !FollowUnit(unit, form, headers, err))
        return CliFailed;
    // A clear in place reaches the forms that inherit or embed what it removes.
    FamilyPlan family;
    family.ownOptions = request->options;
    if (inPlace && !PlanFamily(family, form, headers, *request, err))
        return CliFailed;
    // The family's forms are written as the named one is.
    ApplySaveChoices(family.members, request->save, request->asText);
    const RemovalResult removal = form.Remove(headers, family.ownOptions);
    if (!removal.cleared.ok()) {
        err << "tessel-cli: object on line " << removal.refusedHeader + 1 << ": " << ClearFailureMessage(removal.cleared)
            << '\n';
        return CliFailed;
    }
    if (request->asText)
        form.SetSaveFormat(FormFormat::Text);
    const std::string& savedAs = !request->outName || *request->outName == StandardOutput ? fileName : *request->outName;
    const auto explain = [&](const TextFormStatus& status) { return BinarySaveFailureMessage(QuotedPath(savedAs), status); };
    const std::string breaksChange = LineBreakChanges(form, savedAs, family, request->outName);
    if (!request->outName) {
        if (!ShowPreview(form, headers, removal, family, request->preview, out, err, explain))
            return CliFailed;
        const std::string unitShown =
            request->preview == ClearByLines::Preview::Diff ? unit.Diff() : unit.RemovedFields();
        out.write(unitShown.data(), static_cast<std::streamsize>(unitShown.size()));
    } else {
        const auto saveForm = [&]() {
            if (!unit.Found() || !unit.Changes())
                return WriteForm(form, *request->outName, out, err, explain);
            std::string lines;
            const bool saved = unit.SaveWith(form, lines);
            err << lines;
            return saved;
        };
        if (!SaveWithFamily(family, saveForm, err))
            return CliFailed;
    }
    for (const RemovalWarning& warning : removal.warnings)
        err << QuotedPath(fileName) << ':' << warning.line + 1 << ": warning: " << RemovalWarningText(warning) << '\n';
    ReportFamily(fileName, family, err);
    err << breaksChange;
    if (followUnit) {
        err << unit.Warnings();
        const std::string formClass = form.Outline().size() > 0 ? std::string(form.Outline().Class(0)) : std::string();
        err << unit.Note(fileName, formClass, request->outName.has_value());
    }
    return CliOk;
}

int ConvertForm(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::optional<std::string> outName;
    std::optional<std::string> format;
    std::string problem;
    if (args.size() < 2 || args[1].empty() || args[1][0] == '-')
        problem = "say which form file to convert first";
    SaveChoices save;
    for (std::size_t i = 2; i < args.size() && problem.empty(); ++i) {
        if (TakeSaveChoice(args, i, save, problem))
            continue;
        std::optional<std::string>* value = args[i] == "-o" ? &outName : args[i] == "--to" ? &format : nullptr;
        if (!value)
            problem = "unexpected \"" + args[i] + "\"";
        else if (*value)
            problem = args[i] + " is given twice";
        else if (i + 1 == args.size() || args[i + 1].empty())
            problem = args[i] + " needs a value";
        else
            *value = args[++i];
    }
    if (problem.empty() && format && *format != "text" && *format != "binary")
        problem = "--to takes text or binary, not \"" + *format + "\"";
    if (problem.empty() && (!format || !outName))
        problem = "say --to text or --to binary, and -o OUT";
    if (!problem.empty()) {
        err << UsageProblemLine(args[0], problem);
        return CliUsage;
    }

    std::optional<SaveLock> lock;
    FormDocument form;
    if (!LockAndLoad(lock, *outName, form, args[1], err))
        return CliFailed;
    ApplySaveChoices(form, save);
    form.SetSaveFormat(*format == "text" ? FormFormat::Text : FormFormat::Binary);
    // A save of the very bytes would only put the older backup away.
    if (*outName != StandardOutput && form.SavesAsRead(*outName)) {
        err << "tessel-cli: " << QuotedPath(args[1]) << " is a " << *format << " form already; nothing was written.\n";
        return CliOk;
    }
    const auto explain = [&](const TextFormStatus& status) {
        return QuotedPath(args[1]) + " can not be converted to a binary form: " + TextFailureText(status) + ".";
    };
    return WriteForm(form, *outName, out, err, explain) ? CliOk : CliFailed;
}
