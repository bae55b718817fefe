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

TEST(StripCorpus, HintsAndLabelCaptionsGoWholeAndEveryFormReadsBack)
{
    const std::filesystem::path corpus = CorpusDir();
    if (!std::filesystem::is_directory(corpus))
        GTEST_SKIP() << "no shared corpus at " << corpus << " (set TESSEL_CORPUS)";
    TempDir dir;
    const std::filesystem::path copy = dir.Path("corpus");
    std::filesystem::copy(corpus, copy, std::filesystem::copy_options::recursive);

    std::map<std::string, FormTree> expected = ReadableTrees(copy);
    for (auto& [file, tree] : expected) {
        for (FormObject& root : tree.roots)
            Expect(root);
    }
    ASSERT_FALSE(expected.empty());

    const CliRun run = RunTool({"strip", copy.string(), "--property", "*.Hint", "--property", "TLabel.Caption"});
    for (const auto& entry : expected)
        EXPECT_FALSE(Contains(run.err, "failed: " + entry.first + "\n")) << run.err;
    ExpectReadBack(expected);
}

} // namespace
