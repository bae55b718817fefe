// Lines and blanks of a text, read the plain way for the test-only readers,
// independently of the model's own functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// S without its leading and trailing bytes 0 to 32.
inline std::string_view TrimControls(std::string_view s)
{
    std::size_t first = 0;
    std::size_t last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= 32)
        --last;
    return s.substr(first, last - first);
}

// CR LF, a lone CR and a lone LF each end a line; a break at the very end
// leaves no empty line after it. A leading UTF-8 byte-order mark belongs to
// no line.
inline std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    const bool marked = text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    std::size_t start = marked ? 3 : 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The lines without their indent, blank ones left out: what a binary form
// keeps of a text.
inline std::vector<std::string> LinesWithoutIndent(std::string_view text)
{
    std::vector<std::string> lines;
    for (const std::string_view line : SplitLines(text)) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start != std::string_view::npos)
            lines.emplace_back(line.substr(start));
    }
    return lines;
}
