/*
 * Turns the kind, names and class of a unit warning into one English sentence, and holds the fixed
 * sentence for overlapping changes. Warnings that can cover several names join them through
 * NameList and choose singular or plural by their count; the others speak of the first name only.
 * File and line are left for the caller to add.
 */
#include "UnitMessages.h"

std::string NameList(const std::vector<std::string>& names)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The separator goes before each name but the first, so two names get only " and ", and an
        // empty list gives an empty string.
        if (i > 0)
            out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

std::string UnitWarningText(const UnitWarning& warning)
{
    // Calling front() on an empty vector is undefined, so a warning without names gets an empty
    // name here.
    const std::string name = warning.names.empty() ? std::string() : warning.names.front();
    switch (warning.kind) {
    case UnitWarningKind::StillUsed:
        return NameList(warning.names) + (warning.names.size() == 1 ? " was" : " were")
               + " removed from the form, but the code still uses " + (warning.names.size() == 1 ? "it" : "them");
    case UnitWarningKind::HandlerUnbound:
        return name + " is no longer bound to any object of the form; its method stays";
    case UnitWarningKind::KeptInConditional:
        return "the field " + name + " stays: it is declared inside a conditional; remove it by hand if it should go";
    case UnitWarningKind::NotRemoved:
        return NameList(warning.names) + (warning.names.size() == 1 ? " was" : " were")
               + " removed from the form, but the form class still names " + (warning.names.size() == 1 ? "it" : "them")
               + " here in a declaration Tessel does not change; remove " + (warning.names.size() == 1 ? "its field" : "their fields")
               + " by hand";
    case UnitWarningKind::KeptForClass:
        return "the field " + name + " stays: it is the last field of class " + warning.className
               + ", and the form still holds a " + warning.className + " without a field; without it the class "
               + warning.className + " would not be found when the form loads";
    }
    // Reached only when the kind matches no case above, since each case returns.
    return std::string();
}

std::string UnitEditsOverlapText()
{
    return "two changes of the unit overlap here; this is a fault of Tessel, please report it; nothing was changed";
}
