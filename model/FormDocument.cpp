#include "FormDocument.h"

#include "SaveGroup.h"

#include "FormMessages.h"
#include "OutlineBuilder.h"
#include "SafeSave.h"
#include "StrTools.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr std::size_t NoPosition = std::numeric_limits<std::size_t>::max();

// One pass over the text gives both the lines and the outline; a layout
// the outline may have misread fails Status.
LineList SplitAndOutline(std::string text, MemoryOutline& outline, LoadStatus& status)
{
    OutlineBuilder builder(outline);
    LineList lines(std::move(text), [&builder](std::string_view line) { builder.AddLine(line); });
    builder.Finish();
    CheckLayout(builder.Layout(), status);
    return lines;
}

// The lines a step changed, in the order it is applied.
std::vector<std::size_t> StepLines(const LineChanges& step, bool forward)
{
    std::vector<std::size_t> lines;
    lines.reserve(step.size());
    for (std::size_t k = 0; k < step.size(); ++k)
        lines.push_back(step.Line(forward ? k : step.size() - 1 - k));
    return lines;
}

} // namespace

LoadStatus FormDocument::Load(const std::string& fileName)
{
    std::string text;
    FileStamp stamp;
    std::optional<BinaryOrigin> binary;
    LoadStatus status = ReadFormFile(fileName, text, &stamp, &binary);
    // A form refused for its layout, like one that could not be read, leaves
    // the open form as it is.
    if (status.ok() && loaded_)
        CheckLayout(LayoutOfText(text), status);
    if (!status.ok())
        return status;
    // The previous form goes first, so that two large forms never need room
    // at once.
    Close();
    try {
        LineList lines = SplitAndOutline(std::move(text), outline_, status);
        if (!status.ok()) {
            Close();
            return status;
        }
        binary_ = std::move(binary);
        Reset(fileName, std::move(lines), stamp, true);
    } catch (const std::bad_alloc&) {
        Close();
        status.failure = LoadFailure::TooLarge;
    }
    return status;
}

PreparedForm PrepareForm(const std::string& fileName)
{
    PreparedForm form;
    form.fileName = fileName;
    std::string text;
    form.status = ReadFormFile(fileName, text, &form.stamp, &form.binary);
    if (!form.status.ok())
        return form;
    try {
        form.lines = SplitAndOutline(std::move(text), form.outline, form.status);
        if (!form.status.ok()) {
            form.outline.Clear();
            form.lines = LineList();
        }
    } catch (const std::bad_alloc&) {
        form.outline.Clear();
        form.lines = LineList();
        form.status.failure = LoadFailure::TooLarge;
    }
    return form;
}

LoadStatus FormDocument::Adopt(PreparedForm&& form)
{
    if (!form.status.ok())
        return form.status;
    outline_ = std::move(form.outline);
    binary_ = std::move(form.binary);
    Reset(std::move(form.fileName), std::move(form.lines), form.stamp, true);
    return form.status;
}

void FormDocument::Close()
{
    outline_.Clear();
    binary_.reset();
    Reset(std::string(), LineList(), FileStamp{}, false);
}

void FormDocument::Reset(std::string fileName, LineList lines, FileStamp stamp, bool loaded)
{
    fileName_ = std::move(fileName);
    lines_ = std::move(lines);
    stamp_ = stamp;
    steps_.clear();
    position_ = 0;
    savedPosition_ = 0;
    binaryPosition_ = 0;
    saveFormat_ = binary_ ? FormFormat::Binary : FormFormat::Text;
    loaded_ = loaded;
    Tell([](DocumentObserver& o) { o.DocumentReset(); });
}

OwnLines FormDocument::OwnLinesOf(std::size_t header) const
{
    return ScanOwnLines(lines_, lines_.size(), header);
}

std::vector<std::size_t> FormDocument::OwnLinesOf(const std::vector<std::size_t>& headers) const
{
    if (headers.size() == 1)
        return OwnLinesOf(headers.front()).lines;
    std::vector<std::size_t> lines;
    if (headers.empty())
        return lines;
    const BlockEnds ends(lines_);
    for (std::size_t header : headers) {
        const OwnLines own = ScanOwnLines(lines_, lines_.size(), header, ends);
        lines.insert(lines.end(), own.lines.begin(), own.lines.end());
    }
    return lines;
}

