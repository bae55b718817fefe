// Drives the real window through its buttons, outline and text view, with a
// fake desktop answering the dialogs.
#include "BinaryFixtures.h"
#include "DisplayText.h"
#include "SafeSave.h"
#include "ScratchFiles.h"
#include "WindowUnderTest.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

// Each test gets a freshly shown window, writes a form file into a scratch folder, opens it,
// chooses and clears objects, and often saves or closes. It then compares what the text view, the
// outline, the form's own list of lines, the files on disk and the desktop fake hold. Answers to
// dialogs and questions go into the fake's queues before the action that asks, because a click
// runs to its end before it returns. Line numbers are 1-based in the tests and 0-based in the view
// and the line list. Tests with a matching _data function run once for each of its rows.
Q_DECLARE_METATYPE(SaveChoice)

namespace {

// The worked example of the outline: nested objects and a collection.
const char* const Example =
    "object Form1: TForm1\r\n"                // 1
    "  Left = 0\r\n"                          // 2
    "  object Panel1: TPanel\r\n"             // 3
    "    Left = 8\r\n"                        // 4
    "    object Button1: TButton\r\n"         // 5
    "      Caption = 'OK'\r\n"                // 6
    "    end\r\n"                             // 7
    "  end\r\n"                               // 8
    "  object ListView1: TListView\r\n"       // 9
    "    Columns = <\r\n"                     // 10
    "      item\r\n"                          // 11
    "        Caption = 'A'\r\n"               // 12
    "      end\r\n"                           // 13
    "      item\r\n"                          // 14
    "        Caption = 'B'\r\n"               // 15
    "      end>\r\n"                          // 16
    "  end\r\n"                               // 17
    "end\r\n";                                // 18

// Whatever follows the last CRLF is dropped, so "a\r\nb" gives one line, "a". A lone \r or \n
// stays inside its line, which lets a comparison show a break that was not turned into CRLF.
std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The search result is assigned in the condition, so the loop ends at the first failed find.
    // Each round resumes two characters on, behind the \r\n.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The example as another program might have changed it: Left = 0 becomes Left = Value.
std::string ExampleWithLeft(const std::string& value)
{
    std::string text = Example;
    text.replace(text.find("Left = 0"), 8, "Left = " + value);
    return text;
}

// Line numbers (1-based) as a compact text, for readable failures.
QString Numbers(const std::vector<std::size_t>& lines)
{
    // For example {3, 4, 8} becomes "3,4,8", and an empty list becomes an empty string. A failed
    // comparison then prints both lists in full.
    QStringList parts;
    for (std::size_t line : lines)
        parts << QString::number(line);
    return parts.join(QLatin1Char(','));
}

} // namespace

// QObject has to be the first base class, as moc requires. Through the second base the tests use
// the window, tree, model, text view, desktop and scratch folder as if they were their own
// members. Qt Test finds the tests by the private slots, so a new test must be declared there, and
// its rows in a slot with the same name plus _data.
class WindowTest : public QObject, private WindowUnderTest {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test; if a check in it fails, no test runs.
    void initTestCase();
    // Called before each test and again before each further data row, so rows share no window, no
    // queued answers and no recorded messages.
    void init();
    void cleanup();

    void openShowsTextAndExpandedOutline();
    void openSplitsLoneLineFeedsLikeTheOutline();
    void failedOpenKeepsTheFormAndWhereItIsSaved_data();
    void failedOpenKeepsTheFormAndWhereItIsSaved();
    void cancellingOpenChangesNothing();
    void secondFileReplacesTheFirst();

    void markingColoursExactlyTheOwnLines_data();
    void markingColoursExactlyTheOwnLines();
    void markingFollowsTheCurrentEntryAndClearItClearsIt_data();
    void markingFollowsTheCurrentEntryAndClearItClearsIt();
    void marksGoOnANewMarkAndOnAPressInTheText();
    void pressInTheTextKeepsTheViewWhereItIs();
    void everyLabelLeadsBackToItsHeader();
    void markingScrollsTheHeaderIntoSight();
    void markingAndClearingKeepTheViewOnTheHeader_data();
    void markingAndClearingKeepTheViewOnTheHeader();

    void clearItBlanksOwnLinesAndKeepsChildren();
    void clearItTwiceChangesNothing();
    void clearItRefusesABlockWithoutEnd();
    void clearItWithoutSelectionChangesNothing();
    void deepFormOpensAndClearsItsInnermostAndOutermost();

    void saveKeepsBackupAndWritesCrLfLines();
    void saveWritesLoneLineFeedFileWithCrLf();
    void saveNamesWhatAnInterruptedSaveLeft();
    void saveOverReadOnlyFileKeepsItAsBackup();
    void saveFailureLeavesTheFileAndShowsTheError_data();
    void saveFailureLeavesTheFileAndShowsTheError();
    void saveIsDisabledUntilAFormIsLoaded();
    void buttonsAreEnabledWhileTheyHaveWorkToDo();
    void saveTakesOddNamesAsGiven_data();
    void saveTakesOddNamesAsGiven();
    void saveAsksBeforeOverwritingAFileChangedOnDisk_data();
    void saveAsksBeforeOverwritingAFileChangedOnDisk();
    void saveAsksAgainWhenTheFileChangesDuringTheQuestion();
    void savedMessageSaysWhereWhenNoFileManagerAnswers();
    void realDesktopHandsTheFolderToXdgOpenWithoutWaiting_data();
    void realDesktopHandsTheFolderToXdgOpenWithoutWaiting();

    void closingWithUnsavedClearsAsks_data();
    void closingWithUnsavedClearsAsks();
    void closingAsksNothingWithoutUnsavedClears_data();
    void closingAsksNothingWithoutUnsavedClears();

    void errorDisplayAddsAFullStop_data();
    void errorDisplayAddsAFullStop();

    void emptyWindowShowsItsCaptionAndTheFirstButtonsWhereTheyWere();
    void buttonRowFitsTheWindowWithoutOverlaps_data();
    void buttonRowFitsTheWindowWithoutOverlaps();

private:
    // The helpers stand outside the slots section, or Qt Test would take those without parameters
    // for tests.
    void Save(const std::string& fileName);
    QStringList OutlineLabels(const QModelIndex& parent = QModelIndex(), int depth = 0) const;
    void ClickEntry(const QModelIndex& index, Qt::MouseButton button = Qt::LeftButton);
    // Goes through a real mouse click, so hit testing, focus and the choice of the entry are
    // tested along with the marking. ClearLine sets the current entry directly instead.
    void MarkLine(std::size_t headerLine) { ClickEntry(EntryAtLine(headerLine)); }
    void ClearLine(std::size_t headerLine);
    // click() does nothing on a disabled button, so calling this with nothing to clear leaves the
    // form as it is.
    void ClickClearIt() { form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click(); }
    QPushButton* SaveButton() const { return form->findChild<QPushButton*>(QStringLiteral("BitBtn2")); }
    std::vector<std::size_t> LinesColoured(const QColor& back) const;
    std::vector<std::size_t> LinesColouredAtAll() const;
    std::vector<std::string> ViewLines() const;
    std::vector<std::string> ListLines() const;
};

// Navy is the background of the chosen object's lines and red that of lines just cleared; the text
// is white on both.
const QColor Navy(0, 0, 128);
const QColor Red(255, 0, 0);
const QColor White(255, 255, 255);

void WindowTest::initTestCase()
{
    QVERIFY(KeepSettingsApart());
}

void WindowTest::init()
{
    QVERIFY(ShowFreshWindow());
}

void WindowTest::cleanup()
{
    CloseWindow();
}

// The answer must be queued before the click, because the dialog is asked while click() runs. With
// the button disabled no dialog appears, and the answer stays in the queue for a later Save to
// use.
void WindowTest::Save(const std::string& fileName)
{
    desktop->saveAnswers.push_back(fileName);
    form->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
}

