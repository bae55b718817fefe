// The sentences the window and tessel-cli show for what a unit's change
// reports; made here, once.
#pragma once

#include "UnitPlan.h"

#include <string>

// The sentence of a unit warning, without its file and line.
std::string UnitWarningText(const UnitWarning& warning);

// The sentence for two changes of a unit that overlap, without its file
// and line.
std::string UnitEditsOverlapText();

// "Panel1", "Panel1 and Label2", "Panel1, Label2 and Edit3".
std::string NameList(const std::vector<std::string>& names);
