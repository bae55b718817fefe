#include "EditorConfig.h"

// The EditorConfig library is not built for Windows here; forms saved on
// Windows keep the line-break choice given on the command line.
std::string EditorConfigEndOfLine(const std::string&)
{
    return std::string();
}

std::vector<EditorConfigProblem> TakeEditorConfigProblems()
{
    return {};
}
