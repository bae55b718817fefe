#include "FormLines.h"

#include "StrTools.h"

LineKind ClassifyLine(std::string_view line)
{
    const std::string_view t = Trim(line);
    if (t.empty())
        return LineKind::Empty;
    // Every keyword starts with one of these; most lines stop here.
    if (t[0] != 'e' && t[0] != 'i' && t[0] != 'o')
        return LineKind::Other;
    if (t == "end" || t == "end>")
        return LineKind::BlockEnd;
    if (t == "item")
        return LineKind::Item;
    const std::string_view w = WordBefore(t, ' ');
    if (w == "object" || w == "inherited" || w == "inline")
        return LineKind::Opener;
    return LineKind::Other;
}

HeaderNames SplitHeader(std::string_view header)
{
    const std::size_t space = header.find(' ');
    const std::string_view rest = space == std::string_view::npos ? std::string_view() : header.substr(space + 1);
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos)
        return {{}, Trim(GetField(rest, 1, ' '))};
    return {Trim(rest.substr(0, colon)), Trim(GetField(Trim(rest.substr(colon + 1)), 1, ' '))};
}
