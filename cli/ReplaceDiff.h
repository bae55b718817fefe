// Unified diffs of a replacement, which may add and take away lines: of a
// form from its line edits, of a unit from its text before and after.
#pragma once

#include "ClassReplacement.h"
#include "LineList.h"

#include <string>
#include <string_view>

// The diff of the form from Lines to the lines the edits make ("--- FILE",
// "+++ FILE", hunks with three lines of context), each line with the break
// it has in the file, so that patch applies it. Saved is how the save ends
// lines: a line whose break it changes is a changed line (Keep: none is).
// Empty when no line differs.
std::string FormEditsDiff(const std::string& fileName, const LineList& lines, const std::vector<LineEdit>& edits,
                          LineBreakMode saved = LineBreakMode::Keep);

// The diff from Before to After, one hunk around the lines between their
// common first and last lines; for texts changed in few places close together.
std::string TextDiff(const std::string& fileName, std::string_view before, std::string_view after);
