// The window with a form whose unit stands beside it: "Update the unit",
// the unit's warnings, undo and redo taking the unit's change along, and
// Save writing both files (or asking, as for the form, about a unit another
// program changed).
#include "WindowUnderTest.h"

#include "FileDiskTools.h"
#include "SaveJournal.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

namespace {

// The numbers beside the lines count from 1, as EntryAtLine does. Panel1 has a handler and Edit1
// has none, so clearing Panel1 leaves a method in the unit that nothing is bound to.
const char* const TheForm =
    "object Form1: TForm1\r\n"        // 1
    "  object Panel1: TPanel\r\n"     // 2
    "    OnClick = Panel1Click\r\n"   // 3
    "  end\r\n"
    "  object Edit1: TEdit\r\n"       // 5
    "  end\r\n"
    "end\r\n";

const char* const TheUnit =
    "unit Unit1;\r\n"
    "interface\r\n"
    "type\r\n"
    "  TForm1 = class(TForm)\r\n"
    "    Panel1: TPanel;\r\n"                           // 5
    "    Edit1: TEdit;\r\n"
    "    procedure Panel1Click(Sender: TObject);\r\n"   // 7
    "  end;\r\n"
    "implementation\r\n"
    "end.\r\n";

// The unit as it must be once Panel1 is cleared. The 21 bytes erased are four spaces, the 15 of
// "Panel1: TPanel;" and the line break, so the whole line goes and no empty one stays.
const std::string WithoutPanel = std::string(TheUnit).erase(std::string(TheUnit).find("    Panel1: TPanel;\r\n"), 21);

} // namespace

// Each test starts with a fresh window and a newly written form and unit. A typical test opens the
// form, changes it, and then compares the unit in memory and both files on disk. Answers to the
// window's questions are queued on the fake desktop before the step that asks. QObject has to stay
// the first base class, as moc requires.
class UnitWindowTest : public QObject, private WindowUnderTest {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(KeepSettingsApart()); }
    void init()
    {
        QVERIFY(ShowFreshWindow());
        // Both files have the same base name and lie side by side, which is how the window finds
        // the unit when a test opens the form.
        form_ = Write("Unit1.dfm", TheForm);
        unit_ = Write("Unit1.pas", TheUnit);
    }
    void cleanup() { CloseWindow(); }

    void updateTheUnitIsCheckedAtFirstAndRemembered();
    void clearTakesTheFieldUndoAndRedoTakeItAlong();
    void saveWritesFormAndUnit();
    void aUnitChangedOnDiskIsAskedAbout();
    void uncheckedTheUnitStaysAsItIs();
    void replaceClassShowsTheChangesAndTheUnitFollows();
    void anObjectClearedBeforeAReplacementComesBackToTheOutline();
    void aMappingFileFillsTheReplaceDialog();
    void theReplaceDialogTakesNoTextThatWouldAddLines_data();
    void theReplaceDialogTakesNoTextThatWouldAddLines();
    void openFinishesASaveOfFormAndUnitCutShort();

private:
    void ClearPanel()
    {
        tree->setCurrentIndex(EntryAtLine(2));
        form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    }
    // Looked up anew at each call, because a test may replace the window and a kept pointer would
    // then point to a destroyed check box.
    QCheckBox* UpdateUnit() const { return form->findChild<QCheckBox*>(QStringLiteral("chkUpdateUnit")); }

    std::string form_;
    std::string unit_;
};

void UnitWindowTest::updateTheUnitIsCheckedAtFirstAndRemembered()
{
    QVERIFY(UpdateUnit()->isChecked());
    UpdateUnit()->setChecked(false);
    // The old window is destroyed before the next one is made. The unchecked state can then come
    // only from what was stored, not from a window still alive.
    form.reset();
    form = std::make_unique<TForm1>(desktop);
    QVERIFY(!UpdateUnit()->isChecked());
}

