/*
 * Splits pattern text into a class part and a property part, and picks the property patterns that
 * concern a class. ReadSkipList passes its lines to ReadStripPattern, so a list follows the same
 * rules as a single pattern.
 */
#include "StripPatterns.h"

#include "ShellPattern.h"
#include "StrTools.h"

std::optional<StripPattern> ReadStripPattern(std::string_view text)
{
    text = Trim(text);
    const std::size_t dot = text.find('.');
    // Only the first dot splits: "TButton.Font.Name" gives TButton and Font.Name. A dot at either
    // end is refused.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size() || text.back() == '.')
        return std::nullopt;
    const std::string_view property = text.substr(dot + 1);
    // Refuses text such as "TButton.Caption = x", a property with its value.
    if (property.find_first_of(" \t=") != std::string_view::npos || text.substr(0, dot).find_first_of(" \t=") != std::string_view::npos)
        return std::nullopt;
    return StripPattern{std::string(text.substr(0, dot)), std::string(property)};
}

SkipListStatus ReadSkipList(std::string_view text, std::vector<StripPattern>& patterns)
{
    text = SkipByteOrderMark(text);
    // Skipped lines are counted too, so the number matches the line in the list.
    for (std::size_t number = 1; !text.empty(); ++number) {
        std::string_view line;
        CutFirstLine(text, line);
        line = Trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        std::optional<StripPattern> pattern = ReadStripPattern(line);
        if (!pattern)
            return {"\"" + std::string(line) + "\" is no Class.Property or *.Property", number};
        patterns.push_back(std::move(*pattern));
    }
    return {};
}

// Keeps the order of the patterns, and duplicates with it.
std::vector<std::string> DropsFor(const std::vector<StripPattern>& patterns, const std::string& className)
{
    std::vector<std::string> drops;
    for (const StripPattern& pattern : patterns) {
        if (MatchesShellPattern(pattern.classPattern, className))
            drops.push_back(pattern.propertyPattern);
    }
    return drops;
}
