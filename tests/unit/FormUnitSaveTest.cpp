// Saving a form and its unit together: both with their backups, or, when a
// file changed on disk since it was read, neither.
#include "FormFixtures.h"
#include "FormUnitSave.h"
#include "SafeSave.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace {

// Entry 0 of this form is Form1 and entry 1 is Panel1, which the fixture clears; NewUnit is
// TheUnit without the matching Panel1 field.
const std::string TheForm = Form({"object Form1: TForm1", "  object Panel1: TPanel", "  end", "end"});
const std::string TheUnit = "type\n  TForm1 = class(TForm)\n    Panel1: TPanel;\n  end;\n";
const std::string NewUnit = "type\n  TForm1 = class(TForm)\n  end;\n";

// The order of the members matters: dir is built first because form and unit are initialised by
// writing into it, and it is destroyed last.
struct Pair {
    TempDir dir;
    std::string form = dir.Write("Unit1.dfm", TheForm);
    std::string unit = dir.Write("Unit1.pas", TheUnit);
    FormDocument document;
    FileStamp unitStamp;

    Pair()
    {
        EXPECT_TRUE(document.Load(form).ok());
        // Taken before any test touches the unit again, so a later write by someone else can be
        // told from the state NewUnit was made for.
        unitStamp = *StampOf(unit);
        // Leaves the document with an unsaved edit, without which the checks of IsModified would
        // show nothing.
        document.Clear({1});
    }
    void Save() { SaveFormWithUnit(document, {unit, NewUnit, unitStamp}); }
};

TEST(FormUnitSave, SavesBothWithTheirBackups)
{
    Pair pair;
    pair.Save();
    EXPECT_EQ(ReadAll(pair.unit), NewUnit);
    EXPECT_EQ(ReadAll(BackupName(pair.unit)), TheUnit);
    EXPECT_NE(ReadAll(pair.form), TheForm);
    EXPECT_EQ(ReadAll(BackupName(pair.form)), TheForm);
    EXPECT_FALSE(pair.document.IsModified());
}

TEST(FormUnitSave, AFileChangedOnDiskStopsBoth)
{
    for (const bool unitChanged : {true, false}) {
        SCOPED_TRACE(unitChanged ? "the unit changed" : "the form changed");
        // A fresh pair for each round, since the first round leaves a foreign text in the unit.
        Pair pair;
        const std::string& changed = unitChanged ? pair.unit : pair.form;
        const std::string changedText = "changed by another program\n";
        pair.dir.Write(unitChanged ? "Unit1.pas" : "Unit1.dfm", changedText);
        try {
            pair.Save();
            // ADD_FAILURE records the failure and goes on, so the checks of both files below still
            // run.
            ADD_FAILURE() << "saved";
        } catch (const PairSaveError& e) {
            EXPECT_EQ(e.FileName(), changed);
            EXPECT_NE(std::string(e.what()).find("changed on disk"), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadAll(pair.unit), unitChanged ? changedText : TheUnit);
        EXPECT_EQ(ReadAll(pair.form), unitChanged ? TheForm : changedText);
        // The two entries are Unit1.dfm and Unit1.pas themselves.
        EXPECT_EQ(Entries(pair.dir.Path("")).size(), 2u) << "no backup, no scratch file";
        EXPECT_TRUE(pair.document.IsModified());
    }
}

// The unit written by another program while the form's new text is being
// written: neither file changes, and the form still has its edit to save.
std::function<void(SaveStep)> duringSave;

TEST(FormUnitSave, AUnitWrittenDuringTheSaveStopsBoth)
{
    Pair pair;
    int texts = 0;
    duringSave = [&](SaveStep step) {
        // The count goes up on TextWritten steps alone, because && stops at other steps; the
        // foreign write happens once, at the second text.
        if (step == SaveStep::TextWritten && ++texts == 2) {
            // Lets the clock move on before the write, because the length of the unit will not
            // give the change away.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Opening for both in and out keeps the old content, so the nine bytes of "// theirs"
            // replace the first nine and the size stays the same. The temporary stream closes at
            // the end of the statement, before the save goes on.
            std::ofstream(pair.unit, std::ios::binary | std::ios::in | std::ios::out) << "// theirs";
        }
    };
    // The lambda captures nothing and reaches the handler through the global duringSave, which is
    // what lets the handler itself hold pair and texts by reference.
    SetSaveStepHook([](SaveStep step) { duringSave(step); });
    try {
        pair.Save();
        ADD_FAILURE() << "saved";
    } catch (const PairSaveError& e) {
        EXPECT_EQ(e.FileName(), pair.unit);
        EXPECT_NE(std::string(e.what()).find("Neither file was changed"), std::string::npos) << e.what();
    }
    // The handler refers to locals of this test, so the hook has to be gone before they are.
    SetSaveStepHook(nullptr);
    EXPECT_EQ(ReadAll(pair.form), TheForm);
    EXPECT_EQ(ReadAll(pair.unit).substr(0, 9), "// theirs");
    EXPECT_EQ(Entries(pair.dir.Path("")).size(), 2u) << "no backup, no scratch file";
    EXPECT_TRUE(pair.document.IsModified()) << "the form is not taken for saved";
    // The foreign write went to the unit, so the form's own file still matches what was loaded.
    EXPECT_FALSE(pair.document.ChangedOnDisk());
}

} // namespace
