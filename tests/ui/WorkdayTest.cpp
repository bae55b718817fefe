// The window as a day's work meets it: saving where the form came from, the
// code page the text is read in, panes that keep their size, moving in the
// text and choosing from it, warnings that follow undo, and the keys that
// close the window or ask before the form object itself goes.
#include "Corpus.h"
#include "DisplayText.h"
#include "ElidedLabel.h"
#include "StrTools.h"
#include "WindowUnderTest.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QTimer>
#include <QToolButton>
#include <QSplitter>
#include <QStatusBar>
#include <QtTest>

#include <string>

namespace {

// A panel with a label that refers to it.
const char* const Panels =
    "object Form1: TForm1\r\n"          // 1
    "  Caption = 'Panels'\r\n"          // 2
    "  object Outer: TPanel\r\n"        // 3
    "    Left = 100\r\n"                // 4
    "    object OuterOk: TButton\r\n"   // 5
    "      Left = 8\r\n"                // 6
    "    end\r\n"                       // 7
    "  end\r\n"                         // 8
    "  object L: TLabel\r\n"            // 9
    "    FocusControl = Outer\r\n"      // 10
    "  end\r\n"                         // 11
    "end\r\n";                          // 12

// The background that marked lines take. The tests compare it with LineBackColour to tell which
// object's lines are marked.
const QColor Navy(0, 0, 128);

// A form whose caption is Text in the bytes of a code page, with a font
// that says which when Charset is given.
std::string CaptionForm(const std::string& captionBytes, const std::string& charset)
{
    std::string form = "object Form1: TForm1\r\n";
    if (!charset.empty())
        form += "  Font.Charset = " + charset + "\r\n";
    return form + "  Caption = '" + captionBytes + "'\r\nend\r\n";
}

} // namespace

class WorkdayTest : public QObject, private WindowUnderTest {
    Q_OBJECT

private slots:
    // A failure here stops the whole run. It has to, because ShowFreshWindow clears the Tessel
    // settings before each test, and those must be the test program's own by then.
    void initTestCase() { QVERIFY(KeepSettingsApart()); }
    void init() { QVERIFY(ShowFreshWindow()); }
    // The window goes before the folder that holds the files it has open.
    void cleanup() { CloseWindow(); }

    void ctrlSSavesAFormOpenedByARelativePathInPlace();
    void saveButtonAndSaveAsAskWithTheFullName();
    void theTextIsReadInTheCodePageTheFormStates_data();
    void theTextIsReadInTheCodePageTheFormStates();
    void aCodePageChosenInTheStatusBarReadsTheFormAndIsRemembered();
    void findMatchesTheTextAsShown();
    void aRealCyrillicFormShowsItsHints();
    void splittersMoveAndAreRemembered();
    void homeEndAndTheCurrentLine();
    void aDoubleClickInTheTextChoosesTheObjectOfThatLine();
    void warningsFollowUndoAndRedoAndCanBeCopied();
    void afterOpenTheOutlineHasTheFocusAndClearingTheRootAsks();
    void ctrlQAndCtrlWCloseTheWindowAskingFirst();
    void aFileThatHoldsNoFormIsNamed();
    void selectChildrenScrollsToTheFirstChild();
    void aLongClearShowsItsProgressAndCancelLeavesTheForm();
    void lineBreaksKeptAndNumberedBackupsAreChosenAndRemembered();
    void theFilterHidesWholeBranchesAndGivesThemBack();

private:
    QString StatusFile() const { return form->findChild<ElidedLabel*>(QStringLiteral("lblFile"))->text(); }
    // Decodes the raw bytes of a line, counted from 0, in the encoding the view holds at that
    // moment, so the same line can read differently after the code page changes.
    QString ShownLine(std::size_t line) const { return DecodeLine(rich->Line(line), rich->Encoding()).text; }
    QComboBox* CodePage() const { return form->findChild<QComboBox*>(QStringLiteral("cbCodePage")); }
    void ChooseCodePage(int codePage);
};

