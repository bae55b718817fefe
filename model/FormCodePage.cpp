#include "FormCodePage.h"

#include "StrTools.h"

#include <cstddef>
#include <map>

namespace {

struct CharsetCodePage {
    std::string_view name;
    int number;
    int codePage;
};

// The character sets of the Windows font API with a code page of their own.
constexpr CharsetCodePage Charsets[] = {
    {"SHIFTJIS_CHARSET", 128, 932},   {"HANGEUL_CHARSET", 129, 949},  {"GB2312_CHARSET", 134, 936},
    {"CHINESEBIG5_CHARSET", 136, 950}, {"GREEK_CHARSET", 161, 1253},  {"TURKISH_CHARSET", 162, 1254},
    {"VIETNAMESE_CHARSET", 163, 1258}, {"HEBREW_CHARSET", 177, 1255}, {"ARABIC_CHARSET", 178, 1256},
    {"BALTIC_CHARSET", 186, 1257},     {"RUSSIAN_CHARSET", 204, 1251}, {"THAI_CHARSET", 222, 874},
    {"EASTEUROPE_CHARSET", 238, 1250},
};

bool IsDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool StartsWithWord(std::string_view line, std::string_view word)
{
    return line.size() > word.size() && line.compare(0, word.size(), word) == 0 && line[word.size()] == ' ';
}

// A child's header: the root's own properties end there (its collections'
// items close with "end" too, so an "end" says nothing).
bool IsChildHeader(std::string_view trimmed)
{
    return StartsWithWord(trimmed, "object") || StartsWithWord(trimmed, "inherited") || StartsWithWord(trimmed, "inline");
}

// The value of a line "Name = Value" whose name ends in "Charset", and the name.
std::optional<std::pair<std::string_view, std::string_view>> CharsetProperty(std::string_view trimmed)
{
    const std::size_t equals = trimmed.find(" = ");
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::string_view name = trimmed.substr(0, equals);
    constexpr std::string_view Suffix = "Charset";
    if (name.size() < Suffix.size() || name.compare(name.size() - Suffix.size(), Suffix.size(), Suffix) != 0)
        return std::nullopt;
    return std::make_pair(name, Trim(trimmed.substr(equals + 3)));
}

} // namespace

std::optional<int> CodePageOfCharset(std::string_view charset)
{
    const bool number = IsDigits(charset);
    for (const CharsetCodePage& known : Charsets) {
        if (number ? charset == std::to_string(known.number) : SameIgnoringCase(charset, known.name))
            return known.codePage;
    }
    return std::nullopt;
}

std::optional<int> StatedCodePage(const LineList& lines)
{
    // The root's own properties stand between its header and its first child.
    std::size_t line = 0;
    while (line < lines.size() && Trim(lines[line]).empty())
        ++line;
    for (++line; line < lines.size(); ++line) {
        const std::string_view trimmed = Trim(lines[line]);
        if (IsChildHeader(trimmed))
            break;
        // A root whose font names no code page (DEFAULT_CHARSET) leaves it
        // to the form's other fonts.
        if (const auto property = CharsetProperty(trimmed); property && property->first == "Font.Charset") {
            if (const std::optional<int> codePage = CodePageOfCharset(property->second))
                return codePage;
            break;
        }
    }
    std::map<int, std::size_t> counts;
    std::optional<int> commonest;
    std::size_t most = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = lines[i];
        // A cheap look first: most lines name no character set.
        if (text.find("harset = ") == std::string_view::npos)
            continue;
        const auto property = CharsetProperty(Trim(text));
        const std::optional<int> codePage = property ? CodePageOfCharset(property->second) : std::nullopt;
        if (codePage && ++counts[*codePage] > most) {
            most = counts[*codePage];
            commonest = codePage;
        }
    }
    return commonest;
}
