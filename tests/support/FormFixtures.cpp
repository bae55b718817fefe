/*
 * Builds small form texts from lists of lines and prints an outline as indented text, so that
 * tests can compare whole strings. The line break follows each line, the last one too.
 */
#include "FormFixtures.h"

std::string WorkedExample(std::string_view lineBreak)
{
    const char* const lines[] = {
        "object Form1: TForm1",
        "  Left = 0",
        "  object Panel1: TPanel",
        "    Left = 8",
        "    object Button1: TButton",
        "      Caption = 'OK'",
        "    end",
        "  end",
        "  object ListView1: TListView",
        "    Columns = <",
        "      item",
        "        Caption = 'A'",
        "      end",
        "      item",
        "        Caption = 'B'",
        "      end>",
        "  end",
        "end",
    };
    std::string text;
    for (const char* line : lines)
        text.append(line).append(lineBreak);
    return text;
}

std::string Form(std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (std::string_view line : lines)
        text.append(line).append("\r\n");
    return text;
}

std::string Indented(const MemoryOutline& outline)
{
    std::string out;
    for (std::size_t e = 0; e < outline.size(); ++e) {
        const auto entry = static_cast<Outline::Entry>(e);
        // Two blanks per level: an entry at depth 2 gets four before its label. Depth is cast
        // first because append takes an unsigned count.
        out.append(static_cast<std::size_t>(outline.Depth(entry)) * 2, ' ');
        out.append(outline.Label(entry)).append("\n");
    }
    return out;
}