// Opens by a relative name, then leaves the folder that name was relative to, so the save succeeds
// only if the window still knows the full path.
void WorkdayTest::ctrlSSavesAFormOpenedByARelativePathInPlace()
{
    const QString before = QDir::currentPath();
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("forms")));
    const std::string name = Write("forms/s1.dfm", Panels);
    QVERIFY(QDir::setCurrent(dir->path()));
    form->OpenFile("forms/s1.dfm");  // as `tessel forms/s1.dfm` opens it
    // The current folder belongs to the whole process, so it is put back for the other tests. From
    // here on "forms/s1.dfm" no longer leads to the test's file.
    QVERIFY(QDir::setCurrent(before));
    tree->setCurrentIndex(EntryAtLine(5));
    QTest::keyClick(tree, Qt::Key_Delete);
    // A copy taken after the clear and before the save: the file must end up with exactly these
    // bytes, and the backup with those from before the clear.
    const std::string cleared(rich->Text());

    QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(desktop->savePresets.empty() && desktop->messages.isEmpty());  // no dialog, no box
    QCOMPARE(ReadAll(name), cleared);
    QCOMPARE(ReadAll(name + ".bak.qel"), std::string(Panels));
    // A save that kept just the bare file name would have landed in the start folder.
    QVERIFY(!QFileInfo::exists(QDir(before).filePath(QStringLiteral("s1.dfm"))));
    QCOMPARE(form->findChild<QStatusBar*>(QStringLiteral("StatusBar1"))->currentMessage(),
             QStringLiteral("Saved s1.dfm; the previous version is s1.dfm.bak.qel"));
    QCOMPARE(form->windowTitle(), QStringLiteral("s1.dfm — Tessel"));
}

// Save As first, then the save button: both must offer a full path, and the second must offer the
// one the first saved to.
void WorkdayTest::saveButtonAndSaveAsAskWithTheFullName()
{
    const std::string name = Write("panels.dfm", Panels);
    Open(name);
    tree->setCurrentIndex(EntryAtLine(5));
    QTest::keyClick(tree, Qt::Key_Delete);
    const std::string elsewhere = Path("elsewhere.dfm");
    // The answer is queued before the key press, since the dialog is asked for while the key is
    // being handled.
    desktop->saveAnswers.push_back(elsewhere);
    QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(desktop->savePresets, std::vector<std::string>{name});
    QCOMPARE(ReadAll(elsewhere), std::string(rich->Text()));
    QCOMPARE(desktop->messages.size(), 1);  // the saved message, as the button gives it
    // Saving elsewhere leaves the file that was opened as it was.
    QCOMPARE(ReadAll(name), std::string(Panels));

    // A second change, to have something to save again. Entries are still found by their first
    // line numbers after a clear, so 9 is still L.
    tree->setCurrentIndex(EntryAtLine(9));
    QTest::keyClick(tree, Qt::Key_Delete);
    // No name stands for a dialog that was dismissed; what counts here is the name it was offered.
    desktop->saveAnswers.push_back(std::nullopt);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    QCOMPARE(desktop->savePresets.back(), elsewhere);  // the form's file since it was saved there
}

void WorkdayTest::theTextIsReadInTheCodePageTheFormStates_data()
{
    // QtTest pairs this function with the test by the _data ending. Each row must stream its
    // values in the order of these columns, and the test fetches them by the same names. Plain
    // string literals become QString here.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("codePage");
    // "Проверка новой версии" in CP1251
    QTest::newRow("Cyrillic") << QByteArray("\xcf\xf0\xee\xe2\xe5\xf0\xea\xe0 \xed\xee\xe2\xee\xe9 \xe2\xe5\xf0\xf1\xe8\xe8")
                              << "RUSSIAN_CHARSET" << QStringLiteral("Проверка новой версии") << "Windows-1251 (Cyrillic)";
    // The charset may stand as a number too: 204 has to lead to the same code page as
    // RUSSIAN_CHARSET.
    QTest::newRow("Cyrillic by number") << QByteArray("\xd2\xe5\xea\xf1\xf2") << "204" << QStringLiteral("Текст")
                                        << "Windows-1251 (Cyrillic)";
    QTest::newRow("Greek") << QByteArray("\xc1\xeb\xfe\xe1") << "GREEK_CHARSET" << QStringLiteral("Αλώα")
                           << "Windows-1253 (Greek)";
    QTest::newRow("Central European") << QByteArray("\x8e\x6c\x75\x9d\x6f\x75\xe8\x6b\xfd") << "EASTEUROPE_CHARSET"
                                      << QStringLiteral("Žluťoučký") << "Windows-1250 (Central European)";
    // Two bytes make one character: the four bytes give two. The last one, 7b, would be a brace by
    // itself, so it must be read together with the 96 before it.
    QTest::newRow("Japanese") << QByteArray("\x93\xfa\x96\x7b") << "SHIFTJIS_CHARSET" << QStringLiteral("日本")
                              << "Windows-932 (Japanese)";
    // The literal is UTF-8, as this source is. Bytes that read as UTF-8 are taken as such even
    // though the font names a Russian charset.
    QTest::newRow("UTF-8 wins over the font") << QByteArray("Проверка") << "RUSSIAN_CHARSET" << QStringLiteral("Проверка")
                                              << "UTF-8";
    // DEFAULT_CHARSET names no code page, so with nothing remembered in the settings the text is
    // read as GB18030, two bytes to each of these characters.
    QTest::newRow("no word: GB18030") << QByteArray("\xd6\xd0\xce\xc4") << "DEFAULT_CHARSET" << QStringLiteral("中文")
                                      << "GB18030";
}

