// Removing containers with their children kept in place must leave a form
// that still reads, with those objects gone, their children in the nearest
// surviving object, every surviving object at its place on the form and
// every line but the numbers of Left, Top, ExplicitLeft and ExplicitTop as
// it was.
#include "FormReader.h"
#include "GeneratedForm.h"
#include "LineList.h"
#include "PlaceChecks.h"
#include "RandomForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::vector<std::size_t>>;

// Every container alone; containers with the container they stand in,
// removed in one call in both orders and in two calls the inner one first
// (all of them, or a few picked at random); and a few sets at once.
std::vector<Calls> RemovalsToTry(const FormTree& tree, std::uint64_t seed, std::size_t chains)
{
    std::mt19937_64 random(seed);
    std::vector<Calls> removals;
    const std::map<std::size_t, std::size_t> parents = ParentLines(tree);
    std::vector<std::size_t> lines;
    std::vector<std::size_t> inner;
    for (const FormObject* container : Containers(tree)) {
        lines.push_back(container->line);
        removals.push_back({{container->line}});
        if (parents.at(container->line) != 0)
            inner.push_back(container->line);
    }
    std::shuffle(inner.begin(), inner.end(), random);
    inner.resize(std::min(inner.size(), chains));
    for (std::size_t line : inner) {
        const std::size_t parent = parents.at(line);
        removals.push_back({{line, parent}});
        removals.push_back({{parent, line}});
        removals.push_back({{line}, {parent}});
    }
    for (int set = 0; set < 3 && lines.size() > 2; ++set) {
        std::shuffle(lines.begin(), lines.end(), random);
        const std::size_t size = std::min<std::size_t>(lines.size(), 2 + random() % 3);
        removals.push_back({std::vector<std::size_t>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(size))});
    }
    return removals;
}

void CheckRemovals(const std::string& text, std::uint64_t seed, std::size_t chains, PlaceCounts& counts)
{
    const FormTree tree = ReadForm(text);
    ASSERT_TRUE(tree.ok()) << "line " << tree.errorLine << ": " << tree.error << "\n" << text;
    for (const Calls& calls : RemovalsToTry(tree, seed, chains)) {
        const std::string failure = CheckKeptPlaces(text, tree, calls, counts);
        ASSERT_EQ(failure, "") << "seed " << seed << "\n" << text;
    }
}

TEST(KeepPlaceStructure, GeneratedForms)
{
    PlaceCounts counts;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        CheckRemovals(SmallGeneratedForm(seed), seed, SIZE_MAX, counts);
        if (HasFatalFailure())
            return;
    }
    // The forms did give positions to compare and lines to move.
    EXPECT_GT(counts.compared, 0u);
    EXPECT_GT(counts.movedLines, 0u);
}

TEST(KeepPlaceStructure, RandomForms)
{
    PlaceCounts counts;
    for (std::uint64_t seed = 1; seed <= 150; ++seed) {
        CheckRemovals(RandomForm(seed, true).Make(), seed, 2, counts);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(counts.compared, 0u);
    EXPECT_GT(counts.movedLines, 0u);
}

// A form given as lines, with CR LF after each.
std::string Form(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text.append(line).append("\r\n");
    return text;
}

// A page control holding a tab sheet (no place of its own) holding a list
// view, as in real forms; and a panel that has Left but no Top (0 is not
// written) between a panel and a button.
const std::string PageControlForm = Form({
    "object Form1: TForm1",
    "  object PageControl1: TPageControl",
    "    Left = 24",
    "    Top = 328",
    "    object TabSheet1: TTabSheet",
    "      Caption = 'TabSheet1'",
    "      object ListView1: TListView",
    "        Left = 16",
    "        Top = 16",
    "      end",
    "    end",
    "  end",
    "end",
});
const std::string LeftOnlyForm = Form({
    "object Form1: TForm1",
    "  object Outer: TPanel",
    "    Left = 100",
    "    Top = 50",
    "    object Inner: TPanel",
    "      Left = 10",
    "      object Button1: TButton",
    "        Left = 8",
    "        Top = 8",
    "        ExplicitTop = 8",
    "      end",
    "    end",
    "  end",
    "end",
});

// Disabled until RemoveObjects carries a shift owed to an object it removes
// later in the same call: removing PageControl1 and then TabSheet1 leaves
// ListView1 at Left 16, the other order at 40; Outer and then Inner leaves
// Button1 at Top 8, the other order at 58.
TEST(KeepPlaceStructure, OneCallGivesTheSameFormInEitherOrder)
{
    auto sameForm = [](const LineList& a, const LineList& b) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            const bool blanks = a[i].find_first_not_of(' ') == std::string_view::npos
                                && b[i].find_first_not_of(' ') == std::string_view::npos;
            if (!blanks && a[i] != b[i])
                return "line " + std::to_string(i + 1) + ": '" + std::string(a[i]) + "' or '" + std::string(b[i]) + "'";
        }
        return std::string();
    };
    std::vector<std::string> forms = {PageControlForm, LeftOnlyForm};
    for (std::uint64_t seed = 1; seed <= 40; ++seed)
        forms.push_back(RandomForm(seed, true).Make());
    for (const std::string& text : forms) {
        const FormTree tree = ReadForm(text);
        ASSERT_TRUE(tree.ok()) << text;
        const std::map<std::size_t, std::size_t> parents = ParentLines(tree);
        for (const FormObject* container : Containers(tree)) {
            const std::size_t child = container->line - 1;
            if (parents.at(container->line) == 0)
                continue;
            const std::size_t parent = parents.at(container->line) - 1;
            LineList childFirst{std::string(text)};
            LineList parentFirst{std::string(text)};
            RemoveObjects(childFirst, {child, parent}, RemovalOptions{true, false});
            RemoveObjects(parentFirst, {parent, child}, RemovalOptions{true, false});
            EXPECT_EQ(sameForm(childFirst, parentFirst), "")
                << "removing lines " << child + 1 << " and " << parent + 1 << " of\n" << text;
        }
    }
}

// Disabled until a property's value may follow a tab: "Left =<TAB>10"
// plus 100 becomes "Left =1100" (the number is written from where the
// blanks after "=" begin, over the first of them only), and "Left<TAB>= 10"
// is no property at all, so it does not move.
TEST(KeepPlaceStructure, TabsAroundTheEqualsSign)
{
    const char* const lefts[] = {"      Left =\t10", "      Left\t= 10", "      Left = \t10"};
    for (const char* left : lefts) {
        const std::string text = Form({
            "object Form1: TForm1",
            "  object Outer: TPanel",
            "    Left = 100",
            "    Top = 50",
            "    object Inner: TPanel",
            left,
            "      Top = 5",
            "      object Button1: TButton",
            "        Left = 8",
            "      end",
            "    end",
            "  end",
            "end",
        });
        PlaceCounts counts;
        CheckRemovals(text, 1, SIZE_MAX, counts);
    }
}

} // namespace
