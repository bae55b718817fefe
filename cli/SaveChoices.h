// How the commands that save a form write it: --line-breaks keep|crlf and
// --backup simple|numbered, read the same way by every such command.
#pragma once

#include "FormDocument.h"

struct FamilyMember;

#include <optional>
#include <string>
#include <vector>

struct SaveChoices {
    std::optional<LineBreakMode> lineBreaks;  // none: the .editorconfig files decide, else CR LF
    BackupStyle backup = BackupStyle::Simple;
};

// When Args[I] is one of the options, takes it and its value (moving I on)
// and returns true; Problem is set when the value is missing or wrong.
bool TakeSaveChoice(const std::vector<std::string>& args, std::size_t& i, SaveChoices& choices, std::string& problem);

// Sets the document to save as chosen, once it holds its file.
void ApplySaveChoices(FormDocument& form, const SaveChoices& choices);
// The same for every form of a family that a command changes besides the
// one named, which saves as the named one does (AsText: binary forms as text).
void ApplySaveChoices(std::vector<FamilyMember>& members, const SaveChoices& choices, bool asText);

// "CR LF", "LF" or "CR": what a save in Mode ends lines with (Keep: "their own").
std::string LineBreakWords(LineBreakMode mode);
// The warning that a save ends some line otherwise than it was read:
// "saving changed its line breaks to LF", or when Saved is false (a dry run
// or a diff) "saving would also change its line breaks to LF".
std::string LineBreakChangeText(LineBreakMode mode, bool saved);
// "FILE: warning: " and that text, with its line break, when saving the form
// as it is set to save ends some line otherwise than it was read; else empty.
std::string LineBreakChangeLine(const FormDocument& form, const std::string& shownName, bool saved);