void UnitWindowTest::clearTakesTheFieldUndoAndRedoTakeItAlong()
{
    Open(form_);
    auto* status = form->findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    auto* unitField = form->findChild<QLabel*>(QStringLiteral("lblUnit"));
    QCOMPARE(unitField->text(), QStringLiteral("unit: Unit1.pas"));
    ClearPanel();
    // The unit changes in memory at the moment of the clear. The star in the title and the one
    // beside the unit's name both stand for changes that are not saved.
    QCOMPARE(form->Unit().Text(), WithoutPanel);
    QVERIFY(form->windowTitle().startsWith(QStringLiteral("Unit1.dfm*")));
    QCOMPARE(unitField->text(), QStringLiteral("unit: Unit1.pas*"));

    // The unit's warning names its file and line; a click opens nothing.
    auto* warnings = form->findChild<QListWidget*>(QStringLiteral("lstWarnings"));
    QVERIFY(warnings->isVisible());
    QCOMPARE(warnings->count(), 1);
    QCOMPARE(warnings->item(0)->text(), QStringLiteral("Unit1.pas, line 6: Panel1Click is no longer bound to any "
                                                       "object of the form; its method stays"));
    const std::size_t caret = rich->SelStart();
    QTest::mouseClick(warnings->viewport(), Qt::LeftButton, {}, warnings->visualItemRect(warnings->item(0)).center());
    QCOMPARE(status->currentMessage(), QStringLiteral("In the unit: ") + QString::fromStdString(unit_) + QStringLiteral(", line 6"));
    QCOMPARE(rich->SelStart(), caret);

    // One undo takes back the form's change and the unit's. No star is left in the title and the
    // unit no longer counts as modified.
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form->Unit().Text(), std::string(TheUnit));
    QVERIFY(!form->Unit().IsModified());
    QVERIFY(!form->windowTitle().contains(QLatin1Char('*')));
    QTest::keyClick(form.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(form->Unit().Text(), WithoutPanel);
    QCOMPARE(ReadAll(unit_), std::string(TheUnit));  // nothing is written before Save
}

void UnitWindowTest::saveWritesFormAndUnit()
{
    Open(form_);
    ClearPanel();
    // Save asks for a file name. Answering with the form's own path saves in place, and the unit
    // is written along with it.
    desktop->saveAnswers.push_back(form_);
    form->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
    QVERIFY2(desktop->errors.isEmpty(), qPrintable(desktop->errors.join(QLatin1Char('\n'))));
    QCOMPARE(ReadAll(unit_), WithoutPanel);
    // The previous texts stay beside the files under the added suffix, for the unit as well as for
    // the form.
    QCOMPARE(ReadAll(unit_ + ".bak.qel"), std::string(TheUnit));
    QCOMPARE(ReadAll(form_ + ".bak.qel"), std::string(TheForm));
    QVERIFY(!form->windowTitle().contains(QLatin1Char('*')));
    // Undone after the save: the unit has changes again, asked about on close.
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(form->Unit().IsModified());
    // Form and unit are asked about together, so one answer is enough and one question is counted.
    // Cancel keeps the window open, and close() returns false.
    desktop->saveChoices.push_back(SaveChoice::Cancel);
    QVERIFY(!form->close());
    QCOMPARE(desktop->questions.size(), 1);
}

void UnitWindowTest::aUnitChangedOnDiskIsAskedAbout()
{
    Open(form_);
    ClearPanel();
    // The addition goes to the disk alone. The window still holds the unit as it was read, with
    // the panel's field taken out of it.
    const std::string changed = std::string(TheUnit) + "// changed by another program\r\n";
    WriteAll(unit_, changed);
    desktop->saveAnswers.push_back(form_);
    // A "no" about the unit stops the whole save. The form stays unwritten too, as otherwise the
    // two files would no longer match.
    desktop->confirmAnswers.push_back(false);
    form->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
    QCOMPARE(desktop->questions.size(), 1);
    QVERIFY(desktop->questions[0].contains(QStringLiteral("Unit1.pas has changed on disk")));
    QCOMPARE(ReadAll(unit_), changed);
    QCOMPARE(ReadAll(form_), std::string(TheForm));
    // Agreed: the unit as planned overwrites the one found.
    desktop->saveAnswers.push_back(form_);
    desktop->confirmAnswers.push_back(true);
    form->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
    QCOMPARE(ReadAll(unit_), WithoutPanel);
    // The backup holds the text found on disk at the time of the save, with the other program's
    // line, and not the text read when the form was opened.
    QCOMPARE(ReadAll(unit_ + ".bak.qel"), changed);
}

void UnitWindowTest::uncheckedTheUnitStaysAsItIs()
{
    // The unit is still read and its text can be compared, but clearing the panel leaves it alone.
    // Save then changes the form's file and not the unit's.
    UpdateUnit()->setChecked(false);
    Open(form_);
    ClearPanel();
    QCOMPARE(form->Unit().Text(), std::string(TheUnit));
    desktop->saveAnswers.push_back(form_);
    form->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
    QCOMPARE(ReadAll(unit_), std::string(TheUnit));
    QVERIFY(ReadAll(form_) != std::string(TheForm));
}

