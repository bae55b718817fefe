#include "FamilyMessages.h"

#include "FormMessages.h"

std::string InheritedClearText(const InheritedClear& clear)
{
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
    switch (status.failure) {
    case FamilyFailure::None:
        return std::string();
    case FamilyFailure::SameClassTwice:
        return "both " + status.fileName + " and " + status.otherFileName + " declare " + status.className
               + ", so the forms that inherit from it can not be told apart; nothing was changed";
    case FamilyFailure::Unreadable:
        return "the inherited form " + status.fileName + " can not be read (" + LoadFailureMessage(status.fileName, status.load)
               + "); nothing was changed";
    case FamilyFailure::Refused:
        return status.fileName + ":" + std::to_string(status.line) + ": the inherited block can not be removed: "
               + ClearFailureMessage(status.clear) + "; nothing was changed";
    }
    return std::string();
}
