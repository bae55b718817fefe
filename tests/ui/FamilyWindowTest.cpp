// The window with a form that others inherit: Clear It on the base reaches
// the descendant, Save writes both with their backups, undo and redo take
// the descendant along, and the outline tells inherited and inline entries
// apart. And Check, which lists the form's findings and goes to their lines.
#include "WindowUnderTest.h"

#include <QDir>
#include <QFont>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <string>

namespace {

// Opens forms of a small family from disk and checks that a clear on the base carries over to its
// descendant, and that a refused clear or save leaves the files as they were. Each test gets fresh
// copies of a base, a descendant and their units. Clears go through the outline by mouse and key,
// and the results are read from the warnings list, the status message, the outline's fonts and the
// files. A separate form with known faults feeds the check of findings.
const char* const Base =
    "object BaseForm: TBaseForm\r\n"   // 1
    "  Caption = 'Base'\r\n"           // 2
    "  object Panel1: TPanel\r\n"      // 3
    "    Left = 8\r\n"                 // 4
    "    Top = 8\r\n"                  // 5
    "    object Button1: TButton\r\n"  // 6
    "      Left = 4\r\n"               // 7
    "    end\r\n"                      // 8
    "  end\r\n"                        // 9
    "  object Edit1: TEdit\r\n"        // 10
    "  end\r\n"                        // 11
    "end\r\n";

// Declares TBaseForm, the class that the descendant's unit names as its ancestor. A second unit
// declaring the same class makes the family ambiguous, which one test relies on.
const char* const BaseUnit =
    "unit Base;\r\n"
    "interface\r\n"
    "type\r\n"
    "  TBaseForm = class(TForm)\r\n"
    "    Panel1: TPanel;\r\n"
    "    Button1: TButton;\r\n"
    "    Edit1: TEdit;\r\n"
    "  end;\r\n"
    "implementation\r\n"
    "end.\r\n";

const char* const Derived =
    "inherited DerivedForm: TDerivedForm\r\n"  // 1
    "  Caption = 'Derived'\r\n"                // 2
    "  inherited Panel1: TPanel\r\n"           // 3
    "    Width = 300\r\n"                      // 4
    "    inherited Button1: TButton\r\n"       // 5
    "      Left = 20\r\n"                      // 6
    "    end\r\n"                              // 7
    "  end\r\n"                                // 8
    "  inherited Edit1: TEdit\r\n"             // 9
    "    Text = 'x'\r\n"                       // 10
    "  end\r\n"                                // 11
    "  object Label1: TLabel\r\n"              // 12
    "  end\r\n"                                // 13
    "  inline Frame1: TMyFrame\r\n"            // 14
    "    inherited Check1: TCheckBox\r\n"      // 15
    "      Checked = True\r\n"                 // 16
    "    end\r\n"                              // 17
    "  end\r\n"                                // 18
    "end\r\n";

const char* const DerivedUnit =
    "unit Derived;\r\n"
    "interface\r\n"
    "type\r\n"
    "  TDerivedForm = class(TBaseForm)\r\n"
    "    Label1: TLabel;\r\n"
    "    Frame1: TMyFrame;\r\n"
    "  end;\r\n"
    "implementation\r\n"
    "end.\r\n";

// Line Number (1-based) of Text, without its line break.
std::string LineOf(const std::string& text, int number)
{
    std::size_t start = 0;
    for (int i = 1; i < number; ++i)
        start = text.find('\n', start) + 1;
    const std::size_t end = text.find("\r\n", start);
    return text.substr(start, end - start);
}

// True for an empty line as well as one of spaces. Cleared lines are blanked and stay in the file,
// so the lines after them keep their numbers.
bool Blank(const std::string& line)
{
    return line.find_first_not_of(' ') == std::string::npos;
}

// A form with a handler its unit lacks, a name twice, a reference to
// nothing; its unit has a field with no object.
const char* const Faulty =
    "object Form1: TForm1\r\n"          // 1
    "  OnCreate = FormCreate\r\n"       // 2
    "  object Button1: TButton\r\n"     // 3
    "    OnClick = Button1Click\r\n"    // 4
    "  end\r\n"                         // 5
    "  object Button1: TButton\r\n"     // 6
    "  end\r\n"                         // 7
    "  object Edit1: TEdit\r\n"         // 8
    "    PopupMenu = pmGone\r\n"        // 9
    "  end\r\n"                         // 10
    "end\r\n";

// Has FormCreate but not Button1Click, so one of the form's two handlers is a finding and the
// other is not.
const char* const FaultyUnit =
    "unit Faulty;\r\n"
    "interface\r\n"
    "type\r\n"
    "  TForm1 = class(TForm)\r\n"
    "    Button1: TButton;\r\n"
    "    Edit1: TEdit;\r\n"
    "    Label9: TLabel;\r\n"                           // 7
    "    procedure FormCreate(Sender: TObject);\r\n"
    "  end;\r\n"
    "implementation\r\n"
    "end.\r\n";

} // namespace

