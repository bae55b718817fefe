// Which line breaks a form is saved with: the user's choice when there is
// one, else what the .editorconfig files around the form say, else CR LF
// after every line, the form designer's own layout.
#pragma once

#include "LineList.h"

#include <optional>
#include <string>
#include <string_view>

LineBreakMode LineBreaksFor(const std::string& fileName, std::optional<LineBreakMode> chosen);

// "keep" or "crlf", as a user gives it; none for anything else.
std::optional<LineBreakMode> LineBreakModeNamed(std::string_view name);
