// The check's findings as one SARIF 2.1.0 log, the format code-scanning
// services read: one run of the tool tessel-cli, one rule per kind of
// finding, each result with its rule, level, message and place (the file as
// an absolute, percent-encoded file URI, and its start line).
#pragma once

#include "FormCheck.h"

#include <string>
#include <string_view>
#include <vector>

std::string SarifLog(const std::vector<CheckFinding>& findings, std::string_view toolVersion);

// Path as a file URI ("file:///home/a/b%20c.dfm"): made absolute against
// the current folder, each byte beyond the unreserved ones and "/" percent-
// encoded.
std::string FileUri(const std::string& path);

// Text as the inside of a JSON string: quotes, backslashes and control
// bytes escaped, bytes that are no valid UTF-8 given as U+FFFD.
std::string JsonString(std::string_view text);
