// Builds the outline of a form file: one entry per object header, labelled
// Name + " : " + Type + " : " + line number, nested as the blocks are nested.
#pragma once

#include "Outline.h"

#include <cstddef>
#include <string_view>

// Clears Outline, fills it from Text, expands it, and returns the number of
// lines in Text (the same lines LineList holds).
std::size_t BuildOutline(std::string_view text, Outline& outline);
