// The window for an hour's work on a form: undo and redo, unsaved changes,
// finding in the outline and the text, many objects at once, the keyboard.
#include "BinaryFixtures.h"
#include "DisplayText.h"
#include "ElidedLabel.h"
#include "WindowUnderTest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <unistd.h>
#include <memory>
#include <sstream>

Q_DECLARE_METATYPE(SaveChoice)

namespace {

// Two panels, one inside the other, each holding a button.
const char* const Panels =
    "object Form1: TForm1\r\n"           // 1
    "  object Outer: TPanel\r\n"         // 2
    "    Left = 100\r\n"                 // 3
    "    object OuterOk: TButton\r\n"    // 4
    "      Left = 8\r\n"                 // 5
    "    end\r\n"                        // 6
    "    object Inner: TPanel\r\n"       // 7
    "      Left = 10\r\n"                // 8
    "      object InnerOk: TButton\r\n"  // 9
    "        Left = 2\r\n"               // 10
    "      end\r\n"                      // 11
    "    end\r\n"                        // 12
    "  end\r\n"                          // 13
    "end\r\n";                           // 14

const QColor Red(255, 0, 0);
const QColor White(255, 255, 255);

} // namespace

// Qt Test runs the private slots as declared, with init and cleanup around each test and each data
// row. QObject has to stay the first base for moc; the window helper is a private base, so form,
// tree, rich, model and desktop read like members.
class DailyWorkTest : public QObject, private WindowUnderTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void undoAndRedoFollowClearsAndSaves();
    void unsavedChangesAreAskedAboutBeforeAnotherFileReplacesThem_data();
    void unsavedChangesAreAskedAboutBeforeAnotherFileReplacesThem();
    void filterNarrowsTheOutlineAndKeepsTheNesting();
    void objectsOfAClassAreClearedAsOneStep();
    void findAndGoToLine();
    void keyboardOpensSavesMarksAndClears();
    void statusBarCountsLinesObjectsAndClears();
    void keepingChildrenInPlaceShowsMovedLinesAndWarnings();
    void binaryFormsAreShownAsTextAndSavedAsTheyCame();
    void aFileTruncatedWhileOpenIsMarkedClearedAndSavedFromMemory();

private:
    void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool IsRed(std::size_t line) const;
    // The status bar's fields shown, in order: file, counts, code page, ...
    QStringList StatusFields() const;
    std::string Text() const { return std::string(rich->Text()); }
};

void DailyWorkTest::initTestCase()
{
    QVERIFY(KeepSettingsApart());
}

void DailyWorkTest::init()
{
    // Tests compare whole question lists and count errors from zero, so the fresh window must come
    // with a fake desktop that has recorded nothing yet.
    QVERIFY(ShowFreshWindow());
}

void DailyWorkTest::cleanup()
{
    CloseWindow();
}

void DailyWorkTest::Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
{
    target->setFocus();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// Collects the texts of the visible fields, so a position depends on what is shown. A text form
// without a unit gives file, counts and code page at 0 to 2; a binary form has its own word at 3.
QStringList DailyWorkTest::StatusFields() const
{
    QStringList fields;
    if (const auto* file = form->findChild<ElidedLabel*>(QStringLiteral("lblFile")); file && file->isVisible())
        fields << file->text();
    for (const char* name : {"lblCounts", "cbCodePage", "lblBinary", "lblUnit"}) {
        const auto* field = form->findChild<QWidget*>(QString::fromLatin1(name));
        // A hidden field leaves no empty place in the list, and a name the window lacks is skipped
        // the same way.
        if (!field || !field->isVisible())
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(field))
            fields << label->text();
        else if (const auto* box = qobject_cast<const QComboBox*>(field))
            fields << box->currentText();
    }
    return fields;
}

// Both colours must match for a line to count as cleared. The line is 1-based and must be at least
// 1, as the view is asked about the index one below it.
bool DailyWorkTest::IsRed(std::size_t line) const
{
    return rich->LineBackColour(line - 1) == Red && rich->LineTextColour(line - 1) == White;
}