// Walks the model depth first, parent before children, and indents by two blanks a level. The
// result is flat, so one comparison checks nesting, order and labels together. The default
// arguments start it at the top level.
QStringList WindowTest::OutlineLabels(const QModelIndex& parent, int depth) const
{
    QStringList labels;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        labels << QString(depth * 2, QLatin1Char(' ')) + index.data().toString();
        labels << OutlineLabels(index, depth + 1);
    }
    return labels;
}

// A failed check here marks the test as failed but returns from this helper alone; the calling
// test carries on.
void WindowTest::ClickEntry(const QModelIndex& index, Qt::MouseButton button)
{
    QVERIFY(index.isValid());
    // The entry must be in view first: visualRect gives viewport coordinates, and a click at a
    // place outside the viewport would miss the entry.
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), button, {}, tree->visualRect(index).center());
}

void WindowTest::ClearLine(std::size_t headerLine)
{
    // Making the entry current is enough to mark it, as Clear It works on the current entry.
    // Unlike MarkLine this does not depend on where the entry is drawn.
    tree->setCurrentIndex(EntryAtLine(headerLine));
    ClickClearIt();
}

// Both the background and the white text must match, so a line coloured halfway is missing from
// the result.
std::vector<std::size_t> WindowTest::LinesColoured(const QColor& back) const
{
    std::vector<std::size_t> lines;
    for (std::size_t line = 0; line < rich->LineCount(); ++line) {
        if (rich->LineBackColour(line) == back && rich->LineTextColour(line) == White)
            lines.push_back(line + 1);
    }
    return lines;
}

// A line counts as soon as either colour differs from the default. Compared next to LinesColoured,
// this shows that no other line carries a leftover or wrong colour.
std::vector<std::size_t> WindowTest::LinesColouredAtAll() const
{
    std::vector<std::size_t> lines;
    for (std::size_t line = 0; line < rich->LineCount(); ++line) {
        if (rich->LineBackColour(line) != rich->DefaultBackColour()
            || rich->LineTextColour(line) != rich->DefaultTextColour())
            lines.push_back(line + 1);
    }
    return lines;
}

std::vector<std::string> WindowTest::ViewLines() const
{
    // SplitCrLf drops an unfinished last line, so this relies on the view's text ending in CRLF.
    // openSplitsLoneLineFeedsLikeTheOutline checks that with a file that has no break at its end.
    return SplitCrLf(std::string(rich->Text()));
}

std::vector<std::string> WindowTest::ListLines() const
{
    // The form keeps its lines apart from the view's text. Tests compare this list with ViewLines
    // to show that the two have not drifted apart.
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < form->Lines().size(); ++i)
        lines.emplace_back(form->Lines()[i]);
    return lines;
}

void WindowTest::openShowsTextAndExpandedOutline()
{
    const std::string fileName = Write("example.dfm", Example);
    Open(fileName);

    // The fake records what each dialog was preset with, so this checks the file filter without a
    // real dialog.
    QCOMPARE(desktop->openPresets, std::vector<std::string>{"*.dfm"});
    QCOMPARE(std::string(rich->Text()), std::string(Example));
    QCOMPARE(form->Lines().size(), std::size_t{18});
    QCOMPARE(form->CountedLines(), std::size_t{18});
    // A label holds name, class and the 1-based line of the header. The two items of the
    // collection in ListView1 get no entry of their own.
    QCOMPARE(OutlineLabels(), (QStringList{
        "Form1 : TForm1 : 1",
        "  Panel1 : TPanel : 3",
        "    Button1 : TButton : 5",
        "  ListView1 : TListView : 9"}));
    QVERIFY(tree->isExpanded(EntryAtLine(1)));
    QVERIFY(tree->isExpanded(EntryAtLine(3)));
    QVERIFY(desktop->messages.isEmpty() && desktop->errors.isEmpty());

    // Save is disabled until there is something to save, so one object is cleared first. The
    // dialog must still offer the opened file, though the answer is another name.
    ClearLine(5);
    Save(Path("copy.dfm"));
    QCOMPARE(desktop->savePresets, std::vector<std::string>{fileName});
}

void WindowTest::openSplitsLoneLineFeedsLikeTheOutline()
{
    // Mixed breaks and no break at the end: the view and LineList hold the
    // same lines, and the outline numbers exactly those lines.
    Open(Write("mixed.dfm", "object A: TA\n  object B: TB\r  end\r\nend"));

    const std::vector<std::string> expected{"object A: TA", "  object B: TB", "  end", "end"};
    // The four lines are split by \n, \r and \r\n in turn, and the last has no break at all. The
    // label "B : TB : 2" is right only if the outline counts these breaks the way the view does.
    QCOMPARE(ViewLines(), expected);
    QCOMPARE(ListLines(), expected);
    QCOMPARE(form->CountedLines(), std::size_t{4});
    QCOMPARE(OutlineLabels(), (QStringList{"A : TA : 1", "  B : TB : 2"}));
}

// The column "said" also decides where the text is expected: the message for a missing or blank
// file goes to the messages, all the other texts to the errors.
void WindowTest::failedOpenKeepsTheFormAndWhereItIsSaved_data()
{
    // What stands at the rejected name, and what the window says about it:
    // the long-standing message for a missing or blank file, else an error.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("said");
    const QString noFile = QStringLiteral("File doesn't exist or file empty.");
    // A file holding nothing but blanks, tabs and line breaks is treated as an empty one.
    QTest::newRow("blank") << "file" << QByteArray(" \t\r\n\r\n  \n") << noFile;
    QTest::newRow("empty") << "file" << QByteArray() << noFile;
    QTest::newRow("missing") << "missing" << QByteArray() << noFile;
    QTest::newRow("folder") << "folder" << QByteArray() << "is a folder.";
    QTest::newRow("unreadable") << "unreadable" << QByteArray(Example) << "can not be read: Permission denied.";
    QTest::newRow("damaged binary form resource") << "file" << QByteArray::fromHex("FF0A00") + "TFORM1"
                                                  << "is a damaged binary form file";
    QTest::newRow("damaged binary form stream") << "file" << QByteArray::fromHex("5450463006") + "TForm1"
                                                << "is a damaged binary form file";
    QTest::newRow("UTF-16 little-endian") << "file" << QByteArray::fromHex("FFFE6F0062006A00") << "is UTF-16 text";
    QTest::newRow("UTF-16 big-endian") << "file" << QByteArray::fromHex("FEFF006F0062006A") << "is UTF-16 text";
    QTest::newRow("header split over lines") << "file" << QByteArray("object\r\n  Form1: TForm1\r\nend\r\n")
                                             << ":1: the header of an object does not stand on a line of its own";
}

