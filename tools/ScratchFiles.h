// The files a save makes beside its target: a second name of the previous
// file, the new text before it takes the target's name, a copy of the
// previous text, the marker of a rewrite in place. Each is named
// ".NAME.DIGEST.tessel-save-XXXXXX" (NAME the start of the target's name,
// DIGEST 16 hex digits of the whole name, X letters or digits), created only
// where the name is free and never through a link, and removed by the save
// that made it unless its name is given away; never by another save.
#pragma once

#include "FolderFiles.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class Scratch {
public:
    Scratch(const Handle& folder, std::string entry, Handle file);
    Scratch(Scratch&& other) noexcept;
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    Scratch& operator=(Scratch&&) = delete;

    const std::string& entry() const { return entry_; }
    const Handle& file() const { return file_; }
    void CloseFile() { file_.Close(); }
    // The name now belongs to the target or the backup.
    void GiveAway() { entry_.clear(); }

private:
    const Handle* folder_;
    std::string entry_;
    Handle file_;  // none for a second name of the target
};

// Makes a scratch file for Entry under a name that is free: Make(name, file)
// returns 0 or an error number, EEXIST sending it on to another name.
// Nothing, with Error set, when no name would do.
using ScratchMaker = std::function<int(const std::string& name, Handle& file)>;
std::optional<Scratch> NewScratch(const Handle& folder, const std::string& entry, int& error,
                                  const ScratchMaker& make);

// A new, empty file with Permissions.
std::optional<Scratch> NewFile(const Handle& folder, const std::string& entry, unsigned permissions, int& error);
// A second name for Entry's file.
std::optional<Scratch> SecondName(const Handle& folder, const std::string& entry, int& error);

// What the name of every scratch file of Entry begins with; six letters or
// digits follow.
std::string ScratchPrefix(const std::string& entry);

// The scratch files an interrupted save of Entry left, sorted.
std::vector<std::string> LeftoversOf(const Handle& folder, const std::string& entry);

// The name of the marker a rewrite of Entry in place leaves while it runs.
std::string RewriteMarkerName(const std::string& entry);

// The name of the journal beside Entry while a save of several files that
// writes it runs (SaveJournal.h).
std::string JournalName(const std::string& entry);