void WorkdayTest::theTextIsReadInTheCodePageTheFormStates()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, charset);
    QFETCH(QString, caption);
    QFETCH(QString, codePage);
    const std::string text = CaptionForm(bytes.toStdString(), charset.toStdString());
    const std::string name = Write("coded.dfm", text);
    Open(name);
    QCOMPARE(ShownLine(2), QStringLiteral("  Caption = '") + caption + QLatin1Char('\''));
    QCOMPARE(CodePage()->currentText(), codePage);
    // The bytes are saved as read: only cleared lines change.
    QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier);  // nothing to save
    QCOMPARE(ReadAll(name), text);
}

// The checks in here return from this helper alone: a failure is recorded, but the calling test
// goes on to its next line.
void WorkdayTest::ChooseCodePage(int codePage)
{
    // With the keyboard, as a user who clicked the field would.
    QComboBox* box = CodePage();
    // Looks the code page up by the number stored with the entry, not by its text; findData gives
    // -1 for one that the list lacks.
    const int wanted = box->findData(codePage);
    QVERIFY(wanted >= 0);
    box->setFocus();
    while (box->currentIndex() != wanted) {
        const int before = box->currentIndex();
        QTest::keyClick(box, box->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
        // Each key press must move the selection, or the loop would go on forever.
        QVERIFY(box->currentIndex() != before);
    }
}

void WorkdayTest::aCodePageChosenInTheStatusBarReadsTheFormAndIsRemembered()
{
    // "Sélection" in CP1252, from a font that names no code page.
    const std::string text = CaptionForm("S\xe9lection", "ANSI_CHARSET");
    // The file is opened once; the choice of a code page further down must read the text already
    // shown anew. In GB18030 the byte e9 takes the "l" after it as its second half, so "él" first
    // shows as one Chinese character.
    Open(Write("french.dfm", text));
    QCOMPARE(ShownLine(2), QStringLiteral("  Caption = 'S閘ection'"));  // GB18030 at first
    ChooseCodePage(1252);
    QCOMPARE(ShownLine(2), QStringLiteral("  Caption = 'Sélection'"));
    QCOMPARE(CodePage()->currentText(), QStringLiteral("Windows-1252 (Western)"));

    // The next window reads a form that states nothing in it too.
    form = std::make_unique<TForm1>(desktop);
    form->show();
    // The shared pointers still refer to the widgets of the window just replaced, so they are
    // looked up again before Open and ShownLine are used.
    rich = form->findChild<TextView*>(QStringLiteral("Rich1"));
    tree = form->findChild<OutlineView*>(QStringLiteral("Tree1"));
    model = qobject_cast<OutlineModel*>(tree->model());
    Open(Write("other.dfm", CaptionForm("\xc0 bient\xf4t", "")));
    QCOMPARE(ShownLine(1), QStringLiteral("  Caption = 'À bientôt'"));
    // A form that states its code page is still read in it.
    Open(Write("cyrillic.dfm", CaptionForm("\xd2\xe5\xea\xf1\xf2", "RUSSIAN_CHARSET")));
    // The remembered choice stands in where a form is silent; it does not override a charset the
    // form states.
    QCOMPARE(ShownLine(2), QStringLiteral("  Caption = 'Текст'"));
}

void WorkdayTest::findMatchesTheTextAsShown()
{
    Open(Write("cyrillic.dfm", CaptionForm("\xcf\xf0\xee\xe2\xe5\xf0\xea\xe0", "RUSSIAN_CHARSET")));
    // The search text is Unicode while the form holds Windows-1251 bytes, so the two can only meet
    // once the line is decoded or the search text encoded.
    desktop->textAnswers.push_back(QStringLiteral("верка"));
    rich->setFocus();
    QTest::keyClick(rich, Qt::Key_F, Qt::ControlModifier);
    // Two spaces, "Caption", " = " and the quote make 13, and the three letters before the match
    // make 16. Windows-1251 has one byte to a letter, so characters and bytes count alike here,
    // and the five letters found are a selection of 5.
    QCOMPARE(rich->SelStart(), rich->LineStart(2) + 16);  // after "  Caption = 'Про"
    QCOMPARE(rich->SelLength(), std::size_t{5});
    QCOMPARE(rich->CurrentLine(), std::size_t{2});
}

void WorkdayTest::aRealCyrillicFormShowsItsHints()
{
    const std::string name = CorpusDir() + "/units/p0039/tests/Globus/Source/JvgReportEditor.dfm";
    // The corpus is optional: without this file the test is skipped rather than failed.
    if (!QFileInfo::exists(QString::fromStdString(name)))
        QSKIP("the shared corpus is not here (TESSEL_CORPUS)");
    form->OpenFile(name);
    // Its root's font says DEFAULT_CHARSET; its other fonts say Cyrillic.
    QCOMPARE(CodePage()->currentText(), QStringLiteral("Windows-1251 (Cyrillic)"));
    QCOMPARE(ShownLine(345).trimmed(), QStringLiteral("Hint = 'Выравнивание текста'"));
}

void WorkdayTest::splittersMoveAndAreRemembered()
{
    auto* panes = form->findChild<QSplitter*>(QStringLiteral("splPanes"));
    // The width of the first pane in a window that remembers nothing; the drag below starts from
    // it.
    QCOMPARE(panes->sizes().value(0), 409);
    // Handle 1 lies between the first two panes. Qt keeps handle 0 hidden, as there is nothing
    // before the first pane to resize.
    QSplitterHandle* handle = panes->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(150, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(150, 0));
    const int dragged = panes->sizes().value(0);
    // 409 and a drag of 150 would make 559. The looser bound allows for where the handle comes to
    // rest, and the message gives the width reached.
    QVERIFY2(dragged > 500, qPrintable(QString::number(dragged)));

    // The warnings' pane too, once there are warnings.
    Open(Write("panels.dfm", Panels));
    // Clearing Outer leaves L referring to a removed object, and that warning is what brings up
    // the second pane.
    tree->setCurrentIndex(EntryAtLine(3));
    QTest::keyClick(tree, Qt::Key_Delete);
    auto* text = form->findChild<QSplitter*>(QStringLiteral("splText"));
    QCOMPARE(text->sizes().value(1), 96);
    QSplitterHandle* textHandle = text->handle(1);
    QTest::mousePress(textHandle, Qt::LeftButton, {}, textHandle->rect().center());
    // Dragging the handle up enlarges the pane below it, from 96 to about 196; the check asks for
    // more than 150.
    QTest::mouseMove(textHandle, textHandle->rect().center() - QPoint(0, 100));
    QTest::mouseRelease(textHandle, Qt::LeftButton, {}, textHandle->rect().center() - QPoint(0, 100));
    const int warningsHeight = text->sizes().value(1);
    QVERIFY2(warningsHeight > 150, qPrintable(QString::number(warningsHeight)));

    // The first window still holds an unsaved clear when it is replaced, so an answer stands ready
    // for a question about it.
    desktop->saveChoices.push_back(SaveChoice::Discard);
    form = std::make_unique<TForm1>(desktop);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Compared with the width measured after the drag, not with a fixed number, once the window is
    // exposed and its panes are laid out.
    QCOMPARE(form->findChild<QSplitter*>(QStringLiteral("splPanes"))->sizes().value(0), dragged);
    tree = form->findChild<OutlineView*>(QStringLiteral("Tree1"));
    model = qobject_cast<OutlineModel*>(tree->model());
    // The clear was not saved, so the file still holds Outer. The same clear brings the warnings'
    // pane up in the new window, where its remembered height can be measured.
    Open(Path("panels.dfm"));
    tree->setCurrentIndex(EntryAtLine(3));
    QTest::keyClick(tree, Qt::Key_Delete);
    QCOMPARE(form->findChild<QSplitter*>(QStringLiteral("splText"))->sizes().value(1), warningsHeight);
}

void WorkdayTest::homeEndAndTheCurrentLine()
{
    std::string text = "object Form1: TForm1\r\n";
    for (int i = 0; i < 500; ++i)
        text += "  Tag" + std::to_string(i) + " = " + std::to_string(i) + "\r\n";
    text += "end\r\n";
    Open(Write("long.dfm", text));
    // The form has 502 lines: its header, 500 properties and "end". The last index is 501, so the
    // final line break must not count as opening one more line; the + 3 below is the length of
    // "end".
    const std::size_t last = rich->LineCount() - 1;
    rich->setFocus();
    QTest::keyClick(rich, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(rich->SelStart(), rich->LineStart(last) + 3);
    QCOMPARE(rich->CurrentLine(), last);
    // Moving the caret is not enough: the view must have scrolled until the last line is in sight.
    QVERIFY(rich->FirstVisibleLine() + rich->VisibleLineCount() > last);
    QTest::keyClick(rich, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(rich->SelStart(), std::size_t{0});
    QCOMPARE(rich->FirstVisibleLine(), std::size_t{0});

    // The user types line numbers from 1, the view counts from 0: 300 becomes 299, the line of
    // Tag298.
    desktop->textAnswers.push_back(QStringLiteral("300"));
    QTest::keyClick(rich, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(rich->CurrentLine(), std::size_t{299});
    QTest::keyClick(rich, Qt::Key_End);
    // End stops after the last character of the line, before its line break. Home goes to the very
    // start of the line, not to the first letter after the two spaces.
    QCOMPARE(rich->SelStart(), rich->LineStart(299) + rich->Line(299).size());
    QTest::keyClick(rich, Qt::Key_Home);
    QCOMPARE(rich->SelStart(), rich->LineStart(299));
    // The gutter numbers lines up to 502 in three digits at least.
    QVERIFY(rich->GutterWidth() >= 3 * rich->fontMetrics().horizontalAdvance(QLatin1Char('9')));
    // The text area starts where the gutter and the frame end, so the numbers cover no text.
    QCOMPARE(rich->viewport()->x(), rich->GutterWidth() + rich->frameWidth());
}

void WorkdayTest::aDoubleClickInTheTextChoosesTheObjectOfThatLine()
{
    Open(Write("panels.dfm", Panels));
    const auto pointOnLine = [this](std::size_t line) {
        // Takes a line counted from 0 and holds only while the view is scrolled to the top. The 2
        // pixels bring the point inside the line rather than onto its upper edge.
        return QPoint(30, static_cast<int>(line) * rich->fontMetrics().lineSpacing() + 2);
    };
    // "end" of Outer (line 8): Outer's own line, past its child.
    QTest::mouseDClick(rich->viewport(), Qt::LeftButton, {}, pointOnLine(7));
    QCOMPARE(tree->currentIndex(), EntryAtLine(3));
    // Both ends of Outer are marked, its header and its "end", while the current line stays where
    // the click was instead of jumping to the header.
    QCOMPARE(rich->LineBackColour(2), Navy);
    QCOMPARE(rich->LineBackColour(7), Navy);
    QCOMPARE(rich->CurrentLine(), std::size_t{7});
    QVERIFY(form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->isEnabled());
    // The button's Left.
    QTest::mouseDClick(rich->viewport(), Qt::LeftButton, {}, pointOnLine(5));
    QCOMPARE(tree->currentIndex(), EntryAtLine(5));
    // A single click takes the colours off, as it did.
    QTest::mouseClick(rich->viewport(), Qt::LeftButton, {}, pointOnLine(1));
    QVERIFY(rich->LineBackColour(4) != Navy);
}

void WorkdayTest::warningsFollowUndoAndRedoAndCanBeCopied()
{
    Open(Write("panels.dfm", Panels));
    auto* warnings = form->findChild<QListWidget*>(QStringLiteral("lstWarnings"));
    tree->setCurrentIndex(EntryAtLine(3));
    QTest::keyClick(tree, Qt::Key_Delete);
    QVERIFY(warnings->isVisible());
    const QString outer = QStringLiteral("line 10: L.FocusControl refers to Outer, which was removed");
    QCOMPARE(warnings->item(0)->text(), outer);
    // OuterOk is still there after its parent was cleared. Nothing refers to it, so this second
    // clear must leave the list with the one warning.
    tree->setCurrentIndex(EntryAtLine(5));
    QTest::keyClick(tree, Qt::Key_Delete);  // no warning of its own
    QCOMPARE(form->WarningLines(), QStringList{outer});

    // The first undo takes back the clear of OuterOk, which had no warning, so the list stays. The
    // second takes back the clear of Outer, and its warning goes along with the pane.
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form->WarningLines(), QStringList{outer});
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(form->WarningLines().isEmpty());
    QVERIFY(!warnings->isVisible());
    // One redo repeats the clear of Outer alone and must bring its warning back with it.
    QTest::keyClick(tree, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(warnings->count(), 1);
    QVERIFY(warnings->isVisible());

    form->findChild<QAction*>(QStringLiteral("actCopyWarnings"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(), outer + QLatin1Char('\n'));
    const std::string saved = Path("warnings.txt");
    desktop->saveAnswers.push_back(saved);
    form->findChild<QAction*>(QStringLiteral("actSaveWarnings"))->trigger();
    // The name offered is the form's own full name with an ending added, so the list lands beside
    // the form unless the user chooses otherwise.
    QCOMPARE(desktop->savePresets.back(), Path("panels.dfm") + ".warnings.txt");
    QCOMPARE(ReadAll(saved), outer.toStdString() + "\n");

    // A new clear after an undo drops the undone clear's warnings.
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    // Clearing L after the undo starts a new course of changes: the clear of Outer can no longer
    // be redone, so its warning must not come back either.
    tree->setCurrentIndex(EntryAtLine(9));
    QTest::keyClick(tree, Qt::Key_Delete);
    QVERIFY(!form->WarningLines().contains(outer));
}

void WorkdayTest::afterOpenTheOutlineHasTheFocusAndClearingTheRootAsks()
{
    Open(Write("panels.dfm", Panels));
    QVERIFY(tree->hasFocus());
    // Opening makes the form's entry current without marking its lines. The marks come once the
    // user moves, as the Down key shows.
    QCOMPARE(tree->currentIndex(), EntryAtLine(1));
    QVERIFY(rich->LineBackColour(0) != Navy);  // nothing marked yet
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(tree->currentIndex(), EntryAtLine(3));
    QCOMPARE(rich->LineBackColour(2), Navy);
    // Ctrl+F finds in the outline from here.
    QTest::keyClick(tree, Qt::Key_Up);
    QTest::keyClick(tree, Qt::Key_Space);
    QCOMPARE(rich->LineBackColour(0), Navy);

    // A class of one object chosen from the menu is what is marked, though
    // the current entry stays on the form's.
    emit tree->customContextMenuRequested(tree->visualRect(EntryAtLine(9)).center());
    // L is the only TLabel in the form, so choosing its class marks that one object and takes the
    // mark off the form.
    form->findChild<QAction*>(QStringLiteral("actSelectClass"))->trigger();
    // Triggering the action from code does not close the menu as a user's click would.
    form->findChild<QMenu*>(QStringLiteral("outlineMenu"))->hide();
    QCOMPARE(rich->LineBackColour(8), Navy);
    QVERIFY(rich->LineBackColour(0) != Navy);
    // The form's entry stayed current all along, so the keys have to leave it and come back for it
    // to be marked again.
    QTest::keyClick(tree, Qt::Key_Down);  // back to the form's entry with the keys
    QTest::keyClick(tree, Qt::Key_Up);
    QCOMPARE(tree->currentIndex(), EntryAtLine(1));
    QCOMPARE(rich->LineBackColour(0), Navy);

    // Refused first: the question is asked once and the text stays byte for byte. Agreed to the
    // second time, the clear blanks the form's header line but keeps the line in place.
    desktop->confirmAnswers.push_back(false);
    QTest::keyClick(tree, Qt::Key_Delete);
    QCOMPARE(desktop->questions,
             QStringList{"Clear the form object Form1? Its children become top-level objects. [Clear/Cancel]"});
    QCOMPARE(std::string(rich->Text()), std::string(Panels));
    desktop->confirmAnswers.push_back(true);
    QTest::keyClick(tree, Qt::Key_Delete);
    QVERIFY(Trim(rich->Line(0)).empty());
}

void WorkdayTest::ctrlQAndCtrlWCloseTheWindowAskingFirst()
{
    Open(Write("panels.dfm", Panels));
    tree->setCurrentIndex(EntryAtLine(5));
    QTest::keyClick(tree, Qt::Key_Delete);
    // Cancel must keep the window open, and the next attempt must ask again rather than take the
    // earlier answer as given.
    desktop->saveChoices.push_back(SaveChoice::Cancel);
    QTest::keyClick(tree, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(form->isVisible());
    QCOMPARE(desktop->questions.size(), 1);
    desktop->saveChoices.push_back(SaveChoice::Discard);
    // Sent to the text this time, not the outline: the closing keys have to work from either pane.
    QTest::keyClick(rich, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!form->isVisible());
    QCOMPARE(desktop->questions.size(), 2);
}

void WorkdayTest::aFileThatHoldsNoFormIsNamed()
{
    // The length is given because the bytes include zeros; without it the string would end at the
    // first of them. The signature is 8 bytes, the three zeros and the return 4, and IHDR 4, which
    // makes 16.
    const std::string png = Write("picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    Open(png);
    QCOMPARE(desktop->messages.size(), 1);
    QVERIFY2(desktop->messages.front().startsWith(QString::fromStdString(png) + QStringLiteral(" holds no form")),
             qPrintable(desktop->messages.front()));
    // A refused file leaves the window as it started, with no document and the title of an empty
    // window.
    QVERIFY(!form->Document().IsLoaded());
    QCOMPARE(form->windowTitle(), QStringLiteral("Tessel v0.1 — by the Tessel developers"));
}

void WorkdayTest::selectChildrenScrollsToTheFirstChild()
{
    std::string text = "object Form1: TForm1\r\n";
    for (int i = 0; i < 200; ++i)
        text += "  object B" + std::to_string(i) + ": TButton\r\n  end\r\n";
    text += "  object P: TPanel\r\n    object Inner: TButton\r\n    end\r\n  end\r\nend\r\n";
    Open(Write("many.dfm", text));
    const QModelIndex panel = EntryAtLine(402);
    tree->scrollTo(EntryAtLine(1));
    emit tree->customContextMenuRequested(tree->visualRect(EntryAtLine(1)).center());
    form->findChild<QMenu*>(QStringLiteral("outlineMenu"))->hide();
    // visualRect is in viewport coordinates, so P is scrolled into sight before the menu is asked
    // for at its centre.
    tree->scrollTo(panel);
    emit tree->customContextMenuRequested(tree->visualRect(panel).center());
    // Scrolls P and Inner out of sight again, some 200 entries down; otherwise the last check
    // would hold without the action having scrolled at all.
    tree->scrollToTop();
    form->findChild<QAction*>(QStringLiteral("actSelectChildren"))->trigger();
    form->findChild<QMenu*>(QStringLiteral("outlineMenu"))->hide();
    QVERIFY(tree->viewport()->rect().intersects(tree->visualRect(EntryAtLine(403))));
}

// A clear that takes its time shows a progress window whose Cancel leaves
// the form as it was; the window is painted meanwhile.
void WorkdayTest::aLongClearShowsItsProgressAndCancelLeavesTheForm()
{
    // Enough objects for the clear to outlast its progress window's showing
    // (a removal costs about what reading the form costs); a sanitized
    // build is about ten times slower, so fewer do there.
#if defined(__SANITIZE_ADDRESS__)
    const int objects = 40000;
#else
    const int objects = 400000;
#endif
    std::string text = "object Form1: TForm1\r\n";
    for (int i = 0; i < objects; ++i)
        text += "  object B" + std::to_string(i) + ": TButton\r\n    Left = 1\r\n  end\r\n";
    text += "end\r\n";
    Open(Write("many.dfm", text));
    // With no delay the progress window may show at once, which gives the timer below the best
    // chance to meet it.
    form->SetProgressDelay(0);
    emit tree->customContextMenuRequested(tree->visualRect(EntryAtLine(2)).center());
    form->findChild<QAction*>(QStringLiteral("actSelectClass"))->trigger();
    form->findChild<QMenu*>(QStringLiteral("outlineMenu"))->hide();
    bool shown = false;
    QTimer cancel;
    // The click further down returns only when the clear is over, so this timer can fire in
    // between only if the clear lets events through. That is also how the Escape gets in.
    connect(&cancel, &QTimer::timeout, this, [&] {
        // The dialog may exist before it is on the screen, so it has to be visible too before it
        // counts as shown.
        if (auto* progress = form->findChild<QProgressDialog*>(QStringLiteral("clearProgress")); progress && progress->isVisible()) {
            shown = true;
            QTest::keyClick(progress, Qt::Key_Escape);
        }
    });
    cancel.start(1);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    cancel.stop();
    // If the progress window did not show, nothing was cancelled and the form is cleared, so the
    // checks below would say nothing about cancelling.
    if (!shown)
        QSKIP("the clear was over before its progress window could show");
    QCOMPARE(std::string(rich->Text()), text);
    QVERIFY(!form->windowTitle().contains(QLatin1Char('*')));
    QCOMPARE(form->findChild<QStatusBar*>(QStringLiteral("StatusBar1"))->currentMessage(),
             QStringLiteral("Clear It cancelled; the form is as it was"));
    // The progress window may have taken the activation, and the window needs it back for its
    // shortcut keys to be heard.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    tree->setFocus();
    // A cancelled clear must not be left behind as a step to redo: the text has to stay the same
    // after Ctrl+Y.
    QTest::keyClick(tree, Qt::Key_Y, Qt::ControlModifier);  // nothing to redo
    QCOMPARE(std::string(rich->Text()), text);
}

void WorkdayTest::lineBreaksKeptAndNumberedBackupsAreChosenAndRemembered()
{
    std::string text = Panels;
    // Taking out the return leaves the position on its line feed, so the search goes on from there
    // without missing the next pair.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);  // LF only, as many repositories keep forms
    const std::string name = Write("lf.dfm", text);
    auto* options = form->findChild<QToolButton*>(QStringLiteral("btSaveOptions"));
    Open(name);
    // The button shows what is set for saving, not what the file holds: the form has LF alone, yet
    // it starts with CR LF.
    QCOMPARE(options->text(), QStringLiteral("CR LF, one backup"));
    form->findChild<QAction*>(QStringLiteral("actLineBreaksKeep"))->trigger();
    form->findChild<QAction*>(QStringLiteral("actNumberedBackups"))->trigger();
    QCOMPARE(options->text(), QStringLiteral("line breaks kept, numbered backups"));

    // Entry 0 is the file as written, and entry n is the file after the nth save. Backup n holds
    // what the nth save replaced, which is entry n - 1: backup 1 is the untouched form.
    std::vector<std::string> versions{text};
    for (std::size_t header : {5, 9, 3}) {
        tree->setCurrentIndex(EntryAtLine(header));
        QTest::keyClick(tree, Qt::Key_Delete);
        QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier);
        versions.push_back(ReadAll(name));
        QVERIFY(versions.back().find('\r') == std::string::npos);  // every line keeps its LF
    }
    for (unsigned long n = 1; n <= 3; ++n)
        QCOMPARE(ReadAll(name + ".bak.qel.~" + std::to_string(n) + "~"), versions[n - 1]);
    QCOMPARE(form->findChild<QStatusBar*>(QStringLiteral("StatusBar1"))->currentMessage(),
             QStringLiteral("Saved lf.dfm; the previous version is lf.dfm.bak.qel.~3~"));

    form = std::make_unique<TForm1>(desktop);
    // The new window is built before the assignment deletes the old one, and it is not even shown.
    // The choices must therefore be stored by the time they are made or soon after, not when the
    // old window goes.
    QVERIFY(form->findChild<QAction*>(QStringLiteral("actLineBreaksKeep"))->isChecked());
    QVERIFY(form->findChild<QAction*>(QStringLiteral("actNumberedBackups"))->isChecked());
}

// A branch with nothing in sight goes as one; narrowing, widening and
// emptying the filter show exactly the entries in sight.
void WorkdayTest::theFilterHidesWholeBranchesAndGivesThemBack()
{
    Open(Write("panels.dfm", Panels));
    auto* filter = form->findChild<QLineEdit*>(QStringLiteral("edFilter"));
    const auto shown = [this](std::vector<std::size_t> lines) {
        // Forces the layout now, so the rectangles are not left over from before the filter
        // changed. A hidden entry has an empty one.
        tree->doItemsLayout();
        std::vector<std::size_t> visible;
        // The header lines of all four objects in Panels, in rising order. The lists passed in
        // must rise too, since they are compared element by element.
        for (std::size_t line : {1, 3, 5, 9}) {
            if (!tree->visualRect(EntryAtLine(line)).isEmpty())
                visible.push_back(line);
        }
        return visible == lines;
    };
    QTest::keyClicks(filter, QStringLiteral("TLabel"));
    // Tried again until it holds or time runs out, as the filter need not take effect on the very
    // key press. L matches, and the form stays in sight as its parent; Outer goes with its child.
    QTRY_VERIFY(shown({1, 9}));
    filter->clear();
    QTest::keyClicks(filter, QStringLiteral("OuterOk"));
    // Only OuterOk matches, but Outer and the form stay so that it can be reached.
    QTRY_VERIFY(shown({1, 3, 5}));
    // Two letters fewer leave "Outer", which matches the panel and its button alike, so the same
    // three entries stay in sight.
    QTest::keyClick(filter, Qt::Key_Backspace);
    QTest::keyClick(filter, Qt::Key_Backspace);
    QTRY_VERIFY(shown({1, 3, 5}));
    filter->clear();
    QTRY_VERIFY(shown({1, 3, 5, 9}));
}

QTEST_MAIN(WorkdayTest)
#include "WorkdayTest.moc"
