// A unified diff of a text before and after an edit that takes lines away
// or changes them in place, such as removing fields from a unit.
#pragma once

#include <string>
#include <string_view>

// "--- FILE", "+++ FILE" and hunks with three lines of context. Every line
// ends with its own break as in the text, so that patch applies the diff.
// Empty when the texts are the same.
std::string UnifiedTextDiff(const std::string& fileName, std::string_view before, std::string_view after);
