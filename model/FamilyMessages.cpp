/*
 * Builds the sentences about a removal that reaches other forms: one for an inherited object, one
 * for a block removed elsewhere, one for a refusal and one for where the forms were looked for.
 * The functions only put together strings from the facts they are given and keep no state.
 */
#include "FamilyMessages.h"

#include "FolderFiles.h"
#include "FormMessages.h"

std::string InheritedClearText(const InheritedClear& clear)
{
    // Each part is used only when known: with neither class nor file, the sentence says "inherited
    // from an ancestor".
    std::string from = clear.fromClass.empty() ? std::string("an ancestor") : clear.fromClass;
    if (!clear.fromFile.empty())
        from += " (" + clear.fromFile + ")";
    return clear.name + " is inherited from " + from + "; only this form's changes to it were removed";
}

std::string FamilyNoteText(const FamilyBlock& block, std::string_view ancestor)
{
    return block.name + " removed here too (inherited from " + std::string(ancestor) + ")";
}

std::string FamilyFailureText(const FamilyStatus& status)
{
    // No failure gives an empty string. The refusals all close by saying that nothing was changed,
    // so a new case should keep that promise true.
    switch (status.failure) {
    case FamilyFailure::None:
        return std::string();
    case FamilyFailure::SameClassTwice:
        return "both " + status.fileName + " and " + status.otherFileName + " declare " + status.className
               + ", so the forms that inherit from it can not be told apart; nothing was changed";
    case FamilyFailure::Unreadable:
        return "the inherited form " + status.fileName + " can not be read (" + LoadFailureMessage(status.fileName, status.load)
               + "); nothing was changed";
    case FamilyFailure::FolderUnread:
        return "the project's folder " + status.fileName + " can not be read (" + ErrorText(status.systemError)
               + "), and a form that inherits or embeds what is removed may stand in it; nothing was changed";
    case FamilyFailure::FormUnread:
        return "the project's form " + status.fileName + " can not be read (" + LoadFailureMessage(status.fileName, status.load)
               + "), and it may inherit or embed what is removed; nothing was changed";
    // Starts with file and line, as a compiler's message does, because here one particular line
    // stopped the removal.
    case FamilyFailure::Refused:
        return status.fileName + ":" + std::to_string(status.line) + ": the inherited block can not be removed: "
               + ClearFailureMessage(status.clear) + "; nothing was changed";
    }
    // The listed cases all return, so only a value outside them gets here.
    return std::string();
}

std::string ProjectSearchText(const ProjectLocation& where, std::size_t forms)
{
    // The opening is shared by all outcomes. The count takes the singular for 1 alone: "(1 form)",
    // but "(0 forms)".
    const std::string text = "the forms that inherit or embed its objects were looked for in " + where.folder + " ("
                             + std::to_string(forms) + (forms == 1 ? " form" : " forms") + ")";
    switch (where.bound) {
    case ProjectBound::Named:
        return text + ", the project named";
    case ProjectBound::ProjectFile:
        return text + ", the folder of " + where.mark;
    case ProjectBound::Repository:
        return text + ", the repository's root (" + where.mark + "): no project file stands above the form";
    case ProjectBound::GivenFolder:
        return text + ", the folder given: no project file or repository root stands above the form";
    // Leaves the switch for the last sentence, which goes on with "only" to say that the search
    // was no wider than the form's own folder.
    case ProjectBound::FormFolder:
        break;
    }
    return text + " only, the form's folder: no project file or repository root stands above it";
}
