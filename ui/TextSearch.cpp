/*
 * The search goes line by line from the one holding From, wraps round after the last, and turns
 * the column of the first hit back into a position.
 */
#include "TextSearch.h"

#include <algorithm>
#include <cctype>

namespace {

// std::tolower is undefined for negative values other than EOF, hence the casts for bytes above
// 127.
bool SameByte(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

std::optional<std::size_t> FindInLine(std::string_view line, std::string_view needle, std::size_t from)
{
    // From may stand in the line break, past the line's last byte.
    if (from > line.size())
        return std::nullopt;
    const auto found = std::search(line.begin() + static_cast<std::ptrdiff_t>(from), line.end(), needle.begin(),
                                   needle.end(), SameByte);
    if (found == line.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - line.begin());
}

} // namespace

std::optional<std::size_t> FindInLines(const LineList& lines, std::string_view needle, std::size_t from)
{
    if (needle.empty() || lines.empty())
        return std::nullopt;
    const std::size_t first = lines.LineAt(from);
    for (std::size_t step = 0; step <= lines.size(); ++step) {
        const std::size_t line = (first + step) % lines.size();
        // The first line is searched from From, and again from its start last.
        const std::size_t column = step == 0 ? std::max(from, lines.Start(line)) - lines.Start(line) : 0;
        if (const std::optional<std::size_t> at = FindInLine(lines[line], needle, column))
            return lines.Start(line) + *at;
    }
    return std::nullopt;
}
