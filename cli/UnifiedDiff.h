// A unified diff of a form before and after a removal, for a preview.
#pragma once

#include "LineList.h"
#include "Removal.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// The diff of one file ("--- FILE", "+++ FILE", hunks with three lines of
// context) from the lines Before held to Lines as they are saved. Before
// maps each changed line to its text before the change; a removal never adds
// or takes away lines, so every hunk covers the same lines on both sides.
// Each line of a hunk ends with its own break, as in the file, so that
// patch applies the diff: a line whose break the save changes (to CR LF) is
// a changed line. Saved is how the save ends lines. Empty when no line differs.
std::string UnifiedDiff(const std::string& fileName, const LineList& lines,
                        const std::map<std::size_t, std::string>& before, LineBreakMode saved = LineBreakMode::CrLf);

// Every changed line's text before its first change, for UnifiedDiff.
std::map<std::size_t, std::string> LinesBefore(const LineChanges& changes);