void WindowTest::failedOpenKeepsTheFormAndWhereItIsSaved()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    // The form shown before has an unsaved, red clear of Button1. The rejected file must leave the
    // text, the outline and the colours alone, and they could not be told from a fresh form
    // without that clear.
    const std::string good = Write("example.dfm", Example);
    Open(good);
    ClearLine(5);
    const std::string shown(rich->Text());
    const QStringList outline = OutlineLabels();

    const std::string rejected = Path("rejected.dfm");
    // Nothing is created for the kind "missing"; the other kinds put a folder or a file at the
    // name.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(QString::fromStdString(rejected)));
    if (kind == QLatin1String("file") || kind == QLatin1String("unreadable"))
        WriteAll(rejected, bytes.toStdString());
    if (kind == QLatin1String("unreadable")) {
        // Permission bits do not stop root from reading, so the row could not produce its error
        // there.
        if (::geteuid() == 0)
            QSKIP("root reads any file");
        QVERIFY(::chmod(rejected.c_str(), 0) == 0);
    }
    desktop->saveChoices.push_back(SaveChoice::Discard);  // the clear above is not saved
    Open(rejected);

    // Exactly one of the two channels may have spoken, so each branch also checks that the other
    // is empty.
    if (said.startsWith(QLatin1String("File doesn't"))) {
        QCOMPARE(desktop->messages, QStringList{said});
        QVERIFY(desktop->errors.isEmpty());
    } else {
        QCOMPARE(desktop->errors.size(), 1);
        // The error must begin with the file's name and contain the reason; text between or after
        // them is not compared.
        QVERIFY2(desktop->errors.front().startsWith(DecodeText(rejected)) && desktop->errors.front().contains(said),
                 qPrintable(desktop->errors.front()));
        QVERIFY(desktop->messages.isEmpty());
    }
    QCOMPARE(std::string(rich->Text()), shown);
    QCOMPARE(ListLines(), ViewLines());
    QCOMPARE(form->CountedLines(), std::size_t{18});
    QCOMPARE(OutlineLabels(), outline);
    QCOMPARE(Numbers(LinesColoured(Red)), QStringLiteral("5,6,7"));

    // Save still offers the form's own file, and writes the form shown there.
    Save(good);
    // The last preset is the good file, not the rejected one: a failed Open must not change where
    // the form is saved.
    QCOMPARE(desktop->savePresets.back(), good);
    QCOMPARE(ReadAll(good), shown);
    // The rejected file must be untouched. The other kinds leave nothing that could be read back:
    // no file, a folder, or a file without read permission.
    if (kind == QLatin1String("file"))
        QCOMPARE(ReadAll(rejected), bytes.toStdString());
    // Only Open asked, about the unsaved clear; Save asked nothing.
    QCOMPARE(desktop->questions, QStringList{DecodeText("Save changes to " + good + "?")});
}

void WindowTest::cancellingOpenChangesNothing()
{
    const std::string good = Write("example.dfm", Example);
    Open(good);
    // An empty optional stands for a dialog closed without a choice.
    desktop->openAnswers.push_back(std::nullopt);
    form->findChild<QPushButton*>(QStringLiteral("btOpen"))->click();

    QCOMPARE(std::string(rich->Text()), std::string(Example));
    QCOMPARE(OutlineLabels().size(), 4);
    QVERIFY(desktop->messages.isEmpty());
    // Clearing and saving once more shows that the form is still tied to its own file after the
    // cancelled dialog.
    ClearLine(5);
    Save(Path("out.dfm"));
    QCOMPARE(desktop->savePresets, std::vector<std::string>{good});
}

void WindowTest::secondFileReplacesTheFirst()
{
    Open(Write("example.dfm", Example));
    MarkLine(3);
    const std::string second = Write("second.dfm", "object Other: TForm\r\nend\r\n");
    Open(second);

    QCOMPARE(OutlineLabels(), QStringList{"Other : TForm : 1"});
    QCOMPARE(ViewLines(), (std::vector<std::string>{"object Other: TForm", "end"}));
    QCOMPARE(ListLines(), ViewLines());
    QCOMPARE(form->CountedLines(), std::size_t{2});
    QVERIFY(LinesColouredAtAll().empty());
    // Clearing the outermost object asks for confirmation, and without a queued yes the clear
    // would not happen and Save would stay disabled.
    desktop->confirmAnswers.push_back(true);  // the form object itself: asked first
    ClearLine(1);
    Save(Path("out.dfm"));
    QCOMPARE(desktop->savePresets, std::vector<std::string>{second});
}

// An object's own lines run from its header to its end, without the lines of the objects nested in
// it. For Form1 that leaves 1, 2 and 18, as Panel1 takes 3 to 8 and ListView1 takes 9 to 17.
void WindowTest::markingColoursExactlyTheOwnLines_data()
{
    QTest::addColumn<int>("header");
    QTest::addColumn<QString>("ownLines");
    QTest::newRow("root keeps out all children") << 1 << "1,2,18";
    QTest::newRow("container without its child") << 3 << "3,4,8";
    QTest::newRow("leaf") << 5 << "5,6,7";
    QTest::newRow("collection items are own lines") << 9 << "9,10,11,12,13,14,15,16,17";
}

void WindowTest::markingColoursExactlyTheOwnLines()
{
    QFETCH(int, header);
    QFETCH(QString, ownLines);
    Open(Write("example.dfm", Example));

    MarkLine(static_cast<std::size_t>(header));
    // The first comparison checks that these lines are navy, the second that no line outside them
    // is coloured at all.
    QCOMPARE(Numbers(LinesColoured(Navy)), ownLines);
    QCOMPARE(Numbers(LinesColouredAtAll()), ownLines);
    // Marking the same entry again gives the same marking.
    MarkLine(static_cast<std::size_t>(header));
    QCOMPARE(Numbers(LinesColouredAtAll()), ownLines);
}

void WindowTest::markingFollowsTheCurrentEntryAndClearItClearsIt_data()
{
    // Starting from the root marked by a click, a choice made another way.
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("header");
    QTest::addColumn<QString>("ownLines");
    QTest::newRow("arrow down") << "down" << 3 << "3,4,8";
    QTest::newRow("arrow down and up") << "down down up" << 3 << "3,4,8";
    QTest::newRow("type-ahead") << "type" << 5 << "5,6,7";
    QTest::newRow("Enter after a press in the text") << "enter" << 1 << "1,2,18";
    QTest::newRow("right click chooses nothing") << "right" << 1 << "1,2,18";
}

void WindowTest::markingFollowsTheCurrentEntryAndClearItClearsIt()
{
    QFETCH(QString, choice);
    QFETCH(int, header);
    QFETCH(QString, ownLines);
    Open(Write("example.dfm", Example));
    MarkLine(1);
    tree->setFocus();

    if (choice == QLatin1String("type")) {
        // Typing in the tree searches the labels by their beginning, and "Bu" fits "Button1 :
        // TButton : 5" alone.
        QTest::keyClicks(tree, QStringLiteral("Bu"));
    } else if (choice == QLatin1String("enter")) {
        // The press takes the colours off but leaves the current entry as it is. Enter then has to
        // bring the marking back although the current entry does not change.
        QTest::mousePress(rich->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseRelease(rich->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(LinesColouredAtAll().empty());
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Return);
    } else if (choice == QLatin1String("right")) {
        // A right click on Button1 must leave Form1 both current and marked.
        ClickEntry(EntryAtLine(5), Qt::RightButton);
    } else {
        // A key name other than "up" is sent as arrow down, so a new row with another key needs
        // its own case here.
        for (const QString& key : choice.split(QLatin1Char(' ')))
            QTest::keyClick(tree, key == QLatin1String("up") ? Qt::Key_Up : Qt::Key_Down);
    }
    QCOMPARE(tree->currentIndex(), EntryAtLine(static_cast<std::size_t>(header)));
    QCOMPARE(Numbers(LinesColoured(Navy)), ownLines);
    QCOMPARE(Numbers(LinesColouredAtAll()), ownLines);

    // Clear It clears the navy object, and only it.
    const std::vector<std::string> before = ViewLines();
    // Form1 is the current entry in the rows with header 1, and clearing it asks first; the other
    // rows must not need an answer.
    if (header == 1)
        desktop->confirmAnswers.push_back(true);  // the form object itself: asked first
    ClickClearIt();
    const std::vector<std::string> after = ViewLines();
    std::vector<std::size_t> changed;
    // Clearing blanks lines without removing them, so line i means the same line before and after.
    // No line of the example is blank to begin with, so each cleared line shows up as a
    // difference.
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i] != before[i])
            changed.push_back(i + 1);
    }
    QCOMPARE(Numbers(changed), ownLines);
    QCOMPARE(Numbers(LinesColoured(Red)), ownLines);
    QVERIFY(desktop->errors.isEmpty());
}

