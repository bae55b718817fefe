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

// Where the forms of a family were looked for and why there: "the forms
// that inherit or embed its objects were looked for in .. (277 forms), the
// repository's root (.git): no project file stands above the form".
std::string ProjectSearchText(const ProjectLocation& where, std::size_t forms);
