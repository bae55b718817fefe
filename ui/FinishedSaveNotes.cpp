/*
 * Collects one line for each finished save reported to it, under a mutex, until Take hands them
 * over.
 */
#include "FinishedSaveNotes.h"

#include "SaveMessages.h"

#include <utility>

FinishedSaveNotes& FinishedSaveNotes::Get()
{
    static FinishedSaveNotes notes;
    return notes;
}

FinishedSaveNotes::FinishedSaveNotes()
    : reporting_([this](const FinishedSave& finished) {
          const std::lock_guard<std::mutex> guard(mutex_);
          lines_.push_back(finished.metBeside + ": " + FinishedSaveNote(finished));
      })
{
}

std::vector<std::string> FinishedSaveNotes::Take()
{
    const std::lock_guard<std::mutex> guard(mutex_);
    // Leaves lines_ empty, so no note is handed out twice.
    return std::exchange(lines_, {});
}