void WindowTest::marksGoOnANewMarkAndOnAPressInTheText()
{
    Open(Write("example.dfm", Example));
    MarkLine(3);
    MarkLine(9);
    QCOMPARE(Numbers(LinesColouredAtAll()), QStringLiteral("9,10,11,12,13,14,15,16,17"));

    ClearLine(5);  // choosing Button1 marks it, and clearing turns its navy red
    QCOMPARE(Numbers(LinesColoured(Red)), QStringLiteral("5,6,7"));
    QCOMPARE(Numbers(LinesColouredAtAll()), QStringLiteral("5,6,7"));
    // The right button takes the marks off too, and it starts no selection.
    QTest::mousePress(rich->viewport(), Qt::RightButton, {}, QPoint(20, 20));
    QVERIFY(LinesColouredAtAll().empty());
    QCOMPARE(rich->SelLength(), std::size_t{0});
}

void WindowTest::pressInTheTextKeepsTheViewWhereItIs()
{
    // 302 lines, far more than fit the view, so a jump to the top would be noticed.
    std::string text = "object Form1: TForm1\r\n";
    for (int i = 0; i < 300; ++i)
        text += "  Tag" + std::to_string(i) + " = " + std::to_string(i) + "\r\n";
    text += "end\r\n";
    Open(Write("long.dfm", text));
    // Marks the whole form, so the press has colours to take off. Removing them must not move the
    // view.
    MarkLine(1);
    rich->ScrollLines(200);
    const std::size_t first = rich->FirstVisibleLine();
    // Makes sure that the scrolling took place; at the top the comparisons below would hold
    // without proving anything.
    QVERIFY(first > 100);

    // A press starts a selection there; the text must not jump to the top.
    const QPoint press(40, rich->fontMetrics().lineSpacing() / 2);
    QTest::mousePress(rich->viewport(), Qt::LeftButton, {}, press);
    QVERIFY(LinesColouredAtAll().empty());
    QCOMPARE(rich->FirstVisibleLine(), first);
    QCOMPARE(rich->SelStart() >= rich->LineStart(first), true);
    // Dragging two lines further down, still inside the view, must extend the selection without
    // scrolling.
    QTest::mouseMove(rich->viewport(), press + QPoint(0, 2 * rich->fontMetrics().lineSpacing()));
    QCOMPARE(rich->FirstVisibleLine(), first);
    QVERIFY(rich->SelLength() > 0);
    QVERIFY(rich->SelStart() >= rich->LineStart(first));
}

void WindowTest::everyLabelLeadsBackToItsHeader()
{
    // Headers whose labels carry extra colons, blanks or no name at all.
    Open(Write("odd.dfm",
        "inherited Form2: TForm2\r\n"          // 1
        "  object Form3 : TForm3\r\n"          // 2
        "  end\r\n"                            // 3
        "  inherited Label1: TLabel [0]\r\n"   // 4
        "  end\r\n"                            // 5
        "  object TLabel\r\n"                  // 6
        "  end\r\n"                            // 7
        "  inline Bar1: TBarFrame\r\n"         // 8
        "    inherited TBarPanel\r\n"          // 9
        "    end\r\n"                          // 10
        "  end\r\n"                            // 11
        "end\r\n"));

    QCOMPARE(OutlineLabels(), (QStringList{
        "Form2 : TForm2 : 1", "  Form3 : TForm3 : 2", "  Label1 : TLabel : 4",
        "   : TLabel : 6", "  Bar1 : TBarFrame : 8", "     : TBarPanel : 9"}));
    // The header is the first of an object's own lines, so the first marked line tells which
    // object a label led to.
    for (std::size_t header : {1, 2, 4, 6, 8, 9}) {
        MarkLine(header);
        const std::vector<std::size_t> marked = LinesColoured(Navy);
        QVERIFY2(!marked.empty() && marked.front() == header, qPrintable(Numbers(marked)));
    }
    QVERIFY(desktop->errors.isEmpty());
}

void WindowTest::markingScrollsTheHeaderIntoSight()
{
    std::string form = "object Form1: TForm1\r\n";
    for (int i = 2; i <= 150; ++i)
        form += "  object Label" + std::to_string(i) + ": TLabel\r\n  end\r\n";
    form += "end\r\n";
    Open(Write("long.dfm", form));
    QVERIFY(rich->VisibleLineCount() > 20);

    MarkLine(200);  // Label101, header index 199, far below: the line above it on top
    QCOMPARE(rich->FirstVisibleLine(), std::size_t{198});

    MarkLine(20);   // header index 19 is among the first lines: back to the top
    QCOMPARE(rich->FirstVisibleLine(), std::size_t{0});
}

void WindowTest::markingAndClearingKeepTheViewOnTheHeader_data()
{
    QTest::addColumn<int>("header");
    QTest::addColumn<int>("topBefore");
    QTest::addColumn<int>("top");
    QTest::newRow("root") << 1 << 0 << 0;
    QTest::newRow("far below") << 297 << 0 << 295;  // Label100: the line above its header on top
    QTest::newRow("in sight, ending below the view") << 300 << 290 << 290;
}

void WindowTest::markingAndClearingKeepTheViewOnTheHeader()
{
    // Every object holds a line far wider than the view; the root and Tall
    // end far below their headers.
    QFETCH(int, header);
    QFETCH(int, topBefore);
    QFETCH(int, top);
    // The 300 characters force a horizontal scroll bar, so a view moved sideways can be told from
    // one at the left edge.
    const std::string wide = "  Caption = '" + std::string(300, 'x') + "'\r\n";
    std::string form = "object Form1: TForm1\r\n" + wide;                  // 1, 2
    for (int i = 2; i <= 100; ++i)                                             // 3 to 299
        form += "  object Label" + std::to_string(i) + ": TLabel\r\n  " + wide + "  end\r\n";
    form += "  object Tall: TPanel\r\n";                                      // 300
    for (int i = 0; i < 100; ++i)
        form += "  " + wide;
    form += "  end\r\nend\r\n";
    Open(Write("wide.dfm", form));
    // Tall has 100 inner lines, so with fewer visible lines its end cannot be in view together
    // with its header.
    QVERIFY(rich->VisibleLineCount() < 100);
    QScrollBar* sideways = rich->horizontalScrollBar();
    QVERIFY(sideways->maximum() > 0);
    rich->ScrollLines(topBefore);

    // Set off the left edge before marking, and again before clearing, so both have to bring the
    // view back to column 0 themselves.
    sideways->setValue(40);
    MarkLine(static_cast<std::size_t>(header));
    QCOMPARE(sideways->value(), 0);
    QCOMPARE(rich->FirstVisibleLine(), std::size_t(top));

    sideways->setValue(40);
    // Left unused in the rows that do not clear the root; the next row starts with a new fake.
    desktop->confirmAnswers.push_back(true);  // asked for the root
    ClickClearIt();
    QVERIFY(!LinesColoured(Red).empty());
    QCOMPARE(sideways->value(), 0);
    QCOMPARE(rich->FirstVisibleLine(), std::size_t(top));
}

void WindowTest::clearItBlanksOwnLinesAndKeepsChildren()
{
    Open(Write("example.dfm", Example));
    const std::vector<std::string> before = ViewLines();
    ClearLine(3);

    const std::vector<std::string> after = ViewLines();
    QCOMPARE(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        const bool own = i == 2 || i == 3 || i == 7;
        // A cleared line is replaced by as many blanks as it had characters, so lines and columns
        // keep their places.
        QCOMPARE(after[i], own ? std::string(before[i].size(), ' ') : before[i]);
    }
    QCOMPARE(ListLines(), after);
    QCOMPARE(Numbers(LinesColoured(Red)), QStringLiteral("3,4,8"));
    QCOMPARE(OutlineLabels().size(), 4);  // the outline is not rebuilt
    QVERIFY(desktop->errors.isEmpty());
}

