// Stripping every Hint and every TLabel's Caption over a copy of the shared
// corpus of real forms: every form the independent reader read before is
// read again, with exactly those values gone, however many lines they took.
#include "ClassReplacement.h"
#include "CliCommands.h"
#include "CliRun.h"
#include "Corpus.h"
#include "CorpusForms.h"
#include "FormReader.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

bool Stripped(const FormObject& object, const std::string& property)
{
    const std::string name = PropertyName(property);
    return DropCovers("Hint", name) || (SameIgnoringCase(object.type, "TLabel") && DropCovers("Caption", name));
}

void Expect(FormObject& object)
{
    object.properties.erase(std::remove_if(object.properties.begin(), object.properties.end(),
                                           [&](const std::string& p) { return Stripped(object, p); }),
                            object.properties.end());
    for (FormObject& child : object.children)
        Expect(child);
}

void ExpectSame(const FormObject& want, const FormObject& got, const std::string& file)
{
    ASSERT_EQ(want.header, got.header) << file;
    EXPECT_EQ(want.properties, got.properties) << file << ": " << want.header;
    ASSERT_EQ(want.children.size(), got.children.size()) << file << ": " << want.header;
    for (std::size_t i = 0; i < want.children.size(); ++i)
        ExpectSame(want.children[i], got.children[i], file);
}

TEST(StripCorpus, HintsAndLabelCaptionsGoWholeAndEveryFormReadsBack)
{
    const std::filesystem::path corpus = CorpusDir();
    if (!std::filesystem::is_directory(corpus))
        GTEST_SKIP() << "no shared corpus at " << corpus << " (set TESSEL_CORPUS)";
    TempDir dir;
    const std::filesystem::path copy = dir.Path("corpus");
    std::filesystem::copy(corpus, copy, std::filesystem::copy_options::recursive);

    std::map<std::string, FormTree> expected;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(copy)) {
        if (!entry.is_regular_file() || !IsFormFile(entry.path()))
            continue;
        const std::optional<std::string> text = FormText(entry.path().string());
        if (!text)
            continue;
        FormTree tree = ReadForm(*text);
        if (!tree.ok())
            continue;  // a form the reader can not judge
        for (FormObject& root : tree.roots)
            Expect(root);
        expected.emplace(entry.path().string(), std::move(tree));
    }
    ASSERT_FALSE(expected.empty());

    const CliRun run = RunTool({"strip", copy.string(), "--property", "*.Hint", "--property", "TLabel.Caption"});
    for (const auto& [file, want] : expected) {
        SCOPED_TRACE(file);
        ASSERT_FALSE(Contains(run.err, "failed: " + file + "\n"));
        const std::optional<std::string> text = FormText(file);
        ASSERT_TRUE(text);
        const FormTree got = ReadForm(*text);
        ASSERT_TRUE(got.ok()) << got.error << " at line " << got.errorLine;
        ASSERT_EQ(want.roots.size(), got.roots.size());
        for (std::size_t i = 0; i < want.roots.size(); ++i)
            ExpectSame(want.roots[i], got.roots[i], file);
    }
}

} // namespace