RemovalResult FormDocument::Remove(const std::vector<std::size_t>& headers, const RemovalOptions& options)
{
    RemovalResult result = RemoveObjects(lines_, headers, options);
    if (result.changes->empty())
        return result;
    Step step;
    step.lines = result.changes;
    Record(std::move(step));
    std::vector<std::size_t> changed = result.cleared.lines;
    changed.insert(changed.end(), result.changedLines.begin(), result.changedLines.end());
    TellLinesChanged(std::move(changed), ChangeCause::Edit);
    return result;
}

void FormDocument::Record(Step step)
{
    steps_.resize(position_);  // a new edit drops what was undone
    if (savedPosition_ > position_)
        savedPosition_ = NoPosition;
    if (binaryPosition_ > position_)
        binaryPosition_ = NoPosition;
    steps_.push_back(std::move(step));
    ++position_;
}

// Observers hear the lines first and then that the state changed, in one
// order for every cause.
void FormDocument::TellLinesChanged(std::vector<std::size_t> lines, ChangeCause cause)
{
    if (!lines.empty())
        Tell([&](DocumentObserver& o) { o.LinesChanged(lines, cause); });
    Tell([](DocumentObserver& o) { o.DocumentStateChanged(); });
}

void FormDocument::Apply(const Step& step, bool forward)
{
    if (step.wholeText) {
        TakeText(forward ? step.textAfter : step.textBefore);
        return;
    }
    // Undone in reverse, as an edit may build on one before it.
    const LineChanges& changes = *step.lines;
    for (std::size_t k = 0; k < changes.size(); ++k)
        changes.Apply(lines_, forward ? k : changes.size() - 1 - k, forward);
}

void FormDocument::TakeText(std::string text)
{
    // The text is this document's own, made from forms it read: its layout
    // was checked when they were.
    MemoryOutline outline;
    LoadStatus layout;
    LineList lines = SplitAndOutline(std::move(text), outline, layout);
    lines_ = std::move(lines);
    outline_ = std::move(outline);
}

void FormDocument::ReplaceText(std::string text)
{
    Step step;
    step.wholeText = true;
    std::string storage;
    const std::string_view before = lines_.TextToSave(LineBreakMode::Keep, storage);
    step.textBefore.assign(before.data(), before.size());
    step.textAfter = std::move(text);
    TakeText(step.textAfter);
    Record(std::move(step));
    TellStep(steps_[position_ - 1], true, ChangeCause::Edit);
}

void FormDocument::OutlineAnew(ChangeCause cause)
{
    std::string storage;
    const std::string_view text = lines_.TextToSave(LineBreakMode::Keep, storage);
    TakeText(std::string(text));
    Tell([&](DocumentObserver& o) { o.TextReplaced(cause); });
    Tell([](DocumentObserver& o) { o.DocumentStateChanged(); });
}

void FormDocument::TellStep(const Step& step, bool forward, ChangeCause cause)
{
    if (!step.wholeText) {
        TellLinesChanged(StepLines(*step.lines, forward), cause);
        return;
    }
    Tell([&](DocumentObserver& o) { o.TextReplaced(cause); });
    Tell([](DocumentObserver& o) { o.DocumentStateChanged(); });
}

void FormDocument::Undo()
{
    if (!CanUndo())
        return;
    --position_;
    Apply(steps_[position_], false);
    TellStep(steps_[position_], false, ChangeCause::Undo);
}

void FormDocument::Redo()
{
    if (!CanRedo())
        return;
    Apply(steps_[position_], true);
    ++position_;
    TellStep(steps_[position_ - 1], true, ChangeCause::Redo);
}

void FormDocument::SetSaveFormat(FormFormat format)
{
    if (format == saveFormat_)
        return;
    saveFormat_ = format;
    Tell([](DocumentObserver& o) { o.DocumentStateChanged(); });
}

TextFormStatus FormDocument::MakeBinary(std::string& bytes) const
{
    // A program finds a binary form by its form's class: with the form
    // cleared, an object inside it would take its place and its name.
    if (outline_.size() > 0) {
        const std::size_t rootLine = outline_.HeaderLine(0);
        if (rootLine > 0 && rootLine <= lines_.size() && Trim(lines_[rootLine - 1]).empty())
            return TextFormStatus{TextFormFailure::FormCleared, rootLine};
    }
    if (binary_ && position_ == binaryPosition_) {
        bytes = binary_->bytes;
        return TextFormStatus();
    }
    if (binary_)
        return TextToBinary(lines_.Joined(), binary_->wrapping, bytes, binary_->bytes);
    return TextToBinary(lines_.Joined(), BinaryWrapping(), bytes);
}

