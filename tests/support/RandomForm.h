// Small random text forms for the structure tests.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>

// Small random forms that use every construct of the format, in odd
// places too: unnamed, inherited and inline objects, indexed headers, blank
// and tab-indented lines, strings split over lines, string lists holding
// keywords, binary data, nested and empty collections, bytes above 127.
// With places, objects also get Left, Top, ExplicitLeft and ExplicitTop
// lines (some missing, some not integers, odd spacing and case), and
// collection items get Left lines of their own; without, the same seed
// gives the same form as it always did.
class RandomForm {
public:
    explicit RandomForm(std::uint64_t seed, bool places = false) : random_(seed), places_(places)
    {
        static const char* const breaks[] = {"\r\n", "\n", "\r"};
        lineBreak_ = breaks[Below(3)];
    }

    std::string Make()
    {
        const int roots = Below(8) == 0 ? 2 : 1;
        for (int i = 0; i < roots; ++i)
            Object(0, 0);
        return std::move(out_);
    }

private:
    int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }

    // Blank lines may stand between declarations, never inside a value.
    void Line(int indent, const std::string& text, bool mayFollowBlank = false)
    {
        if (mayFollowBlank && Below(12) == 0)
            out_.append(Below(2) ? "  " : "").append(lineBreak_);
        out_.append(Below(10) == 0 ? std::string(static_cast<std::size_t>(indent), '\t')
                                   : std::string(static_cast<std::size_t>(indent) * 2, ' '));
        out_.append(text);
        if (Below(15) == 0)
            out_.append(Below(2) ? " " : "\t");
        out_.append(lineBreak_);
    }

    std::string Name(const char* kind) { return kind + std::to_string(++counter_); }

    void Object(int indent, int depth)
    {
        static const char* const keywords[] = {"object", "object", "object", "inherited", "inline"};
        const std::string keyword = keywords[Below(5)];
        const std::string name = Name("C");
        const std::string type = Below(6) == 0 ? "Q" + name : "T" + name;
        switch (Below(6)) {
        case 0:
            Line(indent, keyword + " " + type, true);  // unnamed
            break;
        case 1:
            Line(indent, keyword + " " + name + " : " + type, true);
            break;
        case 2:
            Line(indent, keyword + " " + name + ": " + type + " [" + std::to_string(Below(9)) + "]", true);
            break;
        default:
            Line(indent, keyword + " " + name + ": " + type, true);
            break;
        }
        const bool placesFirst = places_ && Below(3) != 0;
        if (placesFirst)
            Places(indent + 1);
        for (int i = Below(4); i > 0; --i)
            Property(indent + 1, 0);
        if (places_ && !placesFirst)
            Places(indent + 1);
        if (depth < 4) {
            for (int i = Below(depth == 0 ? 5 : 3); i > 0; --i)
                Object(indent + 1, depth + 1);
        }
        Line(indent, "end", true);
    }

    // Each of the four may be missing, a plain integer or something else.
    void Places(int indent)
    {
        static const char* const names[] = {"Left", "Top", "ExplicitLeft", "ExplicitTop"};
        static const char* const upper[] = {"LEFT", "top", "explicitLeft", "EXPLICITTOP"};
        static const char* const equals[] = {" = ", " = ", " = ", "=", "  =  "};
        for (int i = 0; i < 4; ++i) {
            const int pick = Below(i < 2 ? 10 : 16);
            if (pick >= 8)
                continue;
            const std::string name = pick == 0 ? upper[i] : names[i];
            const std::string value = pick == 1 ? (Below(2) ? "12.5" : "$1F") : std::to_string(Below(700) - 150);
            Line(indent, name + equals[Below(5)] + value, true);
        }
    }

    void Property(int indent, int level)
    {
        if (places_ && level > 0 && Below(4) == 0) {
            Line(indent, (Below(2) ? "Left = " : "Top = ") + std::to_string(Below(100)), true);
            return;
        }
        const std::string name = Name("Prop");
        switch (Below(level < 3 ? 11 : 9)) {
        case 0:
            Line(indent, name + " = " + std::to_string(Below(1000)), true);
            break;
        case 1:
            Line(indent, name + " = 'it''s \xB1\xA3\xB4\xE6 end'", true);
            break;
        case 2:
            Line(indent, name + " = 'a long text that ' +", true);
            Line(indent + 1, "'goes on ' +");
            Line(indent + 1, "'and ends'");
            break;
        case 3:
            Line(indent, name + " = (", true);
            Line(indent + 1, "'end'");
            Line(indent + 1, "'object X: TX'");
            Line(indent + 1, "'item)'");
            Line(indent + 1, "'last')");
            break;
        case 4:
            Line(indent, name + " = {", true);
            for (int i = Below(3); i > 0; --i)
                Line(indent + 1, "0A0B0C0D0E0F");
            Line(indent + 1, "FF00}");
            break;
        case 5:
            Line(indent, name + " = [fsBold, fsItalic]", true);
            break;
        case 6:
            Line(indent, name + " = <>", true);
            break;
        case 7:
            Line(indent, name + " = ", true);  // the string starts on the next line
            Line(indent + 1, "'first part, ' +");
            Line(indent + 1, "#13#10'second part'");
            break;
        case 8:
            Line(indent, name + "= (", true);
            Line(indent + 1, "'Default'");
            Line(indent + 1, "True");
            Line(indent + 1, "()");
            Line(indent + 1, "('inner' 'list)')");
            Line(indent + 1, "False)");
            break;
        default: {
            Line(indent, name + " = <", true);
            const int items = 1 + Below(3);
            for (int i = 0; i < items; ++i) {
                Line(indent + 1, "item", true);
                for (int p = Below(3); p > 0; --p)
                    Property(indent + 2, level + 1);
                Line(indent + 1, i + 1 == items ? "end>" : "end", true);
            }
            break;
        }
        }
    }

    std::mt19937_64 random_;
    bool places_;
    const char* lineBreak_;
    std::string out_;
    int counter_ = 0;
};
