/*
 * Drives a FormDocument through loading, clearing objects, undo, redo and saving, with real files
 * in a temporary folder. The fixture writes a worked example form and hands each test an empty
 * document, so a test has to load before it edits. A recording observer collects what the document
 * announces and, when given the document, what it answers at that very moment. The later tests
 * follow the document's tie to its file: the saved state, the backup, and the stamp that shows
 * whether the file changed on disk.
 */
#include "FormDocument.h"
#include "FormFixtures.h"
#include "SafeSave.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Records what a document told it.
struct Recorder : DocumentObserver {
    // Left null, only the line numbers and counters are recorded. A test that wants the undo state
    // at each notice sets it before the first edit.
    const FormDocument* document = nullptr;
    int resets = 0;
    // Lines of all notices in the order they came, so duplicates and a wrong order show in a
    // comparison.
    std::vector<std::size_t> changed;
    // Each change's cause, with the undo state the document had then.
    struct Heard {
        // Both flags are asked from the document inside the notice and not afterwards, which is
        // what makes the moment of the notice testable.
        ChangeCause cause;
        bool canUndo;
        bool canRedo;
    };
    std::vector<Heard> heard;
    int stateChanges = 0;
    void DocumentReset() override { ++resets; }
    void LinesChanged(const std::vector<std::size_t>& lines, ChangeCause cause) override
    {
        changed.insert(changed.end(), lines.begin(), lines.end());
        if (document)
            heard.push_back({cause, document->CanUndo(), document->CanRedo()});
    }
    void DocumentStateChanged() override { ++stateChanges; }
};

// The members depend on their order: form is written into dir while the fixture is built, so dir
// has to be declared first.
class Document : public testing::Test {
protected:
    TempDir dir;
    std::string form = dir.Write("form.dfm", WorkedExample());
    FormDocument document;
};

TEST_F(Document, LoadsAFormWithItsOutlineAndFile)
{
    Recorder recorder;
    document.AddObserver(&recorder);
    ASSERT_TRUE(document.Load(form).ok());
    EXPECT_TRUE(document.IsLoaded());
    EXPECT_EQ(document.FileName(), form);
    EXPECT_EQ(document.Lines().Joined(), WorkedExample());
    // Each entry is printed as name, class and 1-based header line, indented by depth.
    EXPECT_EQ(Indented(document.Outline()),
              "Form1 : TForm1 : 1\n  Panel1 : TPanel : 3\n    Button1 : TButton : 5\n  ListView1 : TListView : 9\n");
    EXPECT_FALSE(document.IsModified());
    // At least one reset is required; how many a load sends is left open.
    EXPECT_GE(recorder.resets, 1);
}

TEST_F(Document, FailedLoadLeavesTheDocumentAsItWas)
{
    ASSERT_TRUE(document.Load(form).ok());
    // Three ways to fail: a file that is not there, one with nothing but blanks, and a folder.
    // After each the name, the lines and the outline must still be those of the first load, so a
    // load may not give up the old content before the new one is known to be good.
    for (const std::string& bad : {dir.Path("missing.dfm"), dir.Write("blank.dfm", "  \r\n"), dir.Path("")}) {
        EXPECT_FALSE(document.Load(bad).ok()) << bad;
        EXPECT_EQ(document.FileName(), form) << bad;
        EXPECT_EQ(document.Lines().Joined(), WorkedExample()) << bad;
        EXPECT_EQ(document.Outline().size(), 4u) << bad;
    }
}

TEST_F(Document, ClearUndoRedoAndTheUnsavedState)
{
    ASSERT_TRUE(document.Load(form).ok());
    Recorder recorder;
    document.AddObserver(&recorder);
    const ClearResult cleared = document.Clear({2, 4});  // Panel1, then Button1 inside it
    ASSERT_TRUE(cleared.ok());
    // The result lists the lines object by object: 2, 3 and 7 are Panel1's header, its own line
    // and its end, then 4, 5 and 6 are Button1's. Lines of a nested object are not counted as part
    // of the outer one.
    EXPECT_EQ(cleared.lines, (std::vector<std::size_t>{2, 3, 7, 4, 5, 6}));
    EXPECT_EQ(recorder.changed, cleared.lines);
    EXPECT_TRUE(document.IsModified());
    const std::string clearedText = document.Lines().Joined();

    document.Undo();  // both at once: they were one step
    EXPECT_EQ(document.Lines().Joined(), WorkedExample());
    // Undoing back to the loaded text makes the document unmodified again, so the state is tied to
    // a place in the history and is not a flag that an edit sets once.
    EXPECT_FALSE(document.IsModified());
    EXPECT_FALSE(document.CanUndo());
    document.Redo();
    EXPECT_EQ(document.Lines().Joined(), clearedText);
    EXPECT_TRUE(document.IsModified());

    // The save moves the unmodified point to the cleared text without emptying the history, which
    // is why the undo below still works and now leads away from it.
    document.Save(form);
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(ReadAll(form), clearedText);
    // The backup holds the file as it was before the save, here the text that was loaded.
    EXPECT_EQ(ReadAll(BackupName(form)), WorkedExample());
    document.Undo();  // back beyond the save: differs from the file again
    EXPECT_TRUE(document.IsModified());
    ASSERT_TRUE(document.Clear({8}).ok());  // a new edit drops the saved state for good
    // The new clear cuts off the redo branch, and the saved text lay on that branch. No undo or
    // redo can reach it any more.
    EXPECT_FALSE(document.CanRedo());
    EXPECT_TRUE(document.IsModified());
}