TextFormStatus FormDocument::BytesToSave(std::string& bytes) const
{
    if (saveFormat_ == FormFormat::Binary)
        return MakeBinary(bytes);
    std::string storage;
    const std::string_view text = lines_.TextToSave(lineBreaks_, storage);
    bytes.assign(text.data(), text.size());
    return TextFormStatus();
}

bool FormDocument::SavesAsRead(const std::string& fileName) const
{
    if (!loaded_ || position_ != savedPosition_ || (saveFormat_ == FormFormat::Binary) != binary_.has_value())
        return false;
    if (!IsOwnFile(fileName) || ChangedOnDisk())
        return false;
    // Saved as text, the same bytes only when every line ends as in the file.
    return binary_ ? position_ == binaryPosition_ : !lines_.BreaksChange(lineBreaks_);
}

TextFormStatus FormDocument::CheckSaveFormat() const
{
    std::string bytes;
    return saveFormat_ == FormFormat::Binary ? MakeBinary(bytes) : TextFormStatus();
}

bool FormDocument::ChangedOnDisk() const
{
    return loaded_ && StampOf(fileName_) != stamp_;
}

// The file read or last saved, under the name it was read by or another
// (a link, a path of other spelling).
bool FormDocument::IsOwnFile(const std::string& fileName) const
{
    if (!loaded_)
        return false;
    if (fileName == fileName_)
        return true;
    const std::optional<FileStamp> target = StampOf(fileName);
    return target && target->device == stamp_.device && target->inode == stamp_.inode;
}

void FormDocument::Save(const std::string& fileName, SaveNotes* notes)
{
    Write(fileName, IsOwnFile(fileName) ? std::optional<FileStamp>(stamp_) : std::nullopt, notes);
}

void FormDocument::SaveReplacing(const std::string& fileName, const std::optional<FileStamp>& found, SaveNotes* notes)
{
    Write(fileName, found, notes);
}

void FormDocument::Write(const std::string& fileName, const std::optional<FileStamp>& expected, SaveNotes* notes)
{
    // Saved as one of several files (SaveGroup.h), the save may yet not happen.
    if (SaveGroupOpen()) {
        WhenGroupFails([this, stamp = stamp_, name = fileName_, saved = savedPosition_] {
            stamp_ = stamp;
            fileName_ = name;
            savedPosition_ = saved;
            Tell([](DocumentObserver& o) { o.DocumentStateChanged(); });
        });
        WhenGroupCommits([this, fileName] {
            if (const std::optional<FileStamp> saved = StampOf(fileName))
                stamp_ = *saved;
        });
    }
    if (saveFormat_ == FormFormat::Binary) {
        std::string bytes;
        const TextFormStatus status = MakeBinary(bytes);
        if (!status.ok())
            throw BinarySaveError(BinarySaveFailureMessage(fileName, status), status);
        stamp_ = SaveWithBackup(bytes, fileName, expected, notes, backupStyle_);
        // A form read as binary keeps its own bytes for the lines they were
        // read as; a converted one has only these.
        if (!binary_) {
            binary_ = BinaryOrigin{std::move(bytes), BinaryWrapping()};
            binaryPosition_ = position_;
        }
    } else {
        std::string storage;
        stamp_ = SaveWithBackup(lines_.TextToSave(lineBreaks_, storage), fileName, expected, notes, backupStyle_);
        lines_.TakeSavedBreaks(lineBreaks_);
        binary_.reset();
    }
    fileName_ = fileName;
    savedPosition_ = position_;
    Tell([](DocumentObserver& o) { o.DocumentStateChanged(); });
}

void FormDocument::AddObserver(DocumentObserver* observer)
{
    observers_.push_back(observer);
}

void FormDocument::RemoveObserver(DocumentObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

template <class Call> void FormDocument::Tell(Call call)
{
    for (DocumentObserver* observer : observers_)
        call(*observer);
}
