// What reads and saves did with saves of several files that were cut short
// (SaveJournal.h), gathered from any thread, the form's first read among
// them (which starts before the window), until the window shows them.
#pragma once

#include "SaveJournal.h"

#include <mutex>
#include <string>
#include <vector>

class FinishedSaveNotes {
public:
    // The one of the program, gathering from its first use on.
    static FinishedSaveNotes& Get();

    // The notes gathered since the last call, a line each: "FILE: note".
    std::vector<std::string> Take();

private:
    FinishedSaveNotes();

    std::mutex mutex_;
    std::vector<std::string> lines_;
    FinishedSaveReporting reporting_;
};
