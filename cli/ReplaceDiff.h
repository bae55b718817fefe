// Unified diffs of a replacement, which may add and take away lines: of a
// form from its line edits, of a unit from its text before and after.
#pragma once

#include "ClassReplacement.h"
#include "LineList.h"

#include <string>
#include <string_view>

// The diff of the form from Lines to the lines the edits make ("--- FILE",
// "+++ FILE", hunks with three lines of context), each line with the break
// it has in the file. Empty when there are no edits.
std::string FormEditsDiff(const std::string& fileName, const LineList& lines, const std::vector<LineEdit>& edits);

// The diff from Before to After, one hunk around the lines between their
// common first and last lines; for texts changed in few places close together.
std::string TextDiff(const std::string& fileName, std::string_view before, std::string_view after);
