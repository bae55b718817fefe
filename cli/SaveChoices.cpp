/*
 * Reads the save options from a command line, carries them into the forms to be saved and words
 * the line break warnings. TakeSaveChoice fills a SaveChoices, and ApplySaveChoices sets each form
 * by it. LineBreakChangeLine reads the settings back from the form, so it reflects the choices
 * only once they are applied.
 */
#include "SaveChoices.h"

#include "FormFamily.h"
#include "LineBreakChoice.h"

namespace {

// Moves i onto the value only when there is one; a missing or empty value sets problem and leaves
// i on the option.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string& value, std::string& problem)
{
    if (i + 1 == args.size() || args[i + 1].empty()) {
        problem = args[i] + " needs a value";
        return false;
    }
    value = args[++i];
    return true;
}

} // namespace

// A true result means that the option is one of these, not that its value was good: "--backup
// daily" returns true with problem set and the backup style unchanged. Problem is not cleared on
// success, so it has to come in empty.
bool TakeSaveChoice(const std::vector<std::string>& args, std::size_t& i, SaveChoices& choices, std::string& problem)
{
    const std::string& option = args[i];
    std::string value;
    if (option == "--line-breaks") {
        if (TakeValue(args, i, value, problem)) {
            // A wrong word leaves lineBreaks empty, which is also how no choice looks; only
            // problem tells the two apart.
            choices.lineBreaks = LineBreakModeNamed(value);
            if (!choices.lineBreaks)
                problem = "--line-breaks takes keep or crlf, not \"" + value + "\"";
        }
        return true;
    }
    if (option == "--backup") {
        if (TakeValue(args, i, value, problem)) {
            if (value == "simple" || value == "numbered")
                choices.backup = value == "simple" ? BackupStyle::Simple : BackupStyle::Numbered;
            else
                problem = "--backup takes simple or numbered, not \"" + value + "\"";
        }
        return true;
    }
    return false;
}

void ApplySaveChoices(FormDocument& form, const SaveChoices& choices)
{
    form.SetLineBreaks(LineBreaksFor(form.FileName(), choices.lineBreaks));
    form.SetBackupStyle(choices.backup);
}

void ApplySaveChoices(std::vector<FamilyMember>& members, const SaveChoices& choices, bool asText)
{
    for (FamilyMember& member : members) {
        ApplySaveChoices(*member.form, choices);
        if (asText)
            member.form->SetSaveFormat(FormFormat::Text);
    }
}

std::string LineBreakWords(LineBreakMode mode)
{
    switch (mode) {
    case LineBreakMode::Keep:
        return "their own";
    case LineBreakMode::Lf:
        return "LF";
    case LineBreakMode::Cr:
        return "CR";
    case LineBreakMode::CrLf:
        break;
    }
    return "CR LF";
}

std::string LineBreakChangeText(LineBreakMode mode, bool saved)
{
    return (saved ? "saving changed its line breaks to " : "saving would also change its line breaks to ")
           + LineBreakWords(mode);
}

std::string LineBreakChangeLine(const FormDocument& form, const std::string& shownName, bool saved)
{
    // A binary form saved as binary has no line breaks of its own.
    if (form.SaveFormat() != FormFormat::Text || form.IsBinary() || !form.Lines().BreaksChange(form.LineBreaks()))
        return std::string();
    return shownName + ": warning: " + LineBreakChangeText(form.LineBreaks(), saved) + "\n";
}
