/*
 * Carries a form's unit through a command: it is found, locked if asked and read, then its new
 * text is planned from the form's objects, and the plan is turned into messages, a diff and at
 * last a save together with the form. The text read at the start is both the base of the plan and
 * the old side of the diff, so Open comes first and Plan before anything that tells or saves the
 * plan.
 */
#include "FormUnit.h"

#include "CliMessages.h"
#include "FolderFiles.h"
#include "FormMessages.h"
#include "FormUnitSave.h"
#include "QuotedPath.h"
#include "TextDiff.h"
#include "UnitMessages.h"

namespace {

std::string ReadProblem(const std::string& fileName, const ReadStatus& status)
{
    std::string reason;
    switch (status.failure) {
    case ReadFailure::None:
        break;
    case ReadFailure::Missing:
        reason = "it is gone";
        break;
    case ReadFailure::Folder:
    case ReadFailure::NotRegularFile:
        reason = "not a regular file";
        break;
    case ReadFailure::SystemError:
        reason = ErrorText(status.systemError);
        break;
    case ReadFailure::TooLarge:
        reason = "too large for memory";
        break;
    }
    return "tessel-cli: " + QuotedPath(fileName) + ": the unit can not be read: " + reason
           + "; nothing was changed (--form-only changes the form alone)\n";
}

} // namespace

bool FormUnit::Open(const std::string& formName, bool locking, std::string& problem)
{
    files_ = FindUnitBeside(formName);
    // Having no unit is a success: its name stays empty, and Note later tells the user that only
    // the form changes.
    if (!Found())
        return true;
    if (locking) {
        try {
            lock_.emplace(files_.unit);
        } catch (const FileError& e) {
            problem = "tessel-cli: " + QuotedPath(files_.unit) + ": " + e.what() + "\n";
            return false;
        }
    }
    // The stamp taken with this read is kept and handed to the save along with the new text.
    const ReadStatus status = ReadWholeFile(files_.unit, text_, &stamp_);
    if (!status.ok()) {
        problem = ReadProblem(files_.unit, status);
        return false;
    }
    if (IsUtf16Text(text_)) {
        problem = "tessel-cli: " + QuotedPath(files_.unit) + ": " + Utf16UnitText()
                  + ", and nothing was changed (--form-only changes the form alone)\n";
        return false;
    }
    // The .cpp is only read for uses: one that can not be read is passed by.
    if (!files_.source.empty() && !ReadWholeFile(files_.source, source_).ok())
        source_.clear();
    return true;
}

bool FormUnit::Plan(const FormObjectFacts& form, std::string& problem)
{
    try {
        plan_ = PlanUnitChange(form, text_, files_.language, source_);
    } catch (const UnitEditsOverlap& fault) {
        // The line number comes from the exception. Since planned_ stays false, Note will not go
        // on to claim that the class is missing.
        problem = QuotedPath(files_.unit) + ":" + std::to_string(fault.Line()) + ": error: " + UnitEditsOverlapText() + "\n";
        return false;
    }
    planned_ = true;
    return true;
}

std::string FormUnit::Note(const std::string& formName, const std::string& formClass, bool saving) const
{
    const char* only = saving ? "; only the form was changed\n" : "; only the form would change\n";
    if (!Found())
        return QuotedPath(formName) + ": note: no unit beside it" + only;
    // Before a plan succeeds, classFound means nothing, so planned_ is asked first; a unit found
    // but not planned gets no note.
    if (planned_ && !plan_.classFound)
        return QuotedPath(files_.unit) + ": note: no class " + formClass + " in it" + only;
    return std::string();
}

std::string FormUnit::RemovedFields() const
{
    std::string out;
    for (const RemovedField& field : plan_.removed)
        out += QuotedPath(files_.unit) + ":" + std::to_string(field.line) + ": field " + field.name + " removed\n";
    return out;
}

std::string FormUnit::Diff() const
{
    return UnifiedTextDiff(QuotedPath(files_.unit), text_, plan_.text);
}

std::string FormUnit::Warnings() const
{
    std::string err;
    for (const UnitWarning& warning : plan_.warnings) {
        // One plan can warn about both files, so each line picks the .cpp or the unit by the
        // warning's own file value.
        err += QuotedPath(warning.file == UnitWarningFile::Source ? files_.source : files_.unit) + ":"
               + std::to_string(warning.line) + ": warning: " + UnitWarningText(warning) + "\n";
    }
    return err;
}

bool FormUnit::SaveWith(FormDocument& form, std::string& err) const
{
    // Needs a successful Plan before it, as the planned text becomes the unit's whole new
    // contents.
    return SaveWith(form, plan_.text, err);
}

bool FormUnit::SaveWith(FormDocument& form, const std::string& newText, std::string& err) const
{
    SaveNotes notes;
    // These two failures become a line in err and a false result; any other exception goes on to
    // the caller.
    try {
        SaveFormWithUnit(form, {files_.unit, newText, stamp_}, &notes);
    } catch (const BinarySaveError& e) {
        err = std::string("tessel-cli: ") + e.what() + "\n";
        return false;
    } catch (const PairSaveError& e) {
        err = std::string("tessel-cli: ") + e.what() + "\n";
        return false;
    }
    err = SaveNoteLines(form.FileName(), notes);
    return true;
}
