// Replacing TBitBtn by TButton over a copy of the shared corpus of real
// forms, text and binary, with their units: every form the independent
// reader read before is read again, with every object as it was but the
// replaced ones, whose class is the new one and whose properties are theirs
// less the dropped ones.
#include "ClassReplacement.h"
#include "CliCommands.h"
#include "CliRun.h"
#include "Corpus.h"
#include "CorpusForms.h"
#include "FormDocument.h"
#include "FormReader.h"
#include "StrTools.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <iostream>
#include <map>

namespace {

const std::vector<std::string> Drops = {"Glyph", "Kind", "NumGlyphs", "Layout", "Margin", "Spacing"};

// The tree the replacement should give: TBitBtn objects become TButton
// objects without the dropped properties.
void Expect(FormObject& object, std::size_t& replaced)
{
    if (SameIgnoringCase(object.type, "TBitBtn")) {
        ++replaced;
        const std::size_t at = object.header.find(object.type, object.header.find(':') == std::string::npos ? 0 : object.header.find(':'));
        object.header.replace(at, object.type.size(), "TButton");
        object.type = "TButton";
        std::vector<std::string> kept;
        for (const std::string& property : object.properties) {
            const std::string name = PropertyName(property);
            if (std::none_of(Drops.begin(), Drops.end(), [&](const std::string& d) { return DropCovers(d, name); }))
                kept.push_back(property);
        }
        object.properties = kept;
    }
    for (FormObject& child : object.children)
        Expect(child, replaced);
}

TEST(ReplaceCorpus, BitBtnBecomesButtonAndEveryFormReadsBackAsExpected)
{
    const std::filesystem::path corpus = CorpusDir();
    if (!std::filesystem::is_directory(corpus))
        GTEST_SKIP() << "no shared corpus at " << corpus << " (set TESSEL_CORPUS)";
    TempDir dir;
    const std::filesystem::path copy = dir.Path("corpus");
    std::filesystem::copy(corpus, copy, std::filesystem::copy_options::recursive);

    const std::map<std::string, FormTree> before = ReadableTrees(copy);
    std::map<std::string, FormTree> expected = before;
    std::map<std::string, std::size_t> replacedIn;
    for (auto& [file, tree] : expected) {
        for (FormObject& root : tree.roots)
            Expect(root, replacedIn[file]);
    }

    std::vector<std::string> args = {"replace", copy.string(), "--class", "TBitBtn", "--to", "TButton"};
    for (const std::string& drop : Drops) {
        args.push_back("--drop-property");
        args.push_back(drop);
    }
    const CliRun run = RunTool(args);
    // A file the program refuses (a line only looking like a block line) is
    // left as it was.
    std::size_t replaced = 0;
    std::size_t failed = 0;
    for (auto& [file, count] : replacedIn) {
        if (Contains(run.err, "failed: " + file + "\n")) {
            expected[file] = before.at(file);
            ++failed;
        } else {
            replaced += count;
        }
    }
    ASSERT_GT(replaced, 0u) << "the corpus holds no TBitBtn";
    EXPECT_TRUE(Contains(run.err, "replaced " + std::to_string(replaced) + " objects in ")) << run.err.substr(run.err.size() - 300);
    std::cout << "replaced " << replaced << " objects; " << failed << " forms refused; " << expected.size() << " forms read back\n";

    ExpectReadBack(expected);
}

// A real source tree with inherited forms: replacing the list view of a
// base form, named alone, reaches every form that inherits it, in any of
// the tree's folders, and changes no other form; each reads back.
TEST(ReplaceCorpus, AReplacedObjectOfABaseFormFollowsIntoEveryDescendant)
{
    const std::filesystem::path families = std::filesystem::path(CorpusDir()) / "families";
    if (!std::filesystem::is_directory(families))
        GTEST_SKIP() << "no tree of inherited forms at " << families << " (set TESSEL_CORPUS)";
    TempDir dir;
    const std::filesystem::path copy = dir.Path("families");
    std::filesystem::copy(families, copy, std::filesystem::copy_options::recursive);
    const std::string from = "lvList: TListView";
    const std::string to = "lvList: TCnListView";
    std::map<std::string, std::string> before;
    std::filesystem::path base;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(copy)) {
        if (!entry.is_regular_file() || !IsFormFile(entry.path()))
            continue;
        const std::string text = ReadAll(entry.path().string());
        before.emplace(entry.path().string(), text);
        if (entry.path().filename() == "CnProjectViewBaseFrm.dfm")
            base = entry.path();
    }
    if (base.empty())
        GTEST_SKIP() << "the tree has no CnProjectViewBaseFrm.dfm, whose descendants repeat its " << from;

    const CliRun run = RunTool({"replace", base.string(), "--project", copy.string(), "--class", "TListView", "--to",
                                "TCnListView"});
    ASSERT_EQ(run.status, CliOk) << run.err;
    std::size_t descendants = 0;
    for (const auto& [file, text] : before) {
        SCOPED_TRACE(file);
        std::string want = text;
        if (Contains(text, "inherited " + from) || file == base.string()) {
            want.replace(want.find(from), from.size(), to);
            descendants += file == base.string() ? 0 : 1;
        }
        const std::string got = ReadAll(file);
        EXPECT_TRUE(got == want) << (got == text ? "not changed" : "changed otherwise");
        if (got != text) {
            EXPECT_TRUE(ReadForm(got).ok()) << ReadForm(got).error;
        }
    }
    EXPECT_GT(descendants, 0u);
    EXPECT_TRUE(Contains(run.err, "and " + std::to_string(descendants) + " forms outside them that inherit")) << run.err;
    std::cout << "replaced in a base form and " << descendants << " forms that inherit it\n";
}

} // namespace
