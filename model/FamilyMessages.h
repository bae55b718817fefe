// The sentences the window and tessel-cli show for a removal that reaches
// a form's family (FormFamily.h).
#pragma once

#include "FormFamily.h"

#include <string>
#include <string_view>

// "X is inherited from TBaseForm (Base.dfm); only this form's changes to it
// were removed", without its file and line.
std::string InheritedClearText(const InheritedClear& clear);

// "X removed here too (inherited from Base.dfm)": Ancestor is the form the
// object was removed from.
std::string FamilyNoteText(const FamilyBlock& block, std::string_view ancestor);

// Why the family's removal was refused; every file is as it was. Names the
// files in question.
std::string FamilyFailureText(const FamilyStatus& status);
