// The unit beside a form that a command clears: found and read before the
// form changes, its change planned from the form's objects, told in the
// command's forms, and saved together with the form.
#pragma once

#include "FormDocument.h"
#include "FormObjectFacts.h"
#include "SafeSave.h"
#include "UnitFile.h"
#include "UnitPlan.h"

#include <optional>
#include <string>

class FormUnit {
public:
    // Finds the unit beside FormName and reads it (with a C++Builder
    // header's .cpp); Locking takes the unit's save lock first, held until
    // this is gone. False, with Problem set to a line of standard error,
    // when there is a unit that can not be read.
    bool Open(const std::string& formName, bool locking, std::string& problem);
    bool Found() const { return !files_.unit.empty(); }
    const std::string& FileName() const { return files_.unit; }
    UnitLanguage Language() const { return files_.language; }
    // The unit's text as read, and a C++Builder header's .cpp (empty when
    // there is none, or it could not be read).
    const std::string& Text() const { return text_; }
    const std::string& SourceFileName() const { return files_.source; }
    const std::string& SourceText() const { return source_; }

    // Plans the unit's change for the removal about to be made. False, with
    // Problem set to a line of standard error, when no sound change can be
    // made (a fault of Tessel's own): then nothing may change.
    bool Plan(const FormObjectFacts& form, std::string& problem);
    // The plan changes the unit's text.
    bool Changes() const { return plan_.Changes(text_); }

    // What is said about the unit besides its changes: that there is none,
    // or that it does not declare the form's class.
    std::string Note(const std::string& formName, const std::string& formClass, bool saving) const;
    // "UNIT:LINE: field NAME removed" for each field that goes (lines before).
    std::string RemovedFields() const;
    std::string Diff() const;
    // "FILE:LINE: warning: TEXT" for each warning of the plan.
    std::string Warnings() const;

    // Saves the form over its own file and the unit's new text, both or
    // neither. Err receives the lines of standard error: what the saves
    // found and kept, or, when neither was saved, why (and then false).
    bool SaveWith(FormDocument& form, std::string& err) const;
    // The same with NewText as the unit's new text, for a change the unit
    // was not planned for here.
    bool SaveWith(FormDocument& form, const std::string& newText, std::string& err) const;

private:
    UnitFiles files_;
    std::optional<SaveLock> lock_;
    std::string text_;
    std::string source_;
    FileStamp stamp_;
    UnitPlan plan_;
    bool planned_ = false;
};