class FamilyWindowTest : public QObject, private WindowUnderTest {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(KeepSettingsApart()); }
    void init()
    {
        QVERIFY(ShowFreshWindow());
        // The tests save over these files, so they are written anew each time. The full paths are
        // kept to read the files back and to compare with the paths in messages.
        base_ = Write("Base.dfm", Base);
        Write("Base.pas", BaseUnit);
        derived_ = Write("Derived.dfm", Derived);
        Write("Derived.pas", DerivedUnit);
    }
    void cleanup() { CloseWindow(); }

    void clearOnTheBaseReachesTheDescendantSaveWritesBothUndoRestoresBoth();
    void twoClearsReachingOneDescendantAreUndoneOneByOne();
    void aClearThatWouldChangeAnUnsavedLineAgainChangesNothing();
    void aDescendantChangedOnDiskStopsTheSaveOfEveryForm();
    void aFamilyThatCanNotBeToldChangesNothing();
    void theOutlineMarksInheritedAndInlineEntries();
    void clearingAnInheritedBlockSaysWhereTheObjectComesFrom();
    void checkListsTheFindingsAndAClickGoesToTheLine();

private:
    // A plain click makes the entry the one selected, so an earlier choice is not cleared along
    // with it. The entry has to be in view, because visualRect gives an empty rectangle for one
    // that is not.
    void ClearAt(std::size_t line)
    {
        const QModelIndex entry = EntryAtLine(line);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(entry).center());
        QTest::keyClick(tree, Qt::Key_Delete);
    }
    QListWidget* Warnings() const { return form->findChild<QListWidget*>(QStringLiteral("lstWarnings")); }
    // Gives the first entry that begins with start, or null when there is none; tests use the null
    // to check that a finding has gone.
    QListWidgetItem* WarningStarting(const QString& start) const
    {
        for (int i = 0; i < Warnings()->count(); ++i) {
            if (Warnings()->item(i)->text().startsWith(start))
                return Warnings()->item(i);
        }
        return nullptr;
    }
    // The item must not be null. It is scrolled into view first, since its rectangle is in
    // viewport coordinates and a click outside the viewport would miss it.
    void ClickWarning(QListWidgetItem* item)
    {
        Warnings()->scrollToItem(item);
        QTest::mouseClick(Warnings()->viewport(), Qt::LeftButton, {}, Warnings()->visualItemRect(item).center());
    }
    QPushButton* SaveButton() const { return form->findChild<QPushButton*>(QStringLiteral("BitBtn2")); }
    QString StatusMessage() const { return form->findChild<QStatusBar*>(QStringLiteral("StatusBar1"))->currentMessage(); }

    std::string base_;
    std::string derived_;
};

void FamilyWindowTest::clearOnTheBaseReachesTheDescendantSaveWritesBothUndoRestoresBoth()
{
    Open(base_);
    ClearAt(3);  // Panel1, which Derived.dfm changes
    QVERIFY(WarningStarting(QStringLiteral("also removed from 1 descendant form: Derived.dfm")));
    QListWidgetItem* note = WarningStarting(QStringLiteral("Derived.dfm, line 3: Panel1 removed here too (inherited from Base.dfm)"));
    QVERIFY(note);
    ClickWarning(note);
    // The window shows the base, so it cannot go to a line of Derived.dfm; the status bar names
    // the full path and the line.
    QCOMPARE(StatusMessage(), QStringLiteral("In another form: ") + QString::fromStdString(derived_) + QStringLiteral(", line 3"));
    QCOMPARE(ReadAll(derived_), std::string(Derived));  // nothing is written before Save

    // Undo takes the descendant's change back too: nothing is left to save.
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!SaveButton()->isEnabled());
    QCOMPARE(Warnings()->count(), 0);
    QTest::keyClick(tree, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(SaveButton()->isEnabled());
    QVERIFY(WarningStarting(QStringLiteral("also removed from 1 descendant form")));

    // The question before closing names the descendant.
    desktop->saveChoices.push_back(SaveChoice::Cancel);
    // Cancel is the queued answer, so closing has to leave the window open with both changes
    // unsaved.
    form->close();
    QVERIFY(form->isVisible());
    QVERIFY2(desktop->questions.last().endsWith(QStringLiteral(" and to the forms it changed with it: Derived.dfm?")),
             qPrintable(desktop->questions.last()));

    QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(desktop->errors.isEmpty(), qPrintable(desktop->errors.join(QLatin1Char('\n'))));
    const std::string savedDerived = ReadAll(derived_);
    QVERIFY(Blank(LineOf(savedDerived, 3)) && Blank(LineOf(savedDerived, 4)));
    QCOMPARE(LineOf(savedDerived, 12), std::string("  object Label1: TLabel"));
    QCOMPARE(ReadAll(derived_ + ".bak.qel"), std::string(Derived));
    QVERIFY(Blank(LineOf(ReadAll(base_), 3)));
    QCOMPARE(ReadAll(base_ + ".bak.qel"), std::string(Base));
    // The base's unit is saved along with its form, and the field of the removed panel goes from
    // it.
    QVERIFY(ReadAll(Path("Base.pas")).find("Panel1: TPanel") == std::string::npos);
    QVERIFY(StatusMessage().contains(QStringLiteral("also saved 1 descendant form")));
    QVERIFY(!SaveButton()->isEnabled());

    // Undone after the save, and saved again: both forms are as they were.
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(SaveButton()->isEnabled());
    QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadAll(derived_), std::string(Derived));
    QCOMPARE(ReadAll(base_), std::string(Base));
    // A save backs up the file it replaces, so the backup now holds the cleared descendant and no
    // longer the original.
    QCOMPARE(ReadAll(derived_ + ".bak.qel"), savedDerived);
}