// The two ends in the text close A and B, so F stays open. A could be removed by itself, but as F
// is in the same request nothing may change, and no step may be left to undo.
TEST_F(Document, ClearingIsAllOrNothing)
{
    const std::string text = Form({"object F: TF", "  object A: TA", "  end", "  object B: TB", "end"});
    ASSERT_TRUE(document.Load(dir.Write("open.dfm", text)).ok());
    const ClearResult refused = document.Clear({1, 0});  // A, then F, whose end is missing
    EXPECT_EQ(refused.failure, ClearFailure::Unclosed);
    EXPECT_EQ(document.Lines().Joined(), text);
    EXPECT_FALSE(document.IsModified());
    EXPECT_FALSE(document.CanUndo());
}

TEST_F(Document, SaveAsMakesTheNewNameTheDocumentsFile)
{
    ASSERT_TRUE(document.Load(form).ok());
    ASSERT_TRUE(document.Clear({4}).ok());
    const std::string copy = dir.Path("copy.dfm");
    document.Save(copy);
    EXPECT_EQ(document.FileName(), copy);
    // Only the new name is written: the file the form was loaded from keeps its old bytes.
    EXPECT_EQ(ReadAll(form), WorkedExample());
    // The stamp is taken anew from the file just written. With the old file's stamp, the next save
    // would compare the copy with the wrong file.
    EXPECT_EQ(document.Stamp(), *StampOf(copy));
}

// Observers hear why lines changed once the step is recorded, so that what
// they ask the document then is already true.
TEST_F(Document, ObserversHearTheCauseAfterTheStepIsRecorded)
{
    ASSERT_TRUE(document.Load(form).ok());
    Recorder recorder;
    // Must be set before the clear, or the recorder skips the entries in heard.
    recorder.document = &document;
    document.AddObserver(&recorder);
    ASSERT_TRUE(document.Clear({4}).ok());
    document.Undo();
    document.Redo();
    ASSERT_EQ(recorder.heard.size(), 3u);
    EXPECT_EQ(recorder.heard[0].cause, ChangeCause::Edit);
    // This is the first edit, so a notice sent before the step was recorded would find nothing to
    // undo.
    EXPECT_TRUE(recorder.heard[0].canUndo);
    EXPECT_EQ(recorder.heard[1].cause, ChangeCause::Undo);
    // The only step has just been undone: it must already be on the redo side and gone from the
    // undo side. The redo below is the mirror image.
    EXPECT_TRUE(recorder.heard[1].canRedo);
    EXPECT_FALSE(recorder.heard[1].canUndo);
    EXPECT_EQ(recorder.heard[2].cause, ChangeCause::Redo);
    EXPECT_TRUE(recorder.heard[2].canUndo);
    EXPECT_FALSE(recorder.heard[2].canRedo);
    document.RemoveObserver(&recorder);
}

// The document's own file, under its name or another, is saved over only as
// it was read; another file is simply replaced.
TEST_F(Document, SaveChecksItsOwnFileWhateverItIsCalled)
{
    const std::string link = dir.Path("link.dfm");
    // A hard link gives one file two names, so comparing names can not tell that link is the
    // document's own file.
    std::filesystem::create_hard_link(FsPath(form), FsPath(link));
    const std::string other = dir.Write("other.dfm", "object Other: TOther\r\nend\r\n");
    ASSERT_TRUE(document.Load(form).ok());
    EXPECT_FALSE(document.ChangedOnDisk());
    ASSERT_TRUE(document.Clear({4}).ok());

    const std::string changed = WorkedExample() + "\r\n";
    dir.Write("form.dfm", changed);  // another program writes it in place
    EXPECT_TRUE(document.ChangedOnDisk());
    for (const std::string& target : {form, link}) {
        // Both names have to be refused, since writing through either would lose the other
        // program's change.
        EXPECT_THROW(document.Save(target), FileChangedError) << target;
        EXPECT_EQ(ReadAll(form), changed) << target;
    }
    // The check comes before the backup is made, so a refused save leaves nothing behind in the
    // folder.
    EXPECT_FALSE(FileExists(BackupName(form)));

    // The stamp passed is that of the file as it stands now, the changed one the user was asked
    // about, and not the stamp from loading.
    document.SaveReplacing(form, StampOf(form));  // the user agreed to overwrite it
    EXPECT_EQ(ReadAll(form), document.Lines().Joined());
    EXPECT_FALSE(document.ChangedOnDisk());

    // A file that is not the document's own needs no check. The save also makes it the document's
    // file, which is why removing it counts as a change on disk below.
    document.Save(other);
    EXPECT_EQ(ReadAll(other), document.Lines().Joined());
    std::filesystem::remove(FsPath(other));
    EXPECT_TRUE(document.ChangedOnDisk());  // gone
}

} // namespace