// "Replace class…" on the chosen objects: the rules typed into the dialog,
// the changed lines shown before Replace, one step that undo takes back with
// the unit's.
void UnitWindowTest::replaceClassShowsTheChangesAndTheUnitFollows()
{
    // Btn1 has both properties that the rules drop, one of them with a value over two lines, while
    // Btn2 has neither. Edit1 is of another class and must come through unchanged.
    const char* const buttons =
        "object Form1: TForm1\r\n"
        "  object Btn1: TBitBtn\r\n"  // 2
        "    Left = 8\r\n"
        "    Kind = bkOK\r\n"
        "    Glyph.Data = {\r\n"
        "      0A0B}\r\n"
        "  end\r\n"
        "  object Btn2: TBitBtn\r\n"  // 8
        "    Left = 16\r\n"
        "  end\r\n"
        "  object Edit1: TEdit\r\n"   // 11
        "  end\r\n"
        "end\r\n";
    const char* const unitText =
        "unit Unit1;\r\n"
        "interface\r\n"
        "uses Buttons;\r\n"
        "type\r\n"
        "  TForm1 = class(TForm)\r\n"
        "    Btn1, Btn2: TBitBtn;\r\n"
        "    Edit1: TEdit;\r\n"
        "  end;\r\n"
        "implementation\r\n"
        "end.\r\n";
    // These texts take the place of the ones init wrote, so they must be on disk before Open reads
    // the pair.
    WriteAll(form_, buttons);
    WriteAll(unit_, unitText);
    Open(form_);
    emit tree->customContextMenuRequested(tree->visualRect(EntryAtLine(2)).center());
    // Extends the choice from Btn1 to the objects of its class, here Btn1 and Btn2. The
    // replacement further down works on that choice.
    form->findChild<QAction*>(QStringLiteral("actSelectClass"))->trigger();
    auto* menu = form->findChild<QMenu*>(QStringLiteral("outlineMenu"));
    // An action triggered from code does not close the menu it belongs to, so the test hides the
    // menu itself.
    menu->hide();

    QString changes;
    // Called with the open dialog: it plays the user, and its result says whether the dialog is
    // accepted. It must be set before the action that opens the dialog is triggered.
    desktop->dialogAnswer = [&](QDialog& dialog) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("edNewClass")), QStringLiteral("TButton"));
        // Typed in lower case on purpose: it still drops "Kind", since property names are compared
        // without regard to case. The names stand one on a line, hence the Return before "Glyph".
        QTest::keyClicks(dialog.findChild<QPlainTextEdit*>(QStringLiteral("edDrops")), QStringLiteral("kind"));
        QTest::keyClick(dialog.findChild<QPlainTextEdit*>(QStringLiteral("edDrops")), Qt::Key_Return);
        QTest::keyClicks(dialog.findChild<QPlainTextEdit*>(QStringLiteral("edDrops")), QStringLiteral("Glyph"));
        QTest::keyClicks(dialog.findChild<QPlainTextEdit*>(QStringLiteral("edSets")), QStringLiteral("Height = 25"));
        auto* replace = dialog.findChild<QPushButton*>(QStringLiteral("btReplace"));
        // The button is not enabled at once after the typing, so the test waits for it. If it
        // stays disabled the dialog is cancelled, and the checks after it fail on the empty change
        // list.
        if (!QTest::qWaitFor([&] { return replace->isEnabled(); }))
            return false;
        // The list is read while the dialog is open, so it shows what was announced before the
        // form was touched.
        changes = dialog.findChild<QPlainTextEdit*>(QStringLiteral("edChanges"))->toPlainText();
        return true;
    };
    emit tree->customContextMenuRequested(tree->visualRect(EntryAtLine(8)).center());
    form->findChild<QAction*>(QStringLiteral("actReplaceClass"))->trigger();
    menu->hide();

    // An old line and its new one both carry the number 2, as nothing above them changed. Dropping
    // Glyph.Data has to list both of its lines, 5 and 6, or the rest of the value would stay in
    // the form.
    QVERIFY2(changes.contains(QStringLiteral("     2 -   object Btn1: TBitBtn\n     2 +   object Btn1: TButton")), qPrintable(changes));
    QVERIFY2(changes.contains(QStringLiteral("     5 -     Glyph.Data = {\n     6 -       0A0B}")), qPrintable(changes));
    QVERIFY(changes.contains(QStringLiteral("Unit1.pas follows")));
    const std::string replaced(rich->Text());
    // Height is added after the properties that remain, in both buttons, although Btn2 had nothing
    // to drop. Each object therefore ends up with two properties.
    QCOMPARE(replaced, std::string("object Form1: TForm1\r\n"
                                   "  object Btn1: TButton\r\n"
                                   "    Left = 8\r\n"
                                   "    Height = 25\r\n"
                                   "  end\r\n"
                                   "  object Btn2: TButton\r\n"
                                   "    Left = 16\r\n"
                                   "    Height = 25\r\n"
                                   "  end\r\n"
                                   "  object Edit1: TEdit\r\n"
                                   "  end\r\n"
                                   "end\r\n"));
    QVERIFY(form->Unit().Text().find("    Btn1, Btn2: TButton;\r\n") != std::string::npos);
    // The inner index is the form at the root and the outer one its first child. The label reads
    // name, class and header line.
    QCOMPARE(model->data(model->index(0, 0, model->index(0, 0))).toString(), QStringLiteral("Btn1 : TButton : 2"));
    // The new class needs a unit that the uses clause lacks, so that one is added. Buttons is
    // merely reported and not removed.
    QCOMPARE(form->WarningLines(), (QStringList{"Unit1.pas, line 3: StdCtrls added: it declares TButton",
                                                "Unit1.pas, line 3: Buttons may no longer be needed: the form holds no "
                                                "TBitBtn any more"}));

    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);  // one step, the unit's with it
    QCOMPARE(std::string(rich->Text()), std::string(buttons));
    QCOMPARE(form->Unit().Text(), std::string(unitText));
    QVERIFY(form->WarningLines().isEmpty());
    QTest::keyClick(tree, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(std::string(rich->Text()), replaced);
    // This save is given no file name by the test: it writes to the files that were opened.
    QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadAll(form_), replaced);
    QVERIFY(ReadAll(unit_).find("Btn1, Btn2: TButton;") != std::string::npos);

    // Cancelled, the dialog changes nothing.
    desktop->dialogAnswer = nullptr;
    emit tree->customContextMenuRequested(tree->visualRect(EntryAtLine(10)).center());
    form->findChild<QAction*>(QStringLiteral("actReplaceClass"))->trigger();
    menu->hide();
    QCOMPARE(std::string(rich->Text()), replaced);
}

