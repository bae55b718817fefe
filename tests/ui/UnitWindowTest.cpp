// The window with a form whose unit stands beside it: "Update the unit",
// the unit's warnings, undo and redo taking the unit's change along, and
// Save writing both files (or asking, as for the form, about a unit another
// program changed).
#include "WindowUnderTest.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

namespace {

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

const std::string WithoutPanel = std::string(TheUnit).erase(std::string(TheUnit).find("    Panel1: TPanel;\r\n"), 21);

} // namespace

class UnitWindowTest : public QObject, private WindowUnderTest {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(KeepSettingsApart()); }
    void init()
    {
        QVERIFY(ShowFreshWindow());
        form_ = Write("Unit1.dfm", TheForm);
        unit_ = Write("Unit1.pas", TheUnit);
    }
    void cleanup() { CloseWindow(); }

    void updateTheUnitIsCheckedAtFirstAndRemembered();
    void clearTakesTheFieldUndoAndRedoTakeItAlong();
    void saveWritesFormAndUnit();
    void aUnitChangedOnDiskIsAskedAbout();
    void uncheckedTheUnitStaysAsItIs();

private:
    void ClearPanel()
    {
        tree->setCurrentIndex(EntryAtLine(2));
        form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    }
    QCheckBox* UpdateUnit() const { return form->findChild<QCheckBox*>(QStringLiteral("chkUpdateUnit")); }

    std::string form_;
    std::string unit_;
};

void UnitWindowTest::updateTheUnitIsCheckedAtFirstAndRemembered()
{
    QVERIFY(UpdateUnit()->isChecked());
    UpdateUnit()->setChecked(false);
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
    desktop->saveAnswers.push_back(form_);
    form->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
    QVERIFY2(desktop->errors.isEmpty(), qPrintable(desktop->errors.join(QLatin1Char('\n'))));
    QCOMPARE(ReadAll(unit_), WithoutPanel);
    QCOMPARE(ReadAll(unit_ + ".bak.qel"), std::string(TheUnit));
    QCOMPARE(ReadAll(form_ + ".bak.qel"), std::string(TheForm));
    QVERIFY(!form->windowTitle().contains(QLatin1Char('*')));
    // Undone after the save: the unit has changes again, asked about on close.
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(form->Unit().IsModified());
    desktop->saveChoices.push_back(SaveChoice::Cancel);
    QVERIFY(!form->close());
    QCOMPARE(desktop->questions.size(), 1);
}

void UnitWindowTest::aUnitChangedOnDiskIsAskedAbout()
{
    Open(form_);
    ClearPanel();
    const std::string changed = std::string(TheUnit) + "// changed by another program\r\n";
    WriteAll(unit_, changed);
    desktop->saveAnswers.push_back(form_);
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
    QCOMPARE(ReadAll(unit_ + ".bak.qel"), changed);
}

void UnitWindowTest::uncheckedTheUnitStaysAsItIs()
{
    UpdateUnit()->setChecked(false);
    Open(form_);
    ClearPanel();
    QCOMPARE(form->Unit().Text(), std::string(TheUnit));
    desktop->saveAnswers.push_back(form_);
    form->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
    QCOMPARE(ReadAll(unit_), std::string(TheUnit));
    QVERIFY(ReadAll(form_) != std::string(TheForm));
}

QTEST_MAIN(UnitWindowTest)
#include "UnitWindowTest.moc"
