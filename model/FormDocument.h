// One loaded form: its file, its lines and outline, the edits made to it
// since it was loaded, and saving it. The window and tessel-cli both load,
// edit and save forms through this type. One command reads a form without
// it, on purpose: tessel-cli's outline only lists the objects, so it reads
// the file a piece at a time (OutlineFormFile in FormFile.h) and never holds
// the whole text or its lines.
#pragma once

#include "BlockScan.h"
#include "FileDiskTools.h"
#include "FormFile.h"
#include "LineList.h"
#include "Outline.h"
#include "Removal.h"
#include "SafeSave.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SaveNotes;

// A form read and outlined apart from any document, so that a program can do
// that work while it starts up, and a document adopt it afterwards.
struct PreparedForm {
    LoadStatus status;
    std::string fileName;
    LineList lines;
    MemoryOutline outline;
    FileStamp stamp;
    std::optional<BinaryOrigin> binary;
};

// Reads and outlines FileName as Load would. Touches no document: it may
// run on a thread of its own. Never throws.
PreparedForm PrepareForm(const std::string& fileName);

// A form read as binary can not be saved as binary: its text no longer
// makes a binary form (the form itself was cleared). The message says where
// and why; Status holds the same.
class BinarySaveError : public FileError {
public:
    BinarySaveError(const std::string& message, const TextFormStatus& status) : FileError(message), status_(status) {}
    const TextFormStatus& Status() const { return status_; }

private:
    TextFormStatus status_;
};

// The two ways a form file stores a form.
enum class FormFormat { Text, Binary };

// What changed the lines: a new edit, or taking one back or doing it again.
enum class ChangeCause { Edit, Undo, Redo };

// What shows a document and follows its changes.
class DocumentObserver {
public:
    virtual ~DocumentObserver() = default;
    // Another form was loaded, or none: everything may have changed.
    virtual void DocumentReset() {}
    // These lines changed, by Cause; every line keeps its number. Told once
    // the step is recorded: the document's undo state is already the new one.
    virtual void LinesChanged(const std::vector<std::size_t>& lines, ChangeCause cause)
    {
        (void)lines;
        (void)cause;
    }
    // The whole text was replaced, by Cause: lines may have come and gone,
    // and the outline was made anew. A document's view that keeps nothing
    // across a load needs nothing else.
    virtual void TextReplaced(ChangeCause cause)
    {
        (void)cause;
        DocumentReset();
    }
    // The file name or the unsaved state changed.
    virtual void DocumentStateChanged() {}
};

class FormDocument {
public:
    // Reads FileName and makes it the document. On a failed read the
    // document stays as it was; when the form does not fit in memory after
    // the previous one was let go, the document is left empty (and TooLarge
    // is reported).
    LoadStatus Load(const std::string& fileName);
    // Makes a prepared form the document, as Load would have; a failed one
    // leaves the document as it was.
    LoadStatus Adopt(PreparedForm&& form);
    // Lets the loaded form go: no file, no lines.
    void Close();

    bool IsLoaded() const { return loaded_; }
    const std::string& FileName() const { return fileName_; }
    const LineList& Lines() const { return lines_; }
    const MemoryOutline& Outline() const { return outline_; }
    // What the file was when it was read or last saved.
    const FileStamp& Stamp() const { return stamp_; }
    // True when that file is no longer as it was then: written by another
    // program, replaced, or gone.
    bool ChangedOnDisk() const;
    // True when FileName is the file read or last saved, by its name or
    // another (a link, a path of other spelling).
    bool IsOwnFile(const std::string& fileName) const;
    // True when the lines differ from the file as read or last saved.
    bool IsModified() const { return position_ != savedPosition_; }

    // True when the file is a binary form, shown as its text form.
    bool IsBinary() const { return binary_.has_value(); }
    // The format Save writes: the file's own unless set otherwise. A form
    // saved in the other format is a file of that format from then on.
    void SetSaveFormat(FormFormat format);
    FormFormat SaveFormat() const { return saveFormat_; }
    // The line breaks a text save writes (CR LF unless set otherwise), and
    // how it keeps the previous version (one backup unless set otherwise).
    void SetLineBreaks(LineBreakMode mode) { lineBreaks_ = mode; }
    LineBreakMode LineBreaks() const { return lineBreaks_; }
    void SetBackupStyle(BackupStyle style) { backupStyle_ = style; }
    BackupStyle BackupStyleUsed() const { return backupStyle_; }
    // Whether the lines can be saved in the save format, and if not, why:
    // a binary form holds one object with everything inside it.
    TextFormStatus CheckSaveFormat() const;
    // True when Save(FileName) would write the very bytes FileName holds:
    // it is the document's own file, as it was read or last saved, and Save
    // would write what was read then.
    bool SavesAsRead(const std::string& fileName) const;
    // The bytes Save would write, for a caller that writes them elsewhere.
    TextFormStatus BytesToSave(std::string& bytes) const;

