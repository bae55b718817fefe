// Clearing an object must leave a form that still reads, with that object
// gone, its children in its place, and every other object as it was.
#include "BlockScan.h"
#include "FormMessages.h"
#include "FormGenerator.h"
#include "FormReader.h"
#include "LineList.h"
#include "Outline.h"
#include "OutlineBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Small random forms that use every construct of the format, in odd
// places too: unnamed, inherited and inline objects, indexed headers, blank
// and tab-indented lines, strings split over lines, string lists holding
// keywords, binary data, nested and empty collections, bytes above 127.
class RandomForm {
public:
    explicit RandomForm(std::uint64_t seed) : random_(seed)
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
        for (int i = Below(4); i > 0; --i)
            Property(indent + 1, 0);
        if (depth < 4) {
            for (int i = Below(depth == 0 ? 5 : 3); i > 0; --i)
                Object(indent + 1, depth + 1);
        }
        Line(indent, "end", true);
    }

    void Property(int indent, int level)
    {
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
    const char* lineBreak_;
    std::string out_;
    int counter_ = 0;
};

struct LoadedForm {
    LineList lines;
    std::size_t lineCount;
    MemoryOutline outline;
};

LoadedForm Load(const std::string& text)
{
    LoadedForm form{LineList(text), 0, {}};
    form.lineCount = BuildOutline(text, form.outline);
    return form;
}

// Clears the objects on the given header lines one after another and checks
// the result against the tree with those objects taken out.
::testing::AssertionResult ClearsCleanly(const std::string& text, const FormTree& tree,
                                         const std::vector<std::size_t>& headers)
{
    LoadedForm form = Load(text);
    FormTree expected = tree;
    for (std::size_t line : headers) {
        const ClearResult result = ClearOwnLines(form.lines, form.lineCount, line - 1);
        if (!result.ok())
            return ::testing::AssertionFailure() << "clearing line " << line << " failed: " << ClearFailureMessage(result);
        expected = WithoutObject(expected, line);
    }
    const FormTree actual = ReadForm(form.lines.Joined());
    if (!actual.ok() || !(actual.roots == expected.roots)) {
        std::string cleared;
        for (std::size_t line : headers)
            cleared += " " + std::to_string(line);
        return ::testing::AssertionFailure() << "after clearing the objects on lines" << cleared << "\nexpected:\n"
                                             << Dump(expected) << "got:\n" << Dump(actual);
    }
    return ::testing::AssertionSuccess();
}

// Every object cleared alone, then a few chosen at random one after
// another; also checks that the outline names exactly the objects read.
void CheckEveryClearing(const std::string& text, std::uint64_t seed)
{
    const FormTree tree = ReadForm(text);
    ASSERT_TRUE(tree.ok()) << "line " << tree.errorLine << ": " << tree.error << "\n" << text;
    const std::vector<const FormObject*> objects = Preorder(tree);

    const LoadedForm form = Load(text);
    ASSERT_EQ(form.outline.size(), objects.size()) << text;
    for (std::size_t e = 0; e < objects.size(); ++e)
        ASSERT_EQ(LabelLine(form.outline.Label(static_cast<Outline::Entry>(e))), objects[e]->line);

    for (const FormObject* object : objects)
        ASSERT_TRUE(ClearsCleanly(text, tree, {object->line})) << "seed " << seed << "\n" << text;

    std::vector<std::size_t> some;
    for (const FormObject* object : objects)
        some.push_back(object->line);
    std::mt19937_64 random(seed);
    std::shuffle(some.begin(), some.end(), random);
    some.resize(std::min<std::size_t>(some.size(), 1 + random() % 4));
    ASSERT_TRUE(ClearsCleanly(text, tree, some)) << "seed " << seed << "\n" << text;
}

TEST(ClearingStructure, ReaderUnderstandsAFormWithEveryConstruct)
{
    const std::string text =
        "inherited Form1: TForm1\r\n"
        "  Caption = 'x' +\r\n"
        "    'y'\r\n"
        "  Lines.Strings = (\r\n"
        "    'end'\r\n"
        "    ')')\r\n"
        "  Data = {\r\n"
        "    00FF}\r\n"
        "  Bars = <\r\n"
        "    item\r\n"
        "      Items = <\r\n"
        "        item\r\n"
        "          Caption = 'a'\r\n"
        "        end>\r\n"
        "    end\r\n"
        "    item\r\n"
        "    end>\r\n"
        "  Empty = <>\r\n"
        "  inline Frame1: TFrame1\r\n"
        "    object TMenuItem\r\n"
        "    end\r\n"
        "  end\r\n"
        "end\r\n";
    const FormTree tree = ReadForm(text);
    ASSERT_TRUE(tree.ok()) << tree.error << " on line " << tree.errorLine;
    EXPECT_EQ(Dump(tree),
              "1: Form1 : TForm1\n"
              "  |   Caption = 'x' +\n    'y'\n"
              "  |   Lines.Strings = (\n    'end'\n    ')')\n"
              "  |   Data = {\n    00FF}\n"
              "  |   Bars = <\n    item\n      Items = <\n        item\n          Caption = 'a'\n"
              "        end>\n    end\n    item\n    end>\n"
              "  |   Empty = <>\n"
              "  19: Frame1 : TFrame1\n"
              "    20:  : TMenuItem\n");
    CheckEveryClearing(text, 1);
}

struct BrokenForm {
    const char* name;
    const char* text;
    std::size_t errorLine;
};

// The reader must refuse what clearing must never produce.
TEST(ClearingStructure, ReaderRefusesBrokenForms)
{
    const BrokenForm cases[] = {
        {"missing end", "object A: TA\r\n  Left = 1\r\n", 3},
        {"stray end", "object A: TA\r\nend\r\nend\r\n", 3},
        {"end> closing an object", "object A: TA\r\nend>\r\n", 2},
        {"item outside a collection", "object A: TA\r\n  item\r\n  end\r\nend\r\n", 2},
        {"collection left open", "object A: TA\r\n  C = <\r\n    item\r\n    end\r\nend\r\n", 5},
        {"string list left open", "object A: TA\r\n  S = (\r\n    'x'\r\nend\r\n", 5},
        {"object inside an item", "object A: TA\r\n  C = <\r\n    item\r\n      object B: TB\r\n", 4},
        {"property at top level", "Left = 1\r\n", 1},
    };
    for (const BrokenForm& c : cases) {
        const FormTree tree = ReadForm(c.text);
        EXPECT_FALSE(tree.ok()) << c.name;
        EXPECT_EQ(tree.errorLine, c.errorLine) << c.name << ": " << tree.error;
    }
}

TEST(ClearingStructure, GeneratedFormsStayWellFormed)
{
    static const char* const breaks[] = {"\r\n", "\n", "\r"};
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        FormGeneratorOptions options;
        options.seed = seed;
        options.targetBytes = 600 + seed * 97 % 3000;
        options.maxDepth = 1 + static_cast<int>(seed % 6);
        options.lineBreak = breaks[seed % 3];
        CheckEveryClearing(GenerateForm(options), seed);
        if (HasFatalFailure())
            return;
    }
}

TEST(ClearingStructure, RandomFormsOfEveryConstructStayWellFormed)
{
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        CheckEveryClearing(RandomForm(seed).Make(), seed);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