// The outline of a replaced text has no entry for an object cleared before;
// undoing that clear brings the entry back.
void UnitWindowTest::anObjectClearedBeforeAReplacementComesBackToTheOutline()
{
    Open(form_);
    tree->setCurrentIndex(EntryAtLine(5));
    QTest::keyClick(tree, Qt::Key_Delete);  // Edit1
    // Accepts the dialog as soon as Replace is enabled. A wait that runs out returns false and so
    // cancels it.
    desktop->dialogAnswer = [](QDialog& dialog) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("edNewClass")), QStringLiteral("TRzPanel"));
        auto* replace = dialog.findChild<QPushButton*>(QStringLiteral("btReplace"));
        return QTest::qWaitFor([&] { return replace->isEnabled(); });
    };
    // Chosen by its class while the current entry is the form's: the menu
    // speaks for the chosen one.
    tree->setCurrentIndex(EntryAtLine(1));
    emit tree->customContextMenuRequested(tree->visualRect(EntryAtLine(2)).center());
    form->findChild<QAction*>(QStringLiteral("actSelectClass"))->trigger();
    emit tree->customContextMenuRequested(tree->visualRect(EntryAtLine(2)).center());
    form->findChild<QAction*>(QStringLiteral("actReplaceClass"))->trigger();
    form->findChild<QMenu*>(QStringLiteral("outlineMenu"))->hide();
    QCOMPARE(model->data(EntryAtLine(1)).toString(), QStringLiteral("Form1 : TForm1 : 1"));
    QCOMPARE(model->data(EntryAtLine(2)).toString(), QStringLiteral("Panel1 : TRzPanel : 2"));
    // This shows that the outline was rebuilt from the replaced text, in which the cleared object
    // no longer occurs.
    QVERIFY(!EntryAtLine(5).isValid());

    // The first undo takes back the replacement, the second the clear before it. Only the second
    // brings Edit1 back into the text.
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(std::string(rich->Text()), std::string(TheForm));
    // The entry may appear a little after the undo, so the check is repeated until it holds or the
    // time runs out. The text itself is compared at once.
    QTRY_VERIFY(EntryAtLine(5).isValid());
    QCOMPARE(model->data(EntryAtLine(5)).toString(), QStringLiteral("Edit1 : TEdit : 5"));
    QCOMPARE(form->Unit().Text(), std::string(TheUnit));
}

