#include "FormFileCommands.h"

#include "CliCommands.h"
#include "CliMessages.h"
#include "FileDiskTools.h"
#include "FormDocument.h"
#include "FormMessages.h"
#include "OutlineBuilder.h"
#include "SafeSave.h"

#include <charconv>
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

bool LoadForm(FormDocument& form, const std::string& fileName, std::ostream& err)
{
    const LoadStatus status = form.Load(fileName);
    if (!status.ok())
        ReportLoadFailure(fileName, status, err);
    return status.ok();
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
    err << "tessel-cli: " << form.FileName() << ": line " << line << " is not the header of an object in the outline.\n";
    return std::nullopt;
}

// The name of OUT that stands for standard output.
constexpr std::string_view StandardOutput = "-";

// Locks OUT, then reads FILE into Form. The lock is held from before the
// read until the save is done, so that another save of OUT can not slip in
// between.
bool LockAndLoad(std::optional<SaveLock>& lock, const std::string& outName, FormDocument& form,
                 const std::string& fileName, std::ostream& err)
{
    if (outName != StandardOutput) {
        try {
            lock.emplace(outName);
        } catch (const FileError& e) {
            err << SaveFailedLine(outName, e);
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

} // namespace

int PrintOutline(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2)
        return CliUsage;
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
    // Written in large pieces: a stream's work per line would cost more
    // than the outline itself.
    constexpr std::size_t PieceSize = 1 << 16;
    std::vector<int> depth(outline.size(), 0);
    std::string piece;
    piece.reserve(PieceSize + 4096);
    std::string indent;  // copied from, as a run of one byte costs more to make than to copy
    for (std::size_t e = 0; e < outline.size(); ++e) {
        const Outline::Entry parent = outline.Parent(static_cast<Outline::Entry>(e));
        depth[e] = parent == Outline::NoEntry ? 0 : depth[static_cast<std::size_t>(parent)] + 1;
        const std::size_t indentSize = static_cast<std::size_t>(depth[e]) * 2;
        if (indent.size() < indentSize)
            indent.resize(indentSize * 2, ' ');
        piece.append(indent.data(), indentSize);
        outline.AppendLabel(static_cast<Outline::Entry>(e), piece);
        piece.append(1, '\n');
        if (piece.size() >= PieceSize || e + 1 == outline.size()) {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            piece.clear();
        }
    }
    return CliOk;
}

int PrintOwnLines(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 3)
        return CliUsage;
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
    std::vector<std::string> lineArgs;
    std::optional<std::string> outName;
    RemovalOptions options;
    bool asText = false;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (outName || i + 1 == args.size())
                return CliUsage;
            outName = args[++i];
        } else if (args[i] == "--keep-place") {
            options.keepPlace = true;
        } else if (args[i] == "--drop-references") {
            options.dropReferences = true;
        } else if (args[i] == "--text") {
            asText = true;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return CliUsage;
        } else {
            lineArgs.push_back(args[i]);
        }
    }
    if (args.size() < 2 || lineArgs.empty() || !outName)
        return CliUsage;

    std::optional<SaveLock> lock;
    FormDocument form;
    if (!LockAndLoad(lock, *outName, form, args[1], err))
        return CliFailed;
    std::vector<std::size_t> headers;
    for (const std::string& arg : lineArgs) {
        std::optional<std::size_t> line = HeaderLine(form, arg, err);
        if (!line)
            return CliFailed;
        headers.push_back(*line - 1);
    }
    const RemovalResult removal = form.Remove(headers, options);
    if (!removal.cleared.ok()) {
        err << "tessel-cli: object on line " << removal.refusedHeader + 1 << ": " << ClearFailureMessage(removal.cleared)
            << '\n';
        return CliFailed;
    }
    if (asText)
        form.SetSaveFormat(FormFormat::Text);
    const std::string& savedAs = *outName == StandardOutput ? args[1] : *outName;
    const auto explain = [&](const TextFormStatus& status) { return BinarySaveFailureMessage(savedAs, status); };
    if (!WriteForm(form, *outName, out, err, explain))
        return CliFailed;
    for (const RemovalWarning& warning : removal.warnings)
        err << args[1] << ':' << warning.line + 1 << ": warning: " << RemovalWarningText(warning) << '\n';
    return CliOk;
}

int ConvertForm(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::optional<std::string> outName;
    std::optional<std::string> format;
    std::string problem;
    if (args.size() < 2 || args[1].empty() || args[1][0] == '-')
        problem = "say which form file to convert first";
    for (std::size_t i = 2; i < args.size() && problem.empty(); ++i) {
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
        err << "tessel-cli: convert: " << problem << ".\n";
        return CliUsage;
    }

    std::optional<SaveLock> lock;
    FormDocument form;
    if (!LockAndLoad(lock, *outName, form, args[1], err))
        return CliFailed;
    form.SetSaveFormat(*format == "text" ? FormFormat::Text : FormFormat::Binary);
    // A save of the very bytes would only put the older backup away.
    if (*outName != StandardOutput && form.SavesAsRead(*outName)) {
        err << "tessel-cli: " << args[1] << " is a " << *format << " form already; nothing was written.\n";
        return CliOk;
    }
    const auto explain = [&](const TextFormStatus& status) {
        return args[1] + " can not be converted to a binary form: " + TextFailureText(status) + ".";
    };
    return WriteForm(form, *outName, out, err, explain) ? CliOk : CliFailed;
}