    // The own lines of the object whose header has index Header.
    OwnLines OwnLinesOf(std::size_t header) const;
    // The own lines of each of these objects, one object after another;
    // many objects, nested however deep, cost a read of the lines.
    std::vector<std::size_t> OwnLinesOf(const std::vector<std::size_t>& headers) const;
    // Removes the objects whose headers have these indices, one after
    // another, as one step: all of them, or nothing when one is refused.
    RemovalResult Remove(const std::vector<std::size_t>& headers, const RemovalOptions& options = {});
    // Remove with no options: only the objects' own lines change.
    ClearResult Clear(const std::vector<std::size_t>& headers) { return Remove(headers).cleared; }

    // Makes Text (as a file holds it: each line with its own break) the
    // lines, as one step that Undo takes back; the outline is made anew. For
    // edits that add or take away lines, which line changes can not say.
    void ReplaceText(std::string text);

    // Makes the outline anew from the lines as they are, as one that a
    // replaced text gives: for a viewer whose outline lacks an object an
    // undo brought back (the outline of a replaced text has no entry for an
    // object cleared before). Observers hear TextReplaced(Cause); no step is
    // recorded.
    void OutlineAnew(ChangeCause cause);

    bool CanUndo() const { return position_ > 0; }
    // How many of the edits are in effect: each edit, undo and redo moves it
    // by one, so a viewer can keep what it knows of each edit by its number.
    std::size_t StepsInEffect() const { return position_; }
    bool CanRedo() const { return position_ < steps_.size(); }
    void Undo();
    void Redo();
    // Forgets the steps undone, as a new edit does: a clear the user
    // cancelled is not there to redo.
    void DropUndoneSteps() { steps_.resize(position_); }

    // Saves the lines as FileName through the safe save, which keeps the
    // previous file as its backup; FileName becomes the document's file.
    // Saved as binary, a form read as binary with no edit in effect is the
    // very bytes it was read from; any other is its text turned into the
    // stream, in the resource header it was read with (a text form gets the
    // header the form designer writes), every object whose own lines an edit
    // left alone in the bytes it was read from. When FileName is the
    // document's own file (by its name or another), it must still be as it
    // was read or last saved: otherwise nothing is written and
    // FileChangedError is thrown. Notes as for SaveWithBackup.
    // Throws FileError; BinarySaveError when the text makes no binary form,
    // and then nothing is written.
    void Save(const std::string& fileName, SaveNotes* notes = nullptr);
    // Save over FileName as it is now, which the user agreed to overwrite:
    // Found is the version then on disk (none when there was no file), and
    // the save goes ahead only while it is still that one.
    void SaveReplacing(const std::string& fileName, const std::optional<FileStamp>& found, SaveNotes* notes = nullptr);

    void AddObserver(DocumentObserver* observer);
    void RemoveObserver(DocumentObserver* observer);

private:
    // An edit: line changes, or the whole text before and after.
    struct Step {
        std::shared_ptr<const LineChanges> lines;
        std::string textBefore;
        std::string textAfter;
        bool wholeText = false;
    };

    void Apply(const Step& step, bool forward);
    void Record(Step step);
    void TellLinesChanged(std::vector<std::size_t> lines, ChangeCause cause);
    void TellStep(const Step& step, bool forward, ChangeCause cause);
    void TakeText(std::string text);
    void Write(const std::string& fileName, const std::optional<FileStamp>& expected, SaveNotes* notes);
    void Reset(std::string fileName, LineList lines, FileStamp stamp, bool loaded);
    TextFormStatus MakeBinary(std::string& bytes) const;
    template <class Call> void Tell(Call call);

    bool loaded_ = false;
    std::string fileName_;
    LineList lines_;
    MemoryOutline outline_;
    FileStamp stamp_;
    // The edits since the load, and how many of them are in effect.
    std::vector<Step> steps_;
    std::size_t position_ = 0;
    // The position the file on disk holds; none once that step was dropped.
    std::size_t savedPosition_ = 0;
    // The binary form the lines were read from or last saved as: its bytes
    // stand for the lines as they are at binaryPosition_ (none once that
    // step was dropped).
    std::optional<BinaryOrigin> binary_;
    std::size_t binaryPosition_ = 0;
    FormFormat saveFormat_ = FormFormat::Text;
    LineBreakMode lineBreaks_ = LineBreakMode::CrLf;
    BackupStyle backupStyle_ = BackupStyle::Simple;
    std::vector<DocumentObserver*> observers_;
};