void WindowTest::clearItTwiceChangesNothing()
{
    Open(Write("example.dfm", Example));
    ClearLine(3);
    const std::string once(rich->Text());
    // Panel1 is still current but already cleared, so Clear It has nothing left to do and the
    // click changes nothing.
    ClearLine(3);
    QCOMPARE(std::string(rich->Text()), once);
    QCOMPARE(ListLines(), ViewLines());

    // Its entry now marks nothing.
    MarkLine(3);
    QVERIFY(LinesColouredAtAll().empty());
    QVERIFY(desktop->errors.isEmpty());
}

// A form nested deeper than the tree view can lay out all expanded opens
// with its first levels expanded and the rest on demand; its innermost and
// outermost objects are chosen, cleared and given back as any other's.
void WindowTest::deepFormOpensAndClearsItsInnermostAndOutermost()
{
    // Each object adds a header and a Left line on the way in and an end on the way out, 90000
    // lines in all. Recursion by nesting level would go 30000 calls deep here.
    constexpr std::size_t Depth = 30000;
    std::string text;
    for (std::size_t i = 0; i < Depth; ++i)
        text += "object Panel" + std::to_string(i) + ": TPanel\r\n  Left = 1\r\n";
    for (std::size_t i = 0; i < Depth; ++i)
        text += "end\r\n";
    Open(Write("deep.dfm", text));
    QVERIFY(desktop->errors.isEmpty());
    // Follows the first child down through the expanded levels. When the loop ends, entry is the
    // first one that is not expanded, and it is used again below. That works as clearing does not
    // rebuild the model, which would make a plain QModelIndex invalid.
    QModelIndex entry = model->index(0, 0);
    for (int level = 1; level <= OutlineView::ExpandedLevels; ++level, entry = model->index(0, 0, entry))
        QVERIFY(tree->isExpanded(entry));
    QVERIFY(!tree->isExpanded(entry));

    // Header, Left and end of each.
    const std::size_t innermost = 2 * Depth - 1;
    ClearLine(innermost);
    QCOMPARE(Numbers(LinesColoured(Red)), QStringLiteral("%1,%2,%3").arg(innermost).arg(innermost + 1).arg(innermost + 2));
    QVERIFY(model->IsCleared(OutlineModel::EntryOf(EntryAtLine(innermost))));
    // The innermost object needed no answer; only the outermost asks.
    desktop->confirmAnswers.push_back(true);
    ClearLine(1);  // marking it took the red off the innermost's lines
    QCOMPARE(Numbers(LinesColoured(Red)), QStringLiteral("1,2,%1").arg(3 * Depth));
    // The red has moved to the outermost object, but the innermost's text must still be blank.
    QVERIFY(Trim(form->Lines()[innermost - 1]).empty());

    // "*" on the outermost expands no deeper than the view expands by itself.
    tree->setCurrentIndex(model->index(0, 0));
    // In a plain QTreeView this key expands everything below the entry, which this form is too
    // deep for.
    QTest::keyClick(tree, Qt::Key_Asterisk);
    QVERIFY(!tree->isExpanded(entry));

    // Two clears need two steps back: the first gives back the outermost object, the second the
    // innermost. The text and the cleared state in the outline must both follow.
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(std::string(rich->Text()), text);
    QVERIFY(LinesColoured(Red).empty());
    QVERIFY(!model->IsCleared(OutlineModel::EntryOf(EntryAtLine(innermost))));
    QVERIFY(desktop->errors.isEmpty());
}

void WindowTest::clearItRefusesABlockWithoutEnd()
{
    // Two headers but one end, which closes Button1 and leaves Form1 open.
    const std::string truncated = "object Form1: TForm1\r\n  Left = 0\r\n  object Button1: TButton\r\n  end\r\n";
    Open(Write("truncated.dfm", truncated));
    // With the question answered yes, the missing end is the one reason left for not clearing.
    desktop->confirmAnswers.push_back(true);
    ClearLine(1);

    // The clear is all or nothing: the text, the line list and the colours stay as they were.
    QCOMPARE(desktop->errors, QStringList{"Clear It: the object has no closing end; nothing was cleared."});
    QCOMPARE(std::string(rich->Text()), truncated);
    QCOMPARE(ListLines(), ViewLines());
    QVERIFY(LinesColoured(Red).empty());
}

void WindowTest::clearItWithoutSelectionChangesNothing()
{
    // No form and then a form without a chosen entry: in both states the click must neither change
    // the text nor raise an error.
    form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();  // before any Open
    Open(Write("example.dfm", Example));
    form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    QCOMPARE(std::string(rich->Text()), std::string(Example));
    QVERIFY(desktop->errors.isEmpty());
}

void WindowTest::saveKeepsBackupAndWritesCrLfLines()
{
    // A caption in code page 936 must come back byte for byte.
    std::string original = Example;
    // These bytes are not valid UTF-8, so passing the text through a UTF-8 decoder and back would
    // alter them. The replacement is two bytes longer than 'OK'.
    original.replace(original.find("'OK'"), 4, "'\xB1\xA3\xB4\xE6'");
    const std::string fileName = Write("example.dfm", original);
    Open(fileName);
    ClearLine(3);
    Save(fileName);

    QCOMPARE(desktop->messages, QStringList{QString::fromUtf8("保存完毕!")});
    QCOMPARE(desktop->shownInFileManager, std::vector<std::string>{fileName});
    // The file on disk is still the one that was opened, so overwriting it needs no question.
    QVERIFY(desktop->questions.isEmpty());
    QCOMPARE(ReadAll(BackupName(fileName)), original);
    const std::string saved = ReadAll(fileName);
    // The saved file is the view's text byte for byte, cleared lines included as blanks.
    QCOMPARE(saved, std::string(rich->Text()));
    const std::vector<std::string> savedLines = SplitCrLf(saved);
    const std::vector<std::string> originalLines = SplitCrLf(original);
    QCOMPARE(savedLines.size(), originalLines.size());
    // The 0-based indexes of lines outside Panel1's block and of Button1's lines inside it; index
    // 5 is the caption with the replaced bytes. Index 2, 3 and 7 were cleared and are left out.
    for (std::size_t i : {0, 1, 4, 5, 6, 8, 16, 17})
        QCOMPARE(savedLines[i], originalLines[i]);

    // A second save keeps only the most recent previous version.
    ClearLine(5);
    Save(fileName);
    // The backup now holds the result of the first save; the file as first opened is gone from it.
    QCOMPARE(ReadAll(BackupName(fileName)), saved);
}

// Each name must reach the file system and the file manager unchanged, with no quoting, trimming
// or expanding on the way.
void WindowTest::saveTakesOddNamesAsGiven_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("spaces") << QByteArray("my form.dfm");
    QTest::newRow("quotes") << QByteArray("it's \"main\".dfm");
    QTest::newRow("leading dash") << QByteArray("-n.dfm");
    QTest::newRow("newline") << QByteArray("two\nlines.dfm");
    QTest::newRow("GBK bytes") << QByteArray("\xB1\xA3\xB4\xE6.dfm");
    QTest::newRow("shell characters") << QByteArray("$(x);`y`|z&.dfm");
}

void WindowTest::saveTakesOddNamesAsGiven()
{
    QFETCH(QByteArray, name);
    // Joined as bytes: the name need not be UTF-8.
    const std::string fileName = QFile::encodeName(dir->path()).toStdString() + '/' + name.toStdString();
    // The folder's own removal goes by decoded names, which miss such bytes.
    const auto removeByBytes = qScopeGuard([&] {
        std::remove(fileName.c_str());
        std::remove(BackupName(fileName).c_str());
    });
    WriteAll(fileName, Example);
    Open(fileName);
    ClearLine(3);
    Save(fileName);

    QVERIFY2(desktop->errors.isEmpty(), qPrintable(desktop->errors.join(QLatin1Char('\n'))));
    QCOMPARE(desktop->savePresets.back(), fileName);
    QCOMPARE(desktop->shownInFileManager, std::vector<std::string>{fileName});
    QCOMPARE(ReadAll(BackupName(fileName)), Example);
    QCOMPARE(ReadAll(fileName), std::string(rich->Text()));
}

