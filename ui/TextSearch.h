// Finding a text in the lines of a form, for Find and Find Next.
#pragma once

#include "LineList.h"

#include <cstddef>
#include <optional>
#include <string_view>

// The position (as the text view counts positions) of the first match of
// Needle at or after From, going on from the top when the end is reached;
// ASCII letters match either case. A match lies within one line.
std::optional<std::size_t> FindInLines(const LineList& lines, std::string_view needle, std::size_t from);
