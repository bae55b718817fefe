// Clearing an object must leave a form that still reads, with that object
// gone, its children in its place, and every other object as it was.
#include "BlockScan.h"
#include "FormMessages.h"
#include "FormReader.h"
#include "GeneratedForm.h"
#include "LineList.h"
#include "Outline.h"
#include "OutlineBuilder.h"
#include "RandomForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// A form held both ways the tests need it: as lines that clearing edits, and as the outline built
// from the untouched text.
struct LoadedForm {
    LineList lines;
    // What BuildOutline returned for the original text. It is not recomputed between clearings,
    // which holds only because clearing keeps every line in its place.
    std::size_t lineCount;
    MemoryOutline outline;
};

LoadedForm Load(const std::string& text)
{
    // The count starts at 0 because BuildOutline fills the outline inside this same object, which
    // must exist first.
    LoadedForm form{LineList(text), 0, {}};
    form.lineCount = BuildOutline(text, form.outline);
    return form;
}

// Clears the objects on the given header lines one after another and checks
// the result against the tree with those objects taken out.
::testing::AssertionResult ClearsCleanly(const std::string& text, const FormTree& tree,
                                         const std::vector<std::size_t>& headers)
{
    // A fresh load for each call, so one trial never sees the lines another has cleared.
    LoadedForm form = Load(text);
    FormTree expected = tree;
    for (std::size_t line : headers) {
        // FormObject::line counts from 1, while ClearOwnLines takes an index from 0. The header
        // numbers come from the original text and still fit after earlier clearings in this loop.
        const ClearResult result = ClearOwnLines(form.lines, form.lineCount, line - 1);
        if (!result.ok())
            return ::testing::AssertionFailure() << "clearing line " << line << " failed: " << ClearFailureMessage(result);
        // The expected tree changes in step. A child whose parent went first is still found, since
        // WithoutObject searches by line and moved children keep their numbers.
        expected = WithoutObject(expected, line);
    }
    const FormTree actual = ReadForm(form.lines.Joined());
    // Equality includes header line numbers, so a clearing that shifted later lines fails here
    // even if the tree has the right shape.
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
    // The ASSERT macros below return from this function only, so callers looping over seeds must
    // look at HasFatalFailure themselves.
    const FormTree tree = ReadForm(text);
    ASSERT_TRUE(tree.ok()) << "line " << tree.errorLine << ": " << tree.error << "\n" << text;
    const std::vector<const FormObject*> objects = Preorder(tree);

    const LoadedForm form = Load(text);
    // The sizes must agree before the loop, which indexes objects by outline entry. Both sides are
    // in header order, so entry e and objects[e] are the same object.
    ASSERT_EQ(form.outline.size(), objects.size()) << text;
    for (std::size_t e = 0; e < objects.size(); ++e)
        ASSERT_EQ(form.outline.HeaderLine(static_cast<Outline::Entry>(e)), objects[e]->line);

    for (const FormObject* object : objects)
        ASSERT_TRUE(ClearsCleanly(text, tree, {object->line})) << "seed " << seed << "\n" << text;

    std::vector<std::size_t> some;
    for (const FormObject* object : objects)
        some.push_back(object->line);
    std::mt19937_64 random(seed);
    std::shuffle(some.begin(), some.end(), random);
    // Takes one to four objects, or fewer if the form has fewer: with 3 objects and a draw of 4,
    // all 3 are cleared. The shuffle lets a child go before or after its parent.
    some.resize(std::min<std::size_t>(some.size(), 1 + random() % 4));
    ASSERT_TRUE(ClearsCleanly(text, tree, some)) << "seed " << seed << "\n" << text;
}

TEST(ClearingStructure, ReaderUnderstandsAFormWithEveryConstruct)
{
    // The quoted 'end' and ')' must not close anything, and the inner "end>" must close Items
    // while Bars stays open. The menu item has a type but no name.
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
    // Where the reader gives up, from 1. If the text simply runs out, that is one past the last
    // line: "missing end" has two lines and expects 3.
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
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        CheckEveryClearing(SmallGeneratedForm(seed), seed);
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