// A scratch file of a save killed earlier is named in the saved message,
// with the form's name, and kept.
void WindowTest::saveNamesWhatAnInterruptedSaveLeft()
{
    const std::string fileName = Write("example.dfm", Example);
    // The name is built with the prefix that saving uses for its scratch files, so the leftover is
    // recognised as belonging to example.dfm.
    const std::string leftover = Write((ScratchPrefix("example.dfm") + "abc123").c_str(), "left by a killed save");
    Open(fileName);
    ClearLine(3);
    Save(fileName);

    QCOMPARE(desktop->messages.size(), 1);
    const QStringList lines = desktop->messages[0].split(QLatin1Char('\n'));
    // One line says that the save is done, the second names the leftover; both come in a single
    // message.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QString::fromUtf8("保存完毕!"));
    QVERIFY(lines[1].startsWith(DecodeText(fileName + ": an interrupted save of it left ")));
    QVERIFY(lines[1].contains(DecodeText(leftover)));
    // Saving reports the leftover but neither deletes nor overwrites it.
    QCOMPARE(ReadAll(leftover), std::string("left by a killed save"));
    QVERIFY(desktop->errors.isEmpty());
}

void WindowTest::saveWritesLoneLineFeedFileWithCrLf()
{
    Open(Write("lf.dfm", "object A: TA\n  Left = 1\n  object B: TB\n  end\nend"));
    ClearLine(3);
    const std::string target = Path("lf-saved");  // no extension: used as typed
    Save(target);
    // "  object B: TB" has 14 characters and "  end" has 5, so the cleared lines are 14 and 5
    // blanks. The last line had no break in the source and gets a CRLF.
    QCOMPARE(ReadAll(target), std::string("object A: TA\r\n  Left = 1\r\n              \r\n     \r\nend\r\n"));
    // There was no file at the target before, so there is nothing to back up.
    QVERIFY(!QFile::exists(QString::fromStdString(BackupName(target))));
}

void WindowTest::saveOverReadOnlyFileKeepsItAsBackup()
{
    const std::string fileName = Write("example.dfm", Example);
    // Nobody has write permission on the file itself, yet the save must succeed and keep the old
    // version.
    QVERIFY(::chmod(fileName.c_str(), 0444) == 0);
    Open(fileName);
    ClearLine(5);
    Save(fileName);

    QVERIFY(desktop->errors.isEmpty());
    QCOMPARE(ReadAll(BackupName(fileName)), std::string(Example));
    QCOMPARE(ReadAll(fileName), std::string(rich->Text()));
    struct stat info {};
    QVERIFY(::stat(BackupName(fileName).c_str(), &info) == 0);
    // The backup also keeps the old file's permission bits, not just its contents.
    QCOMPARE(info.st_mode & 0777, mode_t{0444});
}

void WindowTest::saveFailureLeavesTheFileAndShowsTheError_data()
{
    QTest::addColumn<bool>("targetIsFolder");
    QTest::newRow("target is a folder") << true;
    QTest::newRow("backup name taken by a folder") << false;
}

// The two rows block the save at different places: at the target's own name, or at the name its
// backup would need. In both, one error and no success message may appear, and what stood at the
// target must still be there.
void WindowTest::saveFailureLeavesTheFileAndShowsTheError()
{
    QFETCH(bool, targetIsFolder);
    const std::string source = Write("example.dfm", Example);
    const std::string target = targetIsFolder ? Path("folder.dfm") : Write("target.dfm", "previous\r\n");
    // A folder at the name makes it impossible to put a file there.
    QVERIFY(QDir().mkpath(QString::fromStdString(targetIsFolder ? target : BackupName(target))));
    Open(source);
    ClearLine(3);
    Save(target);

    QCOMPARE(desktop->errors.size(), 1);
    QVERIFY(desktop->errors.front().endsWith(QLatin1Char('.')));
    QVERIFY(desktop->messages.isEmpty());
    QVERIFY(desktop->shownInFileManager.empty());
    if (targetIsFolder)
        QVERIFY(QFileInfo(QString::fromStdString(target)).isDir());
    else
        QCOMPARE(ReadAll(target), std::string("previous\r\n"));
}

// The rows change a different property of the file each: its size, its modification time, or which
// file the name refers to.
void WindowTest::saveAsksBeforeOverwritingAFileChangedOnDisk_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("written longer") << "longer";
    QTest::newRow("written, same size, later time") << "later";
    QTest::newRow("replaced by another file of the same size") << "replaced";
}

void WindowTest::saveAsksBeforeOverwritingAFileChangedOnDisk()
{
    QFETCH(QString, change);
    const std::string fileName = Write("example.dfm", Example);
    Open(fileName);
    ClearLine(5);

    // Another program writes the file.
    const std::string theirs = ExampleWithLeft(change == QLatin1String("longer") ? "100" : "7");
    if (change == QLatin1String("replaced")) {
        const std::string other = Write("other.dfm", theirs);
        // Renaming puts another file under the same name instead of writing into the opened one.
        QVERIFY(std::rename(other.c_str(), fileName.c_str()) == 0);
    } else {
        WriteAll(fileName, theirs);
    }
    if (change == QLatin1String("later")) {
        struct stat info {};
        QVERIFY(::stat(fileName.c_str(), &info) == 0);
        // Opening and writing can fall into the same tick of the file system's clock, so the
        // modification time is moved on by two seconds. The access time is passed back unchanged.
        const timespec times[2] = {info.st_atim, {info.st_mtim.tv_sec + 2, info.st_mtim.tv_nsec}};
        QVERIFY(::utimensat(AT_FDCWD, fileName.c_str(), times, 0) == 0);
    }

    const QString question = DecodeText(fileName)
                             + " has changed on disk since it was opened. Overwrite it? [Overwrite/Cancel]";
    Save(fileName);  // answered Cancel
    QCOMPARE(desktop->questions, QStringList{question});
    QCOMPARE(ReadAll(fileName), theirs);
    // A declined overwrite must stop before anything is written, the backup included.
    QVERIFY(!QFileInfo::exists(QString::fromStdString(BackupName(fileName))));
    QVERIFY(desktop->messages.isEmpty() && desktop->errors.isEmpty());

    desktop->confirmAnswers.push_back(true);
    Save(fileName);
    // The same question comes again: declining did not make the changed file the known one.
    QCOMPARE(desktop->questions, QStringList({question, question}));
    QCOMPARE(ReadAll(fileName), std::string(rich->Text()));
    // The backup is the other program's version, the one actually replaced, not the version opened
    // at the start.
    QCOMPARE(ReadAll(BackupName(fileName)), theirs);
    QCOMPARE(desktop->messages, QStringList{QString::fromUtf8("保存完毕!")});

    // What was saved is now the file as the window knows it.
    ClearLine(3);
    Save(fileName);
    // Still the two earlier questions: a successful save updates what the window compares the file
    // with, so its own writing does not count as a change.
    QCOMPARE(desktop->questions.size(), 2);
    QCOMPARE(ReadAll(fileName), std::string(rich->Text()));
}