// The second clear is planned from the descendant on disk and carried over
// onto the one the window holds.
void FamilyWindowTest::twoClearsReachingOneDescendantAreUndoneOneByOne()
{
    Open(base_);
    ClearAt(10);  // Edit1
    ClearAt(3);   // Panel1
    QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier);
    std::string saved = ReadAll(derived_);
    QVERIFY(Blank(LineOf(saved, 3)) && Blank(LineOf(saved, 9)));

    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier);
    saved = ReadAll(derived_);
    // One undo takes back the later clear, Panel1, in the descendant too, and leaves the earlier
    // one, Edit1, in effect.
    QCOMPARE(LineOf(saved, 3), std::string("  inherited Panel1: TPanel"));
    QVERIFY(Blank(LineOf(saved, 9)));
}

void FamilyWindowTest::aClearThatWouldChangeAnUnsavedLineAgainChangesNothing()
{
    Open(base_);
    ClearAt(6);  // Button1: its block in Derived.dfm goes
    // The click toggles the box, so this needs it to start unticked.
    QTest::mouseClick(form->findChild<QWidget*>(QStringLiteral("chkKeepPlace")), Qt::LeftButton);
    // Panel1 with its children kept in place would move Button1's Left in
    // Derived.dfm, a line the window holds blank.
    ClearAt(3);
    QCOMPARE(desktop->errors.size(), 1);
    QVERIFY2(desktop->errors.first().contains(QStringLiteral("Derived.dfm"))
                 && desktop->errors.first().contains(QStringLiteral("save first")),
             qPrintable(desktop->errors.first()));
    QCOMPARE(std::string(form->Lines()[2]), std::string("  object Panel1: TPanel"));
    // The refused clear added no step: the one in effect is the clear of Button1.
    QCOMPARE(form->Document().StepsInEffect(), std::size_t(1));
    // Saved first, the same clear goes through.
    QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier);
    ClearAt(3);
    QCOMPARE(desktop->errors.size(), 1);
    QVERIFY(WarningStarting(QStringLiteral("Derived.dfm, line 3: Panel1 removed here too")));
}

void FamilyWindowTest::aDescendantChangedOnDiskStopsTheSaveOfEveryForm()
{
    Open(base_);
    ClearAt(3);
    // One more line break is enough to count as a change. It is written after the clear, so the
    // descendant differs from what the clear was planned on.
    const std::string changed = std::string(Derived) + "\r\n";
    WriteAll(derived_, changed);  // another program, meanwhile
    QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(desktop->errors.size(), 1);
    QVERIFY2(desktop->errors.first().contains(QString::fromStdString(derived_)), qPrintable(desktop->errors.first()));
    QCOMPARE(ReadAll(derived_), changed);
    QCOMPARE(ReadAll(base_), std::string(Base));
    QCOMPARE(ReadAll(Path("Base.pas")), std::string(BaseUnit));
    // The base had not changed on disk, yet neither it nor its unit is written and no backup is
    // made: the descendant has to be checked before the first write.
    QVERIFY(!FileExists(base_ + ".bak.qel") && !FileExists(derived_ + ".bak.qel"));
    QVERIFY(SaveButton()->isEnabled());
}