void DailyWorkTest::undoAndRedoFollowClearsAndSaves()
{
    const std::string name = Write("panels.dfm", Panels);
    Open(name);
    QCOMPARE(form->windowTitle(), QStringLiteral("panels.dfm — Tessel"));
    tree->setCurrentIndex(EntryAtLine(9));
    // BitBtn1 clears the chosen entry. Each click makes one undo step, here InnerOk first and then
    // Inner around it.
    form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    tree->setCurrentIndex(EntryAtLine(7));
    form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    const std::string bothCleared = Text();
    QCOMPARE(form->windowTitle(), QStringLiteral("panels.dfm* — Tessel"));

    Key(tree, Qt::Key_Z, Qt::ControlModifier);  // the inner panel comes back, and is no longer red
    QVERIFY(!IsRed(7) && !IsRed(12));
    QVERIFY(model->IsCleared(Outline::Entry(4)) && !model->IsCleared(Outline::Entry(3)));
    Key(tree, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Text(), std::string(Panels));
    QCOMPARE(form->windowTitle(), QStringLiteral("panels.dfm — Tessel"));
    // Ctrl+Shift+Z and Ctrl+Y both redo one step, so together they bring back the two clears.
    Key(tree, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    Key(tree, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(Text(), bothCleared);
    QVERIFY(IsRed(7) && IsRed(9));

    // After a save, undo goes on, and the next save writes what is shown.
    Key(tree, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadAll(name), bothCleared);
    QCOMPARE(form->windowTitle(), QStringLiteral("panels.dfm — Tessel"));
    Key(tree, Qt::Key_Z, Qt::ControlModifier);
    Key(tree, Qt::Key_Z, Qt::ControlModifier);
    // The star compares with the last save, not with the file as opened: the text is the original
    // again, yet it differs from what the save wrote.
    QCOMPARE(form->windowTitle(), QStringLiteral("panels.dfm* — Tessel"));
    Key(tree, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadAll(name), std::string(Panels));
}

// A row gives the way the second file arrives, the scripted answer, whether that file takes over
// the window, and whether the first one is written. Cancel alone keeps the old form. Qt Test pairs
// this with its test by the _data suffix.
void DailyWorkTest::unsavedChangesAreAskedAboutBeforeAnotherFileReplacesThem_data()
{
    QTest::addColumn<bool>("byDrop");
    QTest::addColumn<SaveChoice>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Open, Save") << false << SaveChoice::Save << true << true;
    QTest::newRow("Open, Discard") << false << SaveChoice::Discard << true << false;
    QTest::newRow("Open, Cancel") << false << SaveChoice::Cancel << false << false;
    QTest::newRow("drop, Discard") << true << SaveChoice::Discard << true << false;
    QTest::newRow("drop, Cancel") << true << SaveChoice::Cancel << false << false;
}

void DailyWorkTest::unsavedChangesAreAskedAboutBeforeAnotherFileReplacesThem()
{
    QFETCH(bool, byDrop);
    QFETCH(SaveChoice, answer);
    QFETCH(bool, replaced);
    QFETCH(bool, saved);
    const std::string first = Write("first.dfm", Panels);
    const std::string second = Write("second.dfm", "object Other: TForm\r\nend\r\n");
    Open(first);
    tree->setCurrentIndex(EntryAtLine(4));
    form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    const std::string cleared = Text();

    desktop->saveChoices.push_back(answer);
    desktop->saveAnswers.push_back(first);
    if (byDrop) {
        // The event keeps a pointer to this data, so the data has to live until the event has been
        // handled.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(second))});
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Straight to the window: without a drag in progress, the
        // application would not deliver a drop.
        static_cast<QObject*>(form.get())->event(&drop);
    } else {
        Open(second);
    }
    QCOMPARE(desktop->questions, QStringList{DecodeText("Save changes to " + first + "?")});
    QCOMPARE(form->Document().FileName(), replaced ? second : first);
    // Cancel must leave the form with its clear still in it, not read it again from the file.
    QCOMPARE(Text(), replaced ? std::string("object Other: TForm\r\nend\r\n") : cleared);
    QCOMPARE(ReadAll(first), saved ? cleared : std::string(Panels));
}

void DailyWorkTest::filterNarrowsTheOutlineAndKeepsTheNesting()
{
    Open(Write("panels.dfm", Panels));
    auto* filter = form->findChild<QLineEdit*>(QStringLiteral("edFilter"));
    QVERIFY(filter);
    Key(tree, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(filter->hasFocus());
    QTest::keyClicks(filter, QStringLiteral("innerok"));
    // Tells about the row itself, not its parents: a row under a hidden parent can still answer
    // false. That is why the entries around InnerOk are checked one by one below.
    const auto hidden = [this](std::size_t line) {
        const QModelIndex index = EntryAtLine(line);
        return tree->isRowHidden(index.row(), index.parent());
    };
    // InnerOk, and the panels and form it stands in, stay; the others go
    // (once the typing gave the window a moment).
    QTRY_VERIFY(hidden(4));
    QVERIFY(!hidden(1) && !hidden(2) && !hidden(7) && !hidden(9));
    filter->clear();
    QTest::keyClicks(filter, QStringLiteral("TBUTTON"));  // classes match too
    // Both buttons match by class, whatever the case of the letters. Inner does not match; it
    // stays for the InnerOk inside it.
    QTRY_VERIFY(!hidden(4) && !hidden(9) && !hidden(7));
    QTest::keyClick(filter, Qt::Key_Escape);
    QCOMPARE(filter->text(), QString());
    QTRY_VERIFY(!hidden(4) && !hidden(9) && !hidden(1));
}

void DailyWorkTest::objectsOfAClassAreClearedAsOneStep()
{
    Open(Write("panels.dfm", Panels));
    // The menu of an entry offers its class; both panels are chosen.
    const QPoint onInner = tree->visualRect(EntryAtLine(7)).center();
    // The signal stands for a right click on that spot. The test goes on while the menu is open,
    // so it triggers the action itself and hides the menu afterwards.
    emit tree->customContextMenuRequested(onInner);
    auto* selectClass = form->findChild<QAction*>(QStringLiteral("actSelectClass"));
    QCOMPARE(selectClass->text(), QStringLiteral("Select all of class TPanel"));
    selectClass->trigger();
    form->findChild<QMenu*>(QStringLiteral("outlineMenu"))->hide();
    QCOMPARE(tree->selectionModel()->selectedRows().size(), 2);
    QVERIFY(rich->LineBackColour(1) == QColor(0, 0, 128) && rich->LineBackColour(6) == QColor(0, 0, 128));

    form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    // A clear takes an object's own lines and leaves its children: Outer gives 2, 3 and 13, Inner
    // gives 7, 8 and 12, and the buttons at 4 and 9 stay.
    for (std::size_t line : {2, 3, 7, 8, 12, 13})
        QVERIFY2(IsRed(line), qPrintable(QString::number(line)));
    QVERIFY(!IsRed(4) && !IsRed(9));
    QVERIFY(model->IsCleared(Outline::Entry(1)) && model->IsCleared(Outline::Entry(3)));
    QVERIFY(model->data(EntryAtLine(2), Qt::FontRole).value<QFont>().strikeOut());
    QCOMPARE(model->data(EntryAtLine(2)).toString(), QStringLiteral("Outer : TPanel : 2"));

    Key(tree, Qt::Key_Z, Qt::ControlModifier);  // one step
    QCOMPARE(Text(), std::string(Panels));
    QVERIFY(!model->IsCleared(Outline::Entry(1)) && !model->IsCleared(Outline::Entry(3)));

    // The children of an entry.
    emit tree->customContextMenuRequested(tree->visualRect(EntryAtLine(2)).center());
    form->findChild<QAction*>(QStringLiteral("actSelectChildren"))->trigger();
    form->findChild<QMenu*>(QStringLiteral("outlineMenu"))->hide();
    // Direct children are OuterOk and Inner, which makes 2; with InnerOk, one level deeper, or
    // Outer itself it would be 3.
    QCOMPARE(tree->selectionModel()->selectedRows().size(), 2);
}

void DailyWorkTest::findAndGoToLine()
{
    Open(Write("panels.dfm", Panels));
    desktop->textAnswers.push_back(QStringLiteral("left ="));
    Key(rich, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(rich->SelStart(), rich->LineStart(2) + 4);
    QCOMPARE(rich->SelLength(), std::size_t{6});
    Key(rich, Qt::Key_F3);
    QCOMPARE(rich->SelStart(), rich->LineStart(4) + 6);
    for (int i = 0; i < 3; ++i)
        Key(rich, Qt::Key_F3);  // past the last one, from the top again
    QCOMPARE(rich->SelStart(), rich->LineStart(2) + 4);
    desktop->textAnswers.push_back(QStringLiteral("nowhere"));
    Key(rich, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(desktop->messages.back(), QStringLiteral("Cannot find \"nowhere\"."));

    desktop->textAnswers.push_back(QStringLiteral("12"));
    Key(rich, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(rich->SelStart(), rich->LineStart(11));
    // The form has 14 lines, and the break after the last one does not make a 15th to go to.
    desktop->textAnswers.push_back(QStringLiteral("15"));
    Key(rich, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(desktop->errors.back(), QStringLiteral("'15' is not a line of this form."));
}

void DailyWorkTest::keyboardOpensSavesMarksAndClears()
{
    const std::string name = Write("panels.dfm", Panels);
    desktop->openAnswers.push_back(name);
    Key(tree, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(form->Document().FileName(), name);
    tree->setFocus();
    tree->setCurrentIndex(EntryAtLine(2));
    rich->setFocus();
    QTest::mouseClick(rich->viewport(), Qt::LeftButton);  // the colours go
    QVERIFY(rich->LineBackColour(1) != QColor(0, 0, 128));
    // The entry is still the current one, so Space has to mark its lines again without a new
    // choice in the outline.
    Key(tree, Qt::Key_Space);  // and come back
    QCOMPARE(rich->LineBackColour(1), QColor(0, 0, 128));
    Key(tree, Qt::Key_Delete);
    QVERIFY(IsRed(2) && IsRed(13));
    Key(rich, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadAll(name), Text());
}

void DailyWorkTest::statusBarCountsLinesObjectsAndClears()
{
    const std::string name = Write("panels.dfm", Panels);
    Open(name);
    // The form itself counts as an object, so Form1, two panels and two buttons make 5. The binary
    // and unit fields are hidden here and leave the list at three.
    QCOMPARE(StatusFields(), QStringList({DecodeText(name), QStringLiteral("14 lines, 5 objects, 0 cleared"), QStringLiteral("UTF-8")}));
    tree->setCurrentIndex(EntryAtLine(4));
    form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    QCOMPARE(StatusFields().value(1), QStringLiteral("14 lines, 5 objects, 1 cleared"));
}

void DailyWorkTest::keepingChildrenInPlaceShowsMovedLinesAndWarnings()
{
    std::string text = Panels;
    text.insert(text.rfind("end\r\n"), "  object L: TLabel\r\n    FocusControl = Inner\r\n  end\r\n");
    Open(Write("panels.dfm", text));
    auto* keepPlace = form->findChild<QCheckBox*>(QStringLiteral("chkKeepPlace"));
    auto* warnings = form->findChild<QListWidget*>(QStringLiteral("lstWarnings"));
    QVERIFY(keepPlace && warnings && !warnings->isVisible());
    keepPlace->setChecked(true);
    tree->setCurrentIndex(EntryAtLine(7));
    form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();

    // Inner stood at Left = 10 and InnerOk at 2 within it. With Inner gone, the button keeps its
    // place at 10 + 2 = 12.
    QCOMPARE(rich->Line(9), std::string_view("        Left = 12"));
    QCOMPARE(rich->LineBackColour(9), QColor(255, 255, 224));  // changed, not cleared: light yellow
    QVERIFY(IsRed(7) && IsRed(8) && IsRed(12));
    QVERIFY(warnings->isVisible());
    QCOMPARE(warnings->count(), 1);
    QCOMPARE(warnings->item(0)->text(), QStringLiteral("line 15: L.FocusControl refers to Inner, which was removed"));
    // A click on a warning selects its line.
    QTest::mouseClick(warnings->viewport(), Qt::LeftButton, {}, warnings->visualItemRect(warnings->item(0)).center());
    QCOMPARE(rich->SelStart(), rich->LineStart(14));
    QCOMPARE(rich->SelLength(), rich->Line(14).size());

    // The choice is remembered for the next run.
    form.reset();
    // A second window on the same settings stands for the next run, so the first one has to be
    // gone before it is made.
    form = std::make_unique<TForm1>(desktop);
    QVERIFY(form->findChild<QCheckBox*>(QStringLiteral("chkKeepPlace"))->isChecked());
}

void DailyWorkTest::binaryFormsAreShownAsTextAndSavedAsTheyCame()
{
    using namespace std::string_literals;
    // Built from parts, so that the file expected after the clear can be built the same way
    // without the button. The values ending in 7 and 8 are shown below as Left = 7 and Left = 8.
    const std::string bytes = Resource(Stream(Prop("Left", "\x02\x07"s), Obj("TButton", "Button1", Prop("Left", "\x02\x08"s))));
    const std::string name = Write("binary.dfm", bytes);
    Open(name);
    QVERIFY(desktop->errors.isEmpty());
    QCOMPARE(Text(), std::string("object Form1: TForm1\r\n  Left = 7\r\n  object Button1: TButton\r\n    Left = 8\r\n  end\r\nend\r\n"));
    QCOMPARE(StatusFields().value(3), QStringLiteral("binary form"));
    auto* saveAsText = form->findChild<QCheckBox*>(QStringLiteral("chkSaveAsText"));
    QVERIFY(saveAsText->isVisible() && !saveAsText->isChecked());
    auto* save = form->findChild<QPushButton*>(QStringLiteral("BitBtn2"));
    // Showing a binary form as text is no edit, so there is nothing to save yet.
    QVERIFY(!save->isEnabled());

    tree->setCurrentIndex(EntryAtLine(3));
    form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    Key(tree, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadAll(name), Resource(Stream(Prop("Left", "\x02\x07"s))));  // binary, the button gone
    QVERIFY(!save->isEnabled());

    saveAsText->setChecked(true);  // a change of format is something to save
    QVERIFY(save->isEnabled());
    Key(tree, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadAll(name), Text());
    QVERIFY(!save->isEnabled());
    QVERIFY(!saveAsText->isVisible());  // a text form from now on

    // A text form offers no such choice.
    Open(Write("text.dfm", Panels));
    QVERIFY(!saveAsText->isVisible());
    QCOMPARE(StatusFields().size(), 3);  // no word of binary
}

// The form is held in memory once read: another program cutting the file
// short changes nothing the window shows, and Save asks before writing.
void DailyWorkTest::aFileTruncatedWhileOpenIsMarkedClearedAndSavedFromMemory()
{
    const std::string name = Write("panels.dfm", Panels);
    Open(name);
    QVERIFY(::truncate(name.c_str(), 10) == 0);
    tree->setCurrentIndex(EntryAtLine(7));
    QCOMPARE(rich->LineBackColour(6), QColor(0, 0, 128));
    form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    QVERIFY(IsRed(7) && IsRed(12));
    // Confirm answers Cancel once its queue is empty; without this the save would stop at the
    // question.
    desktop->confirmAnswers.push_back(true);
    Key(tree, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(desktop->questions.size(), 1);
    QVERIFY(desktop->questions.front().contains(QStringLiteral("has changed on disk since it was opened")));
    QCOMPARE(ReadAll(name), Text());
    // The backup holds the file as it stood on disk at the save, the ten bytes "object For", not
    // the form as it was opened.
    QCOMPARE(ReadAll(name + ".bak.qel"), std::string(Panels).substr(0, 10));
}

// Supplies main, so this file is a program of its own. The generated moc code follows because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(DailyWorkTest)
#include "DailyWorkTest.moc"
