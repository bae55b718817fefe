/*
 * Builds the sentences shown for failed, interrupted and settled saves from the structs passed in,
 * keeping no state between calls. A SaveFailure becomes a reason that reads on from the file's
 * name; SaveFailureLine puts that name in front, and the SaveError constructor hands the finished
 * line to FileError. Reasons are whole sentences with their full stop, while the notes on
 * leftovers, writable files and finished saves end without one.
 */
#include "SaveMessages.h"

#include "FolderFiles.h"

#include <utility>
#include <vector>

namespace {

std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// The space in front is part of the result, so callers append it straight after a word and add
// none themselves.
std::string Why(int error)
{
    return " (" + ErrorText(error) + ")";
}

std::string NotRegularReason(const SaveFailure& f)
{
    // ResolveTarget reports the path it ended at: for a name that is no link this equals the file
    // and the short form is used, while a link "a" ending at folder "b" gives: leads to "b", which
    // is not a regular file.
    std::string reason = f.other.empty() || f.other == f.file ? std::string("is not a regular file")
                                                              : "leads to " + Quoted(f.other) + ", which is not a regular file";
    switch (f.detail) {
    case NotRegularDetail::None: break;
    case NotRegularDetail::NothingThere: reason += " (nothing is there)"; break;
    case NotRegularDetail::StreamInFile: reason += " (a stream inside a file)"; break;
    }
    return reason;
}

} // namespace

std::string SaveFailureReason(const SaveFailure& f)
{
    // Both endings bring their own semicolon and full stop, so a case that uses one adds no
    // punctuation after it.
    const std::string nothing = "; nothing was written.";
    const std::string unchanged = "; the file was not changed.";
    // There is no default: a new kind needs its own case here, or its reason is empty and the line
    // shows just the file's name and a colon.
    switch (f.kind) {
    case SaveFailureKind::Unreachable:
        return "can not be reached" + Why(f.systemError) + nothing;
    case SaveFailureKind::NotRegular:
        return NotRegularReason(f) + nothing;
    case SaveFailureKind::PlantedLink:
        return "leads to " + Quoted(f.other)
               + ", a link another user made in a shared folder, which is not followed" + nothing;
    case SaveFailureKind::CanNotOpen:
        return "can not be opened" + Why(f.systemError) + nothing;
    case SaveFailureKind::CanNotLock:
        return "can not be locked" + Why(f.systemError) + nothing;
    case SaveFailureKind::KeepsChanging:
        return "keeps changing while the save waits for it" + nothing;
    case SaveFailureKind::ChangedOnDisk:
        return "has changed on disk since it was read" + nothing;
    case SaveFailureKind::ReplacedDuringSave:
        return "was replaced by another program during the save" + nothing;
    case SaveFailureKind::ChangedDuringSave:
        return "was written by another program during the save" + unchanged;
    case SaveFailureKind::BackupNumbersUsedUp:
        return "has a numbered backup with the highest number there is, " + Quoted(f.other)
               + ", so a new one could have no number of its own" + nothing;
    case SaveFailureKind::MadeDuringSave:
        return "was made by another program during the save" + nothing;
    case SaveFailureKind::BackupNotKept:
        return "can not keep the previous file as " + Quoted(f.other) + Why(f.systemError) + unchanged;
    case SaveFailureKind::NotWritten:
        // A file that did not exist before has no old content to call unchanged, so existed picks
        // the ending: true gives "the file was not changed", false "nothing was written".
        return "Writing file error! It can not be written" + Why(f.systemError) + (f.existed ? unchanged : nothing);
    // Two errors are told apart here: the first is why the write failed, the second why the old
    // text could not be restored. Neither shared ending fits, so the sentence says where the
    // previous text is.
    case SaveFailureKind::NotWrittenNorPutBack:
        return "Writing file error! It can not be written" + Why(f.systemError) + " nor its previous text put back"
               + Why(f.secondError) + "; the previous text is in " + Quoted(f.other) + ".";
    case SaveFailureKind::NotReplaced:
        return "can not be replaced" + Why(f.systemError) + "; the file was not changed, and "
               + Quoted(f.other) + " holds its text too.";
    case SaveFailureKind::FolderNotSynced:
        return "was saved, but its folder can not be synced" + Why(f.systemError) + "; a power cut may undo the save.";
    // The inner reason already ends with a full stop, so a separate sentence follows instead of
    // the shared ending.
    case SaveFailureKind::InterruptedRewrite:
        return InterruptedRewriteReason(InterruptedRewrite{f.marker, f.other}) + " Nothing was written.";
    }
    return std::string();
}

std::string InterruptedRewriteReason(const InterruptedRewrite& torn)
{
    return "a save that rewrote it in place was interrupted, so it may be torn; its previous text is in "
           + Quoted(torn.backup) + ". Check the file or put that back, then remove " + Quoted(torn.marker) + ".";
}

std::string SaveFailureLine(const SaveFailure& failure)
{
    return failure.file + ": " + SaveFailureReason(failure);
}

std::string FileFailureLine(const std::string& fileName, const FileError& error)
{
    // The cast gives null for any other FileError. A SaveError's line is built from the name in
    // its own failure, so fileName is not used for it and no name is put in front twice.
    if (const auto* save = dynamic_cast<const SaveError*>(&error))
        return SaveFailureLine(save->Failure());
    return fileName + ": " + error.what();
}

std::string InterruptedSaveNote(const std::string& leftover)
{
    return "an interrupted save of it left " + Quoted(leftover)
           + ", a copy of its previous or its new text; nothing was removed";
}

namespace {

std::string QuotedList(const std::vector<std::string>& names)
{
    std::string list;
    // Quoted never returns an empty string, so an empty list means the first name: a and b give
    // "a", "b", and no names give an empty text.
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + Quoted(name);
    return list;
}

} // namespace

std::string FinishedSaveNote(const FinishedSave& finished)
{
    const std::string cut = "a save of it with other files was cut short";
    std::string note;
    // The two outcomes that changed nothing return at once; the other two break, so that the files
    // left alone can be added below.
    switch (finished.way) {
    case FinishedSave::Way::Finished:
        note = cut + "; it was finished: " + QuotedList(finished.files)
               + " hold their new texts, each previous text in its backup";
        break;
    case FinishedSave::Way::TakenBack:
        note = cut + " before every new text was in place; it was taken back: " + QuotedList(finished.files)
               + " hold their previous texts";
        break;
    case FinishedSave::Way::Unreadable:
        return cut + ", and its journal " + Quoted(finished.journal)
               + " can not be read; nothing was changed: check the files it names, then remove it";
    case FinishedSave::Way::Unsettled:
        return cut + ", and a file its journal " + Quoted(finished.journal)
               + " names can not be locked; nothing was changed";
    }
    // The exception qualifies the whole list before it, which still names these files: with a and
    // b finished but b changed since, both are listed and then "b" is excepted.
    if (!finished.leftAlone.empty())
        note += ", except " + QuotedList(finished.leftAlone) + ", which another program changed since: left as it is";
    return note;
}

std::string MadeWritableNote()
{
    return "it was read-only, and the saved file is writable by its owner, as every saved file is";
}

// The base is initialized before the member, so the line is built while failure still holds its
// strings; the move comes after.
SaveError::SaveError(SaveFailure failure) : FileError(SaveFailureLine(failure)), failure_(std::move(failure)) {}
