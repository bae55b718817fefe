#include "SaveJournal.h"

#include "FileDiskTools.h"
#include "FolderFiles.h"
#include "PathParts.h"
#include "SaveLock.h"
#include "ScratchFiles.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <charconv>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

namespace {

namespace fs = std::filesystem;

std::mutex reporting;
std::function<void(const FinishedSave&)> reporter;

constexpr std::string_view Heading = "tessel save journal 1\n";
constexpr std::string_view Ending = "end\n";

// ---- The journal's text ----

// A field is its length, a colon, its bytes and a line break: a name may
// hold any byte, a line break among them.
void PutField(std::string& out, std::string_view field)
{
    out += std::to_string(field.size());
    out += ':';
    out.append(field);
    out += '\n';
}

void PutNumber(std::string& out, std::uint64_t number, char after)
{
    out += std::to_string(number);
    out += after;
}

class JournalReader {
public:
    explicit JournalReader(std::string_view text) : text_(text) {}

    bool Literal(std::string_view expected)
    {
        if (text_.substr(at_, expected.size()) != expected)
            return false;
        at_ += expected.size();
        return true;
    }
    bool Number(std::uint64_t& number, char after)
    {
        const char* begin = text_.data() + at_;
        const char* end = text_.data() + text_.size();
        const auto [stop, error] = std::from_chars(begin, end, number);
        if (error != std::errc() || stop == end || *stop != after)
            return false;
        at_ += static_cast<std::size_t>(stop - begin) + 1;
        return true;
    }
    bool Field(std::string& field)
    {
        std::uint64_t size = 0;
        if (!Number(size, ':') || size >= text_.size() - at_ || text_[at_ + size] != '\n')
            return false;
        field.assign(text_.substr(at_, static_cast<std::size_t>(size)));
        at_ += static_cast<std::size_t>(size) + 1;
        return true;
    }
    bool AtEnd() const { return at_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

bool ReadFile(JournalReader& in, JournalFile& file)
{
    std::uint64_t numbered = 0;
    return in.Field(file.folder) && in.Field(file.target) && in.Field(file.fresh) && in.Field(file.previous)
           && in.Field(file.backup) && in.Number(numbered, ' ') && numbered <= 1 && in.Number(file.newSize, ' ')
           && in.Number(file.newDigest, ' ') && in.Number(file.oldDevice, ' ') && in.Number(file.oldInode, '\n')
           && (file.numbered = numbered == 1, true);
}

std::string PathIn(const std::string& folder, const std::string& entry)
{
    return (fs::u8path(folder) / fs::u8path(entry)).u8string();
}

// ---- Settling ----

// FNV-1a, 64 bits, of what Digest was taken of followed by More.
std::uint64_t DigestOn(std::uint64_t digest, std::string_view more)
{
    for (const char c : more) {
        digest ^= static_cast<unsigned char>(c);
        digest *= 0x100000001b3ULL;
    }
    return digest;
}

// The size and digest of the file Entry, when it is there and can be read.
bool HoldsText(const Handle& folder, const std::string& entry, std::uint64_t size, std::uint64_t digest)
{
    EntryInfo info;
    Handle file;
    if (entry.empty() || EntryInfoAt(folder, entry, info) != 0 || info.kind != EntryInfo::Kind::RegularFile
        || info.size != size || OpenEntry(folder, entry, file) != 0)
        return false;
    std::uint64_t hash = TextDigest({});
    std::string buffer(std::size_t(1) << 20, '\0');
    for (std::uint64_t offset = 0;;) {
        std::size_t got = 0;
        if (ReadAt(file, buffer.data(), buffer.size(), offset, got) != 0)
            return false;
        if (got == 0)
            return offset == size && hash == digest;
        hash = DigestOn(hash, std::string_view(buffer.data(), got));
        offset += got;
    }
}

bool Exists(const Handle& folder, const std::string& entry)
{
    EntryInfo info;
    return !entry.empty() && EntryInfoAt(folder, entry, info) == 0;
}

// Where one file of the save stands.
enum class FileState {
    Pending,  // the previous file under the name, the new text whole beside it
    Done,     // the new text under the name
    Lost,     // the previous file under the name, the new text gone or not whole
    Changed,  // something else under the name: another program's doing
};

FileState StateOf(const Handle& folder, const JournalFile& file)
{
    EntryInfo target;
    const bool there = EntryInfoAt(folder, file.target, target) == 0;
    const bool previous = file.oldInode == 0 ? !there
                                             : there && target.device == file.oldDevice && target.inode == file.oldInode;
    if (previous)
        return HoldsText(folder, file.fresh, file.newSize, file.newDigest) ? FileState::Pending : FileState::Lost;
    return there && HoldsText(folder, file.target, file.newSize, file.newDigest) ? FileState::Done : FileState::Changed;
}

int Finish(const Handle& folder, const JournalFile& file)
{
    if (Exists(folder, file.previous)) {
        const int error = file.numbered ? RenameEntryNoReplace(folder, file.previous, file.backup)
                                        : RenameEntry(folder, file.previous, file.backup);
        if (error != 0)
            return error;
    }
    return file.oldInode == 0 ? RenameEntryNoReplace(folder, file.fresh, file.target)
                              : RenameEntry(folder, file.fresh, file.target);
}

// The previous text goes back under the name: from the backup, which the
// save made from the previous file, once the new text took the name.
void TakeBack(const Handle& folder, const JournalFile& file, FileState state)
{
    if (state == FileState::Done) {
        if (file.oldInode == 0)
            RemoveEntry(folder, file.target);
        else
            RenameEntry(folder, file.backup, file.target);
        return;
    }
    if (Exists(folder, file.fresh))
        RemoveEntry(folder, file.fresh);
    // Only a second name: the previous file keeps the target's.
    if (Exists(folder, file.previous))
        RemoveEntry(folder, file.previous);
}

// The journal beside the first file is written last and removed last: it
// is there only from the moment every other one is, until every other one
// is gone. A save without it was never decided, and is taken back.
bool Decided(const Journal& journal)
{
    EntryInfo info;
    const std::string first = journal.first.empty() ? JournalPathOf(journal.files.front()) : journal.first;
    return PathInfo(first, info) == 0;
}

// What stands beside a file other than the first: the first one's journal,
// its own file and the first one, both to be taken back should that
// journal never come.
Journal BesideOther(const Journal& journal, const JournalFile& file)
{
    return Journal{JournalPathOf(journal.files.front()), {file, journal.files.front()}};
}

// Folders synced once each, in the order met.
int SyncFolders(const std::vector<std::string>& folders)
{
    std::vector<std::string> done;
    for (const std::string& path : folders) {
        if (std::find(done.begin(), done.end(), path) != done.end())
            continue;
        done.push_back(path);
        Handle folder;
        int error = OpenFolder(path, folder);
        if (error == 0)
            error = Sync(folder);
        if (error != 0 && error != EINVAL)
            return error;
    }
    return 0;
}

int WriteOne(const JournalFile& file, const std::string& text)
{
    Handle folder;
    int error = OpenFolder(file.folder, folder);
    if (error != 0)
        return error;
    std::optional<Scratch> scratch = NewFile(folder, file.target, 0644, error);
    if (!scratch)
        return error;
    error = WriteAt(scratch->file(), text, 0);
    if (error == 0)
        error = Sync(scratch->file());
    scratch->CloseFile();
    if (error == 0)
        error = RenameEntryNoReplace(folder, scratch->entry(), JournalName(file.target));
    if (error == 0)
        scratch->GiveAway();
    return error;
}

void RemoveOne(const JournalFile& file)
{
    Handle folder;
    if (OpenFolder(file.folder, folder) == 0)
        RemoveEntry(folder, JournalName(file.target));
}

struct OpenFile {
    const JournalFile* file;
    Handle folder;
    FileState state = FileState::Changed;
};

} // namespace

std::string JournalText(const Journal& journal)
{
    std::string out(Heading);
    PutField(out, journal.first);
    PutNumber(out, journal.files.size(), '\n');
    for (const JournalFile& file : journal.files) {
        for (const std::string* field : {&file.folder, &file.target, &file.fresh, &file.previous, &file.backup})
            PutField(out, *field);
        PutNumber(out, file.numbered ? 1 : 0, ' ');
        PutNumber(out, file.newSize, ' ');
        PutNumber(out, file.newDigest, ' ');
        PutNumber(out, file.oldDevice, ' ');
        PutNumber(out, file.oldInode, '\n');
    }
    out += Ending;
    return out;
}

std::optional<Journal> ParseJournal(std::string_view text)
{
    JournalReader in(text);
    std::uint64_t count = 0;
    Journal journal;
    if (!in.Literal(Heading) || !in.Field(journal.first) || !in.Number(count, '\n') || count == 0
        || count > text.size() || (!journal.first.empty() && count != 2))
        return std::nullopt;
    journal.files.resize(static_cast<std::size_t>(count));
    for (JournalFile& file : journal.files) {
        if (!ReadFile(in, file) || file.folder.empty() || file.target.empty() || file.fresh.empty())
            return std::nullopt;
    }
    if (!in.Literal(Ending) || !in.AtEnd())
        return std::nullopt;
    return journal;
}

std::uint64_t TextDigest(std::string_view text)
{
    return DigestOn(0xcbf29ce484222325ULL, text);
}

std::string JournalPathOf(const JournalFile& file)
{
    return PathIn(file.folder, JournalName(file.target));
}

int WriteJournals(const Journal& journal, std::string& failed)
{
    std::vector<const JournalFile*> written;
    std::vector<std::string> folders;
    const auto undo = [&](const JournalFile& file, int error) {
        failed = PathIn(file.folder, file.target);
        for (const JournalFile* done : written)
            RemoveOne(*done);
        return error;
    };
    for (std::size_t i = 1; i < journal.files.size(); ++i) {
        const JournalFile& file = journal.files[i];
        if (const int error = WriteOne(file, JournalText(BesideOther(journal, file))))
            return undo(file, error);
        written.push_back(&file);
        folders.push_back(file.folder);
    }
    const JournalFile& first = journal.files.front();
    if (const int error = SyncFolders(folders))
        return undo(first, error);
    if (const int error = WriteOne(first, JournalText(journal)))
        return undo(first, error);
    written.push_back(&first);
    if (const int error = SyncFolders({first.folder}))
        return undo(first, error);
    return 0;
}

void RemoveJournals(const Journal& journal)
{
    // Beside a file other than the first: that file's only.
    if (!journal.first.empty()) {
        RemoveOne(journal.files.front());
        SyncFolders({journal.files.front().folder});
        return;
    }
    std::vector<std::string> folders;
    for (std::size_t i = 1; i < journal.files.size(); ++i) {
        RemoveOne(journal.files[i]);
        folders.push_back(journal.files[i].folder);
    }
    SyncFolders(folders);
    RemoveOne(journal.files.front());
    SyncFolders({journal.files.front().folder});
}

FinishedSave::Way SettleJournal(const Journal& journal, bool takeBack, std::vector<std::string>& leftAlone)
{
    std::vector<OpenFile> files;
    for (const JournalFile& file : journal.files) {
        files.push_back({&file, Handle()});
        OpenFolder(file.folder, files.back().folder);
    }
    takeBack = takeBack || !Decided(journal);
    for (OpenFile& open : files) {
        open.state = StateOf(open.folder, *open.file);
        takeBack = takeBack || open.state == FileState::Lost || open.state == FileState::Changed;
    }
    for (OpenFile& open : files) {
        if (takeBack || open.state != FileState::Pending)
            continue;
        if (Finish(open.folder, *open.file) != 0) {
            // What took its name stays; the rest goes back to what it was.
            takeBack = true;
            open.state = StateOf(open.folder, *open.file);
        } else {
            open.state = FileState::Done;
        }
    }
    for (OpenFile& open : files) {
        if (open.state == FileState::Changed)
            leftAlone.push_back(PathIn(open.file->folder, open.file->target));
        else if (takeBack)
            TakeBack(open.folder, *open.file, open.state);
        Sync(open.folder);
    }
    RemoveJournals(journal);
    return takeBack ? FinishedSave::Way::TakenBack : FinishedSave::Way::Finished;
}

std::optional<FinishedSave> FinishInterruptedSaveOf(const std::string& fileName)
{
    EntryInfo info;
    if (PathInfo(fileName, info) != 0)
        return std::nullopt;
    std::string folder = FolderOfPath(fileName);
    std::string entry = fs::u8path(fileName).filename().u8string();
    if (info.kind == EntryInfo::Kind::Link) {
        try {
            const SaveTarget target = ResolveTarget(fileName);
            folder = target.folder;
            entry = target.entry;
        } catch (const FileError&) {
            return std::nullopt;
        }
    }
    const std::string journalPath = PathIn(folder, JournalName(entry));
    std::string text;
    if (PathInfo(journalPath, info) != 0 || !ReadFileToStr(journalPath, text))
        return std::nullopt;
    FinishedSave done;
    done.journal = journalPath;
    done.metBeside = fileName;
    done.way = FinishedSave::Way::Unreadable;
    std::optional<Journal> journal = ParseJournal(text);
    // Beside a file other than the first: the first one's journal, when it
    // is there, names every file.
    if (journal && !journal->first.empty() && PathInfo(journal->first, info) == 0) {
        done.journal = journal->first;
        journal = ReadFileToStr(journal->first, text) ? ParseJournal(text) : std::nullopt;
    }
    if (journal) {
        for (const JournalFile& file : journal->files)
            done.files.push_back(PathIn(file.folder, file.target));
        try {
            // The save that wrote the journal holds these until it is done.
            std::vector<std::unique_ptr<TargetLock>> locks;
            for (const std::string& file : done.files)
                locks.push_back(std::make_unique<TargetLock>(file));
            if (PathInfo(journalPath, info) != 0)
                return std::nullopt;  // that save finished it meanwhile
            for (const std::unique_ptr<TargetLock>& lock : locks)
                lock->CloseFile();
            done.way = SettleJournal(*journal, false, done.leftAlone);
        } catch (const FileError&) {
            done.way = FinishedSave::Way::Unsettled;
        }
    }
    const std::lock_guard<std::mutex> guard(reporting);
    if (reporter)
        reporter(done);
    return done;
}

FinishedSaveReporting::FinishedSaveReporting(std::function<void(const FinishedSave&)> report)
{
    const std::lock_guard<std::mutex> guard(reporting);
    previous_ = std::exchange(reporter, std::move(report));
}

FinishedSaveReporting::~FinishedSaveReporting()
{
    const std::lock_guard<std::mutex> guard(reporting);
    reporter = std::move(previous_);
}