void WindowTest::saveAsksAgainWhenTheFileChangesDuringTheQuestion()
{
    const std::string fileName = Write("example.dfm", Example);
    Open(fileName);
    ClearLine(5);
    WriteAll(fileName, ExampleWithLeft("100"));
    // While each of the first two questions is open, the other program
    // writes again: Overwrite means the version the question was about.
    desktop->whileAsked = [&] {
        if (desktop->questions.size() <= 2)
            WriteAll(fileName, ExampleWithLeft(desktop->questions.size() == 1 ? "1000" : "10000"));
    };
    desktop->confirmAnswers = {true, true};  // and Cancel the third time
    Save(fileName);

    QCOMPARE(desktop->questions.size(), 3);
    // Neither yes was for this version, so the other program's last text must still be on disk.
    QCOMPARE(ReadAll(fileName), ExampleWithLeft("10000"));
    QVERIFY(desktop->messages.isEmpty() && desktop->errors.isEmpty());
}

void WindowTest::savedMessageSaysWhereWhenNoFileManagerAnswers()
{
    desktop->fileManagerAnswers = false;
    Open(Write("example.dfm", Example));
    ClearLine(5);
    // The working directory belongs to the whole process. It is put back right after the save,
    // before any comparison can end the test.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir->path()));
    Save("relative.dfm");
    QDir::setCurrent(previous);

    QCOMPARE(desktop->shownInFileManager, std::vector<std::string>{"relative.dfm"});
    // The name goes to the file manager as it was typed, but the message has to give the full path
    // to say where the file is.
    QCOMPARE(desktop->messages, QStringList{QString::fromUtf8("保存完毕!\n") + dir->filePath("relative.dfm")});
    QCOMPARE(ReadAll(Path("relative.dfm")), std::string(rich->Text()));
}

// A row holds the first command of the script; an empty one means that no script is created.
// "$0.go" names a pipe beside the script, and reading it blocks until the test writes a line.
void WindowTest::realDesktopHandsTheFolderToXdgOpenWithoutWaiting_data()
{
    // With no file manager on the bus, xdg-open is asked; a stand-in for it
    // records the folder it was given, and may stay until the test lets it
    // go, as xdg-open does while the program it started is open.
    QTest::addColumn<QString>("xdgOpen");
    QTest::addColumn<bool>("handed");
    QTest::newRow("no xdg-open") << QString() << false;
    QTest::newRow("handed over") << "true" << true;
    QTest::newRow("stays open") << "read line < \"$0.go\"" << true;
}

void WindowTest::realDesktopHandsTheFolderToXdgOpenWithoutWaiting()
{
    QFETCH(QString, xdgOpen);
    QFETCH(bool, handed);
    const QString bin = dir->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    const std::string opener = (bin + "/xdg-open").toStdString();
    const QString given = dir->filePath(QStringLiteral("given"));
    if (!xdgOpen.isEmpty()) {
        // Keeps to commands the shell has built in, as PATH will hold nothing but this folder. The
        // argument is recorded after the row's command, so the file appears once the script has
        // been let go.
        WriteAll(opener, "#!/bin/sh\n" + xdgOpen.toStdString() + "\nprintf '%s' \"$1\" > '" + given.toStdString() + "'\n");
        QVERIFY(::chmod(opener.c_str(), 0755) == 0);
        QVERIFY(::mkfifo((opener + ".go").c_str(), 0600) == 0);
    }
    const QByteArray path = qgetenv("PATH");
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // PATH is narrowed to the test's folder, so an xdg-open installed on the machine cannot be
    // started. The bus address leads nowhere, so no running file manager can answer either.
    qputenv("PATH", bin.toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tessel-test-bus");
    QElapsedTimer waited;
    waited.start();
    const bool shown = QtDesktop().ShowInFileManager(Path("saved.dfm"));
    const qint64 waitedMs = waited.elapsed();
    // Put back before the first check, because a failing check returns and would leave the changed
    // environment to the tests that follow.
    qputenv("PATH", path);
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);

    QCOMPARE(shown, handed);
    // The window went on while the stand-in still waits: it had waited
    // seconds for xdg-open to end.
    QVERIFY2(waitedMs < 1500, qPrintable(QString::number(waitedMs)));
    if (xdgOpen.isEmpty())
        return;
    if (xdgOpen.startsWith(QLatin1String("read"))) {
        // The script is still waiting on the pipe, so the call above returned without it having
        // finished.
        QVERIFY(!QFile::exists(given));
        // The temporary stream writes and closes within this statement, which ends the script's
        // read.
        std::ofstream(opener + ".go") << "go\n";
    }
    QTRY_VERIFY(QFile::exists(given));
    // The shell creates the file before printf fills it, so the contents are waited for as well.
    // What was handed over is the folder, not saved.dfm.
    QTRY_COMPARE(ReadAll(given.toStdString()), dir->path().toStdString());
}

void WindowTest::closingWithUnsavedClearsAsks_data()
{
    // A column of this type needs the metatype declaration at the top.
    QTest::addColumn<SaveChoice>("choice");
    // The file on disk meanwhile: as it was, "changed" by another program
    // (and the overwrite declined), or made a "folder" (the save fails).
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    QTest::newRow("cancel") << SaveChoice::Cancel << "" << false << false;
    QTest::newRow("discard") << SaveChoice::Discard << "" << true << false;
    QTest::newRow("save") << SaveChoice::Save << "" << true << true;
    QTest::newRow("save, overwrite declined") << SaveChoice::Save << "changed" << false << false;
    QTest::newRow("save fails") << SaveChoice::Save << "folder" << false << false;
}

// Closing is allowed if the changes are discarded or really saved. Cancel, a declined overwrite
// and a failed save must keep the window open, or the clears would be lost.
void WindowTest::closingWithUnsavedClearsAsks()
{
    QFETCH(SaveChoice, choice);
    QFETCH(QString, onDisk);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    const std::string fileName = Write("example.dfm", Example);
    Open(fileName);
    ClearLine(5);
    desktop->saveChoices.push_back(choice);
    // Tracks what the disk holds before closing, which must still be there unless the row saves.
    std::string found = Example;
    if (onDisk == QLatin1String("changed")) {
        found += "\r\n";
        WriteAll(fileName, found);
        // Declines the overwrite, which has to stop the closing as well.
        desktop->confirmAnswers.push_back(false);
    }
    if (onDisk == QLatin1String("folder")) {
        QVERIFY(QFile::remove(QString::fromStdString(fileName)));
        QVERIFY(QDir().mkpath(QString::fromStdString(fileName)));
        // A yes is ready so that a question about the change on disk cannot end the save before
        // the folder makes it fail.
        desktop->confirmAnswers.push_back(true);
    }

    QCOMPARE(form->close(), closes);
    // The Save answer saves in place: no dialog.
    QCOMPARE(desktop->questions.value(0), "Save changes to " + DecodeText(fileName) + "?");
    QVERIFY(desktop->savePresets.empty());
    QCOMPARE(form->isVisible(), !closes);
    // In the folder row there is no file to read back; the error count below covers that case.
    if (onDisk != QLatin1String("folder")) {
        QCOMPARE(ReadAll(fileName), saved ? std::string(rich->Text()) : found);
        QCOMPARE(QFileInfo::exists(QString::fromStdString(fileName + ".bak.qel")), saved);
    }
    QCOMPARE(desktop->errors.size(), onDisk == QLatin1String("folder") ? 1 : 0);
}

// Marking alone changes no text, and a save under another name counts as saved too.
void WindowTest::closingAsksNothingWithoutUnsavedClears_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("nothing open") << "";
    QTest::newRow("marked only") << "mark";
    QTest::newRow("cleared and saved") << "save";
    QTest::newRow("cleared, saved elsewhere") << "save as";
}

void WindowTest::closingAsksNothingWithoutUnsavedClears()
{
    QFETCH(QString, before);
    const std::string fileName = Write("example.dfm", Example);
    if (!before.isEmpty()) {
        Open(fileName);
        MarkLine(3);
    }
    if (before.startsWith(QLatin1String("save"))) {
        ClearLine(3);
        Save(before == QLatin1String("save") ? fileName : Path("elsewhere.dfm"));
    }
    QVERIFY(form->close());
    QVERIFY(desktop->questions.isEmpty());
}