// The pair of a mapping file for the chosen class fills the dialog in; drops
// typed before stay (the format has none); a file without the class says so.
void UnitWindowTest::theReplaceDialogTakesNoTextThatWouldAddLines_data()
{
    // A rule's text becomes part of the form, so each field must hold exactly one class, or one
    // property with one value. Anything more could end the object early or start another line in
    // it.
    QTest::addColumn<QString>("newClass");
    QTest::addColumn<QString>("sets");
    QTest::addColumn<bool>("taken");
    // The doubled quote stands for one quote inside the string, so this is a single closed value
    // and is accepted.
    QTest::newRow("one value") << QStringLiteral("TButton") << QStringLiteral("Hint = 'it''s'") << true;
    QTest::newRow("an unclosed string") << QStringLiteral("TButton") << QStringLiteral("Hint = 'unterminated") << false;
    // After the value 7 comes a second word. Written into the form, it would read as the end of
    // the object.
    QTest::newRow("two values") << QStringLiteral("TButton") << QStringLiteral("Tag = 7 end") << false;
    QTest::newRow("a keyword as the property") << QStringLiteral("TButton") << QStringLiteral("end = 1") << false;
    QTest::newRow("code as the class") << QStringLiteral("TButton;end") << QString() << false;
}

void UnitWindowTest::theReplaceDialogTakesNoTextThatWouldAddLines()
{
    QFETCH(QString, newClass);
    QFETCH(QString, sets);
    QFETCH(bool, taken);
    Open(form_);
    bool enabled = false;
    QString problem;
    desktop->dialogAnswer = [&](QDialog& dialog) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("edNewClass")), newClass);
        QTest::keyClicks(dialog.findChild<QPlainTextEdit*>(QStringLiteral("edSets")), sets);
        auto* replace = dialog.findChild<QPushButton*>(QStringLiteral("btReplace"));
        // In the rows that are refused the button never becomes enabled and the whole time is
        // spent. The limit of two seconds keeps those rows short.
        enabled = QTest::qWaitFor([&] { return replace->isEnabled(); }, 2000);
        problem = dialog.findChild<QLabel*>(QStringLiteral("lblRuleProblem"))->text();
        // The dialog is cancelled in the accepted row too: the test is about what the dialog
        // allows, not about the replacement.
        return false;
    };
    emit tree->customContextMenuRequested(tree->visualRect(EntryAtLine(2)).center());
    form->findChild<QAction*>(QStringLiteral("actReplaceClass"))->trigger();
    form->findChild<QMenu*>(QStringLiteral("outlineMenu"))->hide();
    QCOMPARE(enabled, taken);
    // The two signs must agree: a refused rule disables the button and also says why, and an
    // accepted one leaves the problem text empty.
    QCOMPARE(problem.isEmpty(), taken);
}

