// The journal of a save of several files together (SaveGroup.h), and
// finishing such a save when it was cut short.
//
// Every new text is written and synced in a scratch file beside its target
// first; then a journal is written beside every target (a scratch file,
// synced, renamed into place), naming for each file its target, its new
// text's scratch file with that text's size and digest, the second name of
// its previous file, its backup, and what the previous file was. From the
// moment the journal beside the first file is written, after every other
// one, the save is decided: the renames follow, then the journals go, the
// first file's last. Whoever meets a journal beside a file it reads or saves
// (FinishInterruptedSaveOf) finishes the save when every new text is whole,
// and otherwise puts every previous text back, under the locks of every
// file the journal names, and reports which it did.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One file of the save. Entries are names within Folder, a whole path.
struct JournalFile {
    std::string folder;
    std::string target;
    std::string fresh;     // the new text, until it takes the target's name
    std::string previous;  // the previous file's second name, until it becomes the backup; empty for a new file
    std::string backup;    // empty for a new file
    bool numbered = false;  // the backup replaces no file
    std::uint64_t newSize = 0;
    std::uint64_t newDigest = 0;
    std::uint64_t oldDevice = 0;  // the previous file (0, 0 for a new file)
    std::uint64_t oldInode = 0;
};

// The journal beside the first file names every file; the one beside each
// other file names the first one's journal (First), its own file and the
// first file.
struct Journal {
    std::string first;  // empty in the first file's journal
    std::vector<JournalFile> files;
};

// The journal as the bytes of its file, and back; nothing when the bytes
// are no whole journal.
std::string JournalText(const Journal& journal);
std::optional<Journal> ParseJournal(std::string_view text);

// The digest of a text the journal records (FNV-1a, 64 bits).
std::uint64_t TextDigest(std::string_view text);

// The full name of the journal beside the file Folder/Target.
std::string JournalPathOf(const JournalFile& file);

// Writes the journal beside every file it names, each synced with its
// folder: 0, or the system's error, with Failed the file beside which it
// could not be written (the journals written are removed again).
int WriteJournals(const Journal& journal, std::string& failed);
void RemoveJournals(const Journal& journal);

// What was done with a save that was cut short.
struct FinishedSave {
    enum class Way {
        Finished,   // every file holds its new text, each previous one its backup
        TakenBack,  // every file holds its previous text again
        Unreadable,  // the journal can not be read: nothing was changed
        Unsettled,   // a file it names can not be locked: nothing was changed
    };
    Way way = Way::Finished;
    std::string journal;               // the journal met
    std::string metBeside;             // the file being read or saved that met it
    std::vector<std::string> files;    // every file the save wrote
    std::vector<std::string> leftAlone;  // files changed by another program since: not touched
};

// Settles the files of Journal, under their locks: finishes the save when
// every new text is whole (and TakeBack is false), else puts the previous
// texts back. The journals go. For the save itself, after a rename failed.
FinishedSave::Way SettleJournal(const Journal& journal, bool takeBack, std::vector<std::string>& leftAlone);

// Finishes or takes back a save cut short that left a journal beside the
// file FileName leads to, and reports it (FinishedSaveReporting). Nothing
// when there is none: one look at the folder, cheap enough for every read.
std::optional<FinishedSave> FinishInterruptedSaveOf(const std::string& fileName);

// Where FinishInterruptedSaveOf reports what it did, while this lives (the
// one made last, on any thread; its calls never overlap). None by default.
class FinishedSaveReporting {
public:
    explicit FinishedSaveReporting(std::function<void(const FinishedSave&)> report);
    ~FinishedSaveReporting();
    FinishedSaveReporting(const FinishedSaveReporting&) = delete;
    FinishedSaveReporting& operator=(const FinishedSaveReporting&) = delete;

private:
    std::function<void(const FinishedSave&)> previous_;
};