void WindowTest::saveIsDisabledUntilAFormIsLoaded()
{
    QVERIFY(!SaveButton()->isEnabled());
    // The click on the disabled button does nothing, so the queued name is never asked for; it is
    // taken out again below.
    Save(Path("new.dfm"));
    QVERIFY(desktop->savePresets.empty());
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("new.dfm"))));

    desktop->saveAnswers.clear();
    // An Open that fails with no form loaded must not enable Save.
    Open(Path("missing.dfm"));
    QVERIFY(!SaveButton()->isEnabled());
}

// Clear It works while objects are marked, Save while there is something to
// save; else each is disabled, and so are their keys.
void WindowTest::buttonsAreEnabledWhileTheyHaveWorkToDo()
{
    QPushButton* clearIt = form->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    // Evaluated afresh at each call. Comparing both states together also catches a step that
    // changes the wrong button.
    const auto states = [&] { return std::make_pair(clearIt->isEnabled(), SaveButton()->isEnabled()); };
    using States = std::pair<bool, bool>;  // Clear It, Save
    QCOMPARE(states(), States(false, false));  // before Open

    const std::string fileName = Write("example.dfm", Example);
    Open(fileName);
    QCOMPARE(states(), States(false, false));
    // A name is ready, so a dialog opened by mistake would go on like a normal one and leave its
    // preset behind. The name stays queued, and the later Save uses the same one.
    desktop->saveAnswers.push_back(fileName);
    QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(desktop->savePresets.empty());  // nothing to save: Ctrl+S asks nothing

    MarkLine(3);
    QCOMPARE(states(), States(true, false));
    QTest::mousePress(rich->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(states(), States(true, false));  // the colours go, the choice stays

    ClickClearIt();
    // The cleared object is still the current entry, but it has nothing left to clear.
    QCOMPARE(states(), States(false, true));

    Save(fileName);
    QCOMPARE(ReadAll(fileName), std::string(rich->Text()));
    QCOMPARE(states(), States(false, false));

    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);  // the file holds the clear, the window no longer
    QCOMPARE(std::string(rich->Text()), std::string(Example));
    // Unsaved is measured against what was last saved, not by whether anything was cleared: with
    // the clear undone, the window and the file differ again.
    QCOMPARE(states(), States(false, true));
    QTest::keyClick(tree, Qt::Key_Y, Qt::ControlModifier);  // back to what was saved
    QCOMPARE(states(), States(false, false));
}

// The last character decides. A letter sorts after the full stop and gets one, while ")" and "!"
// sort before it and are left alone, as are a final full stop and an empty text. The quote row
// starts with a quote but ends in a letter.
void WindowTest::errorDisplayAddsAFullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Save failed" << "Save failed.";
    QTest::newRow("parenthesis sorts below") << "List index out of bounds (7)" << "List index out of bounds (7)";
    QTest::newRow("quote") << "'x' is not a valid integer value" << "'x' is not a valid integer value.";
    QTest::newRow("exclamation sorts below") << "Writing file error!" << "Writing file error!";
    QTest::newRow("full stop already") << "nothing was cleared." << "nothing was cleared.";
    QTest::newRow("empty") << "" << "";
}

void WindowTest::errorDisplayAddsAFullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorDisplayText(message.toStdString()), shown);
}

// Supplies main(), which creates the application object and runs the test slots.
QTEST_MAIN(WindowTest)
// The caption, the bottom panel and the three buttons the window had first
// keep their places; everything added later fits around them.
void WindowTest::emptyWindowShowsItsCaptionAndTheFirstButtonsWhereTheyWere()
{
    QCOMPARE(form->windowTitle(), QStringLiteral("Tessel v0.1 — by the Tessel developers"));
    QCOMPARE(form->size(), QSize(870, 640));
    const auto* panel = form->findChild<QFrame*>(QStringLiteral("Panel2"));
    QVERIFY(panel);
    QCOMPARE(panel->height(), 41);
    QCOMPARE(panel->width(), form->width());
    const QWidget* statusBar = form->findChild<QWidget*>(QStringLiteral("StatusBar1"));
    // QRect::bottom() is the last row inside the rectangle, so one more is the first row below it.
    // The panel must end exactly where the status bar or, without one, the window's edge begins.
    QCOMPARE(panel->geometry().bottom() + 1, statusBar ? statusBar->y() : form->height());
    // Places are relative to the panel. Clear It ends at 424 + 97 = 521, which leaves 15 pixels
    // before Save at 536.
    const struct {
        const char* name;
        const char* caption;
        QRect place;
    } firstButtons[] = {
        {"btOpen", "Open", QRect(16, 8, 75, 25)},
        {"BitBtn1", "Clear It", QRect(424, 8, 97, 25)},
        {"BitBtn2", "Save", QRect(536, 8, 75, 25)},
    };
    for (const auto& button : firstButtons) {
        const auto* widget = form->findChild<QPushButton*>(QString::fromLatin1(button.name));
        // The parent is checked first, since geometry() is measured from it and would mean another
        // place in another parent.
        QVERIFY2(widget && widget->parentWidget() == panel, button.name);
        QCOMPARE(widget->text(), QString::fromLatin1(button.caption));
        QCOMPARE(widget->geometry(), button.place);
    }
}

void WindowTest::buttonRowFitsTheWindowWithoutOverlaps_data()
{
    QTest::addColumn<bool>("binaryWithUnit");
    QTest::newRow("empty window") << false;
    // Everything the window can show at once.
    QTest::newRow("binary form with its unit") << true;
}

void WindowTest::buttonRowFitsTheWindowWithoutOverlaps()
{
    QFETCH(bool, binaryWithUnit);
    if (binaryWithUnit) {
        // The unit goes beside the form under the same base name and must exist before the form is
        // opened.
        Write("Unit1.pas", "unit Unit1;\r\ninterface\r\ntype\r\n  TForm1 = class(TForm)\r\n  end;\r\n"
                           "implementation\r\nend.\r\n");
        Open(Write("Unit1.dfm", Resource(Stream(""))));
        QVERIFY(form->Document().IsBinary());
        const auto* saveAsText = form->findChild<QCheckBox*>(QStringLiteral("chkSaveAsText"));
        // Waited for, because the check box may be shown and given its width only when pending
        // layout events have run.
        QTRY_VERIFY(saveAsText->isVisibleTo(form.get()) && saveAsText->width() >= saveAsText->sizeHint().width());
    }
    const auto* panel = form->findChild<QFrame*>(QStringLiteral("Panel2"));
    std::vector<const QWidget*> shown;
    // Direct children only, as the inner widgets of a control would count as overlapping it.
    for (const QWidget* control : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Visibility is asked relative to the window, so a control counts if nothing between it
        // and the window hides it.
        if (control->isVisibleTo(form.get()))
            shown.push_back(control);
    }
    // Both rows expect six. If a control is added or hidden this number has to follow, and it
    // keeps the loops below from passing on an empty list.
    QCOMPARE(shown.size(), std::size_t{6});
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const QRect place = shown[i]->geometry();
        // A check box's text is shown whole; a button's width is its own.
        const bool wholeText = !qobject_cast<const QCheckBox*>(shown[i]) || place.width() >= shown[i]->sizeHint().width();
        QVERIFY2(panel->rect().contains(place) && wholeText, qPrintable(shown[i]->objectName()));
        // Starting at i + 1 compares each pair once and no control with itself.
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            QVERIFY2(!place.intersects(shown[j]->geometry()),
                     qPrintable(shown[i]->objectName() + QStringLiteral(" overlaps ") + shown[j]->objectName()));
    }
}

#include "WindowTest.moc"