void UnitWindowTest::aMappingFileFillsTheReplaceDialog()
{
    // Two items speak for TPanel, one of them in lower case, and both must be used: the first
    // gives the rename, the second the constant value. The item for TEdit must leave no trace in
    // the dialog.
    const std::string map = Write("map.xml", "<ReplaceComponents><MapGroup Name=\"Panels\">\n"
                                             "<MapItem SourceClassName=\"TEdit\" DestClassName=\"TMemo\"/>\n"
                                             "<MapItem SourceClassName=\"tpanel\" DestClassName=\"TGroupBox\"\n"
                                             "  SourcePropName=\"Caption\" DestPropName=\"Hint\"/>\n"
                                             "<MapItem SourceClassName=\"TPanel\" DestClassName=\"TGroupBox\"\n"
                                             "  DestPropName=\"Tag\" UseConstValue=\"True\" ConstValue=\"7\"/>\n"
                                             "</MapGroup></ReplaceComponents>\n");
    const std::string other = Write("other.xml", "<ReplaceComponents><MapGroup><MapItem SourceClassName=\"TLabel\" "
                                                 "DestClassName=\"TStaticText\"/></MapGroup></ReplaceComponents>\n");
    Open(form_);
    QString newClass, renames, drops, sets, problem;
    // The answers are taken in this order: the first click on the button loads the file without
    // TPanel, the second the one that maps it.
    desktop->openAnswers = {other, map};
    desktop->dialogAnswer = [&](QDialog& dialog) {
        QTest::keyClicks(dialog.findChild<QPlainTextEdit*>(QStringLiteral("edDrops")), QStringLiteral("Bevel*"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btMapFile")), Qt::LeftButton);
        // Read between the two clicks, so that it is the answer to the first file.
        problem = dialog.findChild<QLabel*>(QStringLiteral("lblRuleProblem"))->text();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btMapFile")), Qt::LeftButton);
        newClass = dialog.findChild<QLineEdit*>(QStringLiteral("edNewClass"))->text();
        renames = dialog.findChild<QPlainTextEdit*>(QStringLiteral("edRenames"))->toPlainText();
        drops = dialog.findChild<QPlainTextEdit*>(QStringLiteral("edDrops"))->toPlainText();
        sets = dialog.findChild<QPlainTextEdit*>(QStringLiteral("edSets"))->toPlainText();
        return false;
    };
    emit tree->customContextMenuRequested(tree->visualRect(EntryAtLine(2)).center());
    form->findChild<QAction*>(QStringLiteral("actReplaceClass"))->trigger();
    form->findChild<QMenu*>(QStringLiteral("outlineMenu"))->hide();

    // The comparison covers the end of the text, so whatever stands before the file's name, such
    // as its folder, does not matter.
    QVERIFY2(problem.endsWith(QStringLiteral("other.xml maps no TPanel to another class.")), qPrintable(problem));
    QCOMPARE(newClass, QStringLiteral("TGroupBox"));
    QCOMPARE(renames, QStringLiteral("Caption = Hint"));
    QCOMPARE(drops, QStringLiteral("Bevel*"));
    QCOMPARE(sets, QStringLiteral("Tag = 7"));
    QCOMPARE(std::string(rich->Text()), std::string(TheForm));  // cancelled
}

// A save of the form and its unit killed once its journal was written: the
// new texts wait beside the files, the previous files have second names.
// Open finishes it, says so, and shows the form as saved.
void UnitWindowTest::openFinishesASaveOfFormAndUnitCutShort()
{
    // The form as the interrupted save meant to leave it, with Panel1 gone. It goes with
    // WithoutPanel, the unit's text of the same save.
    const std::string newForm = "object Form1: TForm1\r\n  object Edit1: TEdit\r\n  end\r\nend\r\n";
    Journal journal;
    // Prepares form and unit in the same way, so the journal holds one record for each and Open
    // has to finish both.
    for (const auto& [target, text] : {std::pair<std::string, std::string>{form_, newForm}, {unit_, WithoutPanel}}) {
        // Splits the path behind its last separator. The folder keeps that separator, so a name
        // can be added to it directly.
        const std::string name = target.substr(target.find_last_of("/\\") + 1);
        const std::string folder = target.substr(0, target.size() - name.size());
        const std::optional<FileStamp> old = StampOf(target);
        // A missing stamp ends the test here, before its device and inode are read below.
        QVERIFY(old);
        Write(("new " + name).c_str(), text);
        // A hard link is a second name for the same file, so the "old" name has the same device
        // and inode as the target. Those are the numbers the record holds.
        std::filesystem::create_hard_link(FsPath(target), FsPath(folder + "old " + name));
        // The size and digest are those of the new text, while device and inode belong to the
        // previous file. Together they tell which of the two a name stands for.
        journal.files.push_back({folder, name, "new " + name, "old " + name, name + ".bak.qel", false, text.size(),
                                 TextDigest(text), old->device, old->inode});
    }
    std::string failed;
    // Written after the new texts and the second names are in place, so the journal never speaks
    // of files that are not there yet.
    QCOMPARE(WriteJournals(journal, failed), 0);

    Open(form_);
    // One message covers both files, since they were parts of one save.
    QCOMPARE(desktop->messages.size(), 1);
    QVERIFY2(desktop->messages[0].contains(QStringLiteral("cut short; it was finished")), qPrintable(desktop->messages[0]));
    QCOMPARE(ReadAll(form_), newForm);
    QCOMPARE(ReadAll(unit_), WithoutPanel);
    // The finished save leaves the same backups as one that was not cut short: the previous form
    // and the previous unit.
    QCOMPARE(ReadAll(form_ + ".bak.qel"), std::string(TheForm));
    QCOMPARE(ReadAll(unit_ + ".bak.qel"), std::string(TheUnit));
    // The outline was built from the finished form, where the root has Edit1 as its one child. The
    // form from before the save had two.
    QCOMPARE(tree->model()->rowCount(tree->model()->index(0, 0)), 1);
}

QTEST_MAIN(UnitWindowTest)
#include "UnitWindowTest.moc"
