// The unit beside a document's form, kept in step with the document's
// edits: each removal's change of the unit is a step, undone and redone with
// the document's own, and saved with the form.
#pragma once

#include "FileDiskTools.h"
#include "FormDocument.h"
#include "UnitFile.h"
#include "UnitPlan.h"

#include <cstddef>
#include <string>
#include <vector>

class UnitSteps {
public:
    // Finds and reads the unit beside FormFileName; without one (or with
    // one that can not be read) Found is false. Drops every step.
    void Open(const std::string& formFileName);
    void Close() { Open(std::string()); }
    bool Found() const { return found_; }
    const std::string& FileName() const { return files_.unit; }
    // A C++Builder header's .cpp, whose uses the warnings may name.
    const std::string& SourceFileName() const { return files_.source; }

    // The unit's change for the removal of the objects at Headers, which
    // Form is about to make (read before the removal). Throws
    // std::runtime_error, naming the unit, when no sound change can be made.
    UnitPlan Plan(const FormDocument& form, const std::vector<std::size_t>& headers) const;
    // The document recorded a step: the unit's text after it is Plan's (or,
    // with no plan, the text as it is). Drops the steps that were undone.
    void Record(const UnitPlan* plan);
    void Undo();
    void Redo();
    // Forgets the steps undone, as Record does.
    void DropUndoneSteps() { texts_.resize(position_); }

    // The text as it is after the steps in effect.
    const std::string& Text() const { return position_ == 0 ? read_ : texts_[position_ - 1]; }
    // The text differs from the file as read or last saved.
    bool IsModified() const { return Found() && Text() != saved_; }
    const FileStamp& Stamp() const { return stamp_; }
    // The file is no longer as it was read or last saved.
    bool ChangedOnDisk() const { return Found() && StampOf(files_.unit) != stamp_; }
    // The text was saved; Stamp is the saved file's.
    void Saved(const FileStamp& stamp);

private:
    UnitFiles files_;
    bool found_ = false;
    std::string read_;
    std::string source_;
    std::string saved_;
    FileStamp stamp_;
    std::vector<std::string> texts_;  // after each step
    std::size_t position_ = 0;
};
