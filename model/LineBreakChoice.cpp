/*
 * Picks the line breaks for saving a form; an explicit choice wins before any .editorconfig is
 * consulted, and settings other than "lf" and "cr" give CR LF.
 */
#include "LineBreakChoice.h"

#include "EditorConfig.h"

LineBreakMode LineBreaksFor(const std::string& fileName, std::optional<LineBreakMode> chosen)
{
    if (chosen)
        return *chosen;
    const std::string endOfLine = EditorConfigEndOfLine(fileName);
    if (endOfLine == "lf")
        return LineBreakMode::Lf;
    if (endOfLine == "cr")
        return LineBreakMode::Cr;
    return LineBreakMode::CrLf;
}

// Case matters: "CRLF" gives none.
std::optional<LineBreakMode> LineBreakModeNamed(std::string_view name)
{
    if (name == "keep")
        return LineBreakMode::Keep;
    if (name == "crlf")
        return LineBreakMode::CrLf;
    return std::nullopt;
}
