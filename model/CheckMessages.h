// The words of the check's findings: the sentence of each, and the rule each
// kind is reported under (its id and a line that describes it), for the text
// output and for SARIF logs alike.
#pragma once

#include "FormCheck.h"

#include <string>

// The finding's sentence, after "FILE:LINE: error: ". ShownFile is the form's
// name as the caller prints it (for the sentences that name it).
std::string FindingText(const CheckFinding& finding, const std::string& shownFile);

// A short id for the kind ("missing-handler").
const char* FindingRuleId(FindingKind kind);
// One sentence saying what the kind finds.
const char* FindingRuleDescription(FindingKind kind);
