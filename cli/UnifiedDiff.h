// A unified diff of a form before and after a removal, for a preview.
#pragma once

#include "LineList.h"

#include <cstddef>
#include <map>
#include <string>

// The diff of one file ("--- FILE", "+++ FILE", hunks with three lines of
// context, line breaks not shown) from the lines Before held to Lines as
// they are now. Before maps each changed line to its text before the
// change; a removal never adds or takes away lines, so every hunk covers the
// same lines on both sides. Empty when no line differs.
std::string UnifiedDiff(const std::string& fileName, const LineList& lines,
                        const std::map<std::size_t, std::string>& before);