// A copied folder: two forms declare the base's class.
void FamilyWindowTest::aFamilyThatCanNotBeToldChangesNothing()
{
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("copy")));
    Write("copy/Base.dfm", Base);
    Write("copy/Base.pas", BaseUnit);
    Open(base_);
    ClearAt(3);
    QCOMPARE(desktop->errors.size(), 1);
    QVERIFY2(desktop->errors.first().contains(QStringLiteral("declare TBaseForm"))
                 && desktop->errors.first().contains(QStringLiteral("nothing was changed")),
             qPrintable(desktop->errors.first()));
    // The clear is refused before it touches the form or its unit, so there is nothing to undo or
    // save.
    QVERIFY(!form->Document().IsModified() && !form->Unit().IsModified());
    QCOMPARE(std::string(form->Lines()[2]), std::string("  object Panel1: TPanel"));
}

void FamilyWindowTest::theOutlineMarksInheritedAndInlineEntries()
{
    Open(derived_);
    struct Case {
        std::size_t line;
        bool italic;
        QString tip;
    };
    const Case cases[] = {
        {1, true, QStringLiteral("inherited from TBaseForm")},
        {3, true, QStringLiteral("inherited from TBaseForm")},
        {12, false, QString()},
        {14, true, QStringLiteral("frame TMyFrame: its objects come from the frame's form")},
        {15, true, QStringLiteral("inherited from TMyFrame (frame)")},
    };
    for (const Case& c : cases) {
        const QModelIndex entry = EntryAtLine(c.line);
        QCOMPARE(model->data(entry, Qt::FontRole).value<QFont>().italic(), c.italic);
        QCOMPARE(model->data(entry, Qt::ToolTipRole).toString(), c.tip);
    }
    // Cleared, an inherited entry stays italic and is struck out.
    ClearAt(9);
    const QFont cleared = model->data(EntryAtLine(9), Qt::FontRole).value<QFont>();
    QVERIFY(cleared.italic() && cleared.strikeOut());
}

void FamilyWindowTest::clearingAnInheritedBlockSaysWhereTheObjectComesFrom()
{
    Open(derived_);
    ClearAt(9);
    QListWidgetItem* said = WarningStarting(
        QStringLiteral("line 9: Edit1 is inherited from TBaseForm (Base.dfm); only this form's changes to it were removed"));
    QVERIFY(said);
    ClickWarning(said);
    QCOMPARE(rich->CurrentLine(), std::size_t(8));
    // A clear on the descendant does not reach up: the base on disk stays as it was.
    QCOMPARE(ReadAll(base_), std::string(Base));
}

void FamilyWindowTest::checkListsTheFindingsAndAClickGoesToTheLine()
{
    const std::string faulty = Write("Faulty.dfm", Faulty);
    Write("Faulty.pas", FaultyUnit);
    Open(faulty);
    QTest::keyClick(tree, Qt::Key_F7);
    QCOMPARE(Warnings()->item(0)->text(), QStringLiteral("Check of Faulty.dfm and Faulty.pas: 3 errors, 1 warning"));
    QCOMPARE(Warnings()->count(), 5);
    QVERIFY(WarningStarting(QStringLiteral("line 4: error: Button1.OnClick is bound to Button1Click")));
    QVERIFY(WarningStarting(QStringLiteral("line 6: error: Button1 : TButton has the name of the object at line 3")));

    ClickWarning(WarningStarting(QStringLiteral("line 9: error: Edit1.PopupMenu refers to pmGone")));
    QCOMPARE(rich->CurrentLine(), std::size_t(8));
    // The unit's finding says where it is: the window shows only the form.
    ClickWarning(WarningStarting(QStringLiteral("Faulty.pas, line 7: warning: field Label9")));
    QCOMPARE(StatusMessage(), QStringLiteral("In the unit: ") + QString::fromStdString(Path("Faulty.pas")) + QStringLiteral(", line 7"));

    // An edit makes the findings stale: they go; the button checks again.
    ClearAt(6);
    QVERIFY(!WarningStarting(QStringLiteral("Check of")));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btCheck")), Qt::LeftButton);
    // Clearing the second Button1 removed the double name, so two of the three errors are left.
    QVERIFY2(Warnings()->item(0)->text().startsWith(QStringLiteral("Check of Faulty.dfm and Faulty.pas: 2 errors")),
             qPrintable(Warnings()->item(0)->text()));

    // A clean form gives one line that says so.
    desktop->saveChoices.push_back(SaveChoice::Discard);
    // The clear above is unsaved, so opening asks first; the queued Discard lets the new form in.
    // Clean.dfm has no unit, and the heading names the form alone.
    Open(Write("Clean.dfm", "object Form2: TForm2\r\n  object Edit1: TEdit\r\n  end\r\nend\r\n"));
    QTest::keyClick(tree, Qt::Key_F7);
    QCOMPARE(Warnings()->count(), 1);
    QCOMPARE(Warnings()->item(0)->text(), QStringLiteral("Check of Clean.dfm: nothing found"));
}

QTEST_MAIN(FamilyWindowTest)
#include "FamilyWindowTest.moc"
