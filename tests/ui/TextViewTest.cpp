// The text view's positions, colours, scrolling and display decoding, and
// the marking operations written on them.
#include "DisplayText.h"
#include "Marking.h"
#include "TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QtTest>

namespace {

LineList Lines(const std::string& text) { return LineList(text); }

std::string NumberedLines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    return text;
}

} // namespace

// Each test gets its own view: init makes and shows it, cleanup destroys it. No colours, selection
// or scroll position pass from one test or data row to the next.
class TextViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { view.reset(); }

    void highlightSelectsLinesByPosition_data();
    void highlightSelectsLinesByPosition();
    void colouringAnEmptyLineShowsNothing();
    void resetMarksTakesEveryColourOff();
    void scrollToLine_data();
    void scrollToLine();
    void settingTheLengthBringsTheCaretIntoView();
    void replaceSelectionKeepsTheGivenBytes();
    void mouseSelectionCopiesTheDecodedText();
    void decodesUtf8OrElseGb18030_data();
    void decodesUtf8OrElseGb18030();

private:
    std::unique_ptr<TextView> view;
};

void TextViewTest::init()
{
    view = std::make_unique<TextView>();
    view->resize(400, 300);
    view->show();
    // The scrolling and mouse tests need real geometry, such as the count of visible lines, so the
    // view must be on the screen before they start.
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
}

void TextViewTest::highlightSelectsLinesByPosition_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("colouredLine");
    QTest::newRow("first line") << 0 << 0 << 2 << 0;
    QTest::newRow("after an empty line") << 2 << 6 << 3 << 2;
    QTest::newRow("beyond the last line") << 9 << 6 << 3 << 2;
}

void TextViewTest::highlightSelectsLinesByPosition()
{
    QFETCH(int, line);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, colouredLine);
    const LineList lines = Lines("ab\r\n\r\nxyz");
    view->SetText(lines.Joined());

    HighlightLine(*view, lines, static_cast<std::size_t>(line), clWhite, clNavy);
    QCOMPARE(view->SelStart(), std::size_t(start));
    QCOMPARE(view->SelLength(), std::size_t(length));
    // The other lines are compared with the default colours, so a mark that spills over a line
    // break fails here too.
    for (std::size_t i = 0; i < 3; ++i) {
        const bool coloured = i == std::size_t(colouredLine);
        QCOMPARE(view->LineBackColour(i), coloured ? QColor(0, 0, 128) : view->DefaultBackColour());
        QCOMPARE(view->LineTextColour(i), coloured ? QColor(Qt::white) : view->DefaultTextColour());
    }
}

void TextViewTest::colouringAnEmptyLineShowsNothing()
{
    const LineList lines = Lines("ab\r\n\r\nxyz\r\n");
    view->SetText(lines.Joined());
    HighlightLine(*view, lines, 1, clWhite, clRed);
    QCOMPARE(view->SelLength(), std::size_t{0});
    for (std::size_t i = 0; i < 3; ++i)
        QCOMPARE(view->LineBackColour(i), view->DefaultBackColour());
}

void TextViewTest::resetMarksTakesEveryColourOff()
{
    const LineList lines = Lines(NumberedLines(100));
    view->SetText(lines.Joined());
    for (std::size_t line : {3, 50, 99})
        HighlightLine(*view, lines, line, clWhite, line == 50 ? clRed : clNavy);
    // A colour over a range that takes in marked lines, then the reset.
    view->SetSelStart(view->LineStart(40));
    view->SetSelLength(view->LineStart(60) - view->LineStart(40));
    SetSelColor(*view, clWhite, clNone);
    QCOMPARE(view->LineBackColour(45), view->DefaultBackColour());
    QCOMPARE(view->LineTextColour(45), QColor(Qt::white));
    QCOMPARE(view->LineBackColour(50), QColor(Qt::red));

    ResetMarks(*view);
    for (std::size_t i = 0; i < 100; ++i) {
        QCOMPARE(view->LineBackColour(i), view->DefaultBackColour());
        QCOMPARE(view->LineTextColour(i), view->DefaultTextColour());
    }
    QCOMPARE(view->SelStart(), std::size_t{0});
    QCOMPARE(view->SelLength(), std::size_t{0});
    QCOMPARE(view->FirstVisibleLine(), std::size_t{0});
}

void TextViewTest::scrollToLine_data()
{
    QTest::addColumn<int>("header");
    QTest::addColumn<int>("firstBefore");
    QTest::addColumn<int>("firstAfter");
    QTest::newRow("first line stays at the top") << 0 << 0 << 0;
    QTest::newRow("below the reach: line above the header on top") << 30 << 0 << 29;
    QTest::newRow("within reach: no move") << 40 << 20 << 20;
    QTest::newRow("at the edge of the reach: no move") << 45 << 20 << 20;
    QTest::newRow("just beyond the reach") << 46 << 20 << 45;
    QTest::newRow("above the view") << 100 << 150 << 99;
    QTest::newRow("among the first lines: top") << 20 << 10 << 0;
    QTest::newRow("near the end stops at the bottom") << 499 << 0 << -1;
}

void TextViewTest::scrollToLine()
{
    QFETCH(int, header);
    QFETCH(int, firstBefore);
    QFETCH(int, firstAfter);
    view->SetText(NumberedLines(500));
    view->ScrollLines(firstBefore);
    QCOMPARE(view->FirstVisibleLine(), std::size_t(firstBefore));

    ScrollToLine(*view, 500, static_cast<std::size_t>(header));
    // How many lines fit depends on the font, so the bottom position is worked out from the view
    // and not written into the table.
    const std::size_t bottom = 500 - view->VisibleLineCount();
    QCOMPARE(view->FirstVisibleLine(), firstAfter < 0 ? bottom : std::size_t(firstAfter));
}

void TextViewTest::settingTheLengthBringsTheCaretIntoView()
{
    view->SetText(NumberedLines(500));
    view->SetSelStart(view->LineStart(300));
    QCOMPARE(view->FirstVisibleLine(), std::size_t{0});  // the start alone does not scroll
    view->SetSelLength(4);
    QVERIFY(view->FirstVisibleLine() <= 300);
    QVERIFY(view->FirstVisibleLine() + view->VisibleLineCount() > 300);
    view->SetSelStart(0);
    // An empty selection scrolls as well: the caret is at 0 again, so the view returns to the top.
    view->SetSelLength(0);
    QCOMPARE(view->FirstVisibleLine(), std::size_t{0});
}

void TextViewTest::replaceSelectionKeepsTheGivenBytes()
{
    view->SetText("abc\r\n\xB1\xA3xyz\r\nend\r\n");
    view->SetSelStart(5);
    view->SetSelLength(5);
    view->ReplaceSelection("     ");
    QCOMPARE(std::string(view->Text()), std::string("abc\r\n     \r\nend\r\n"));
    QCOMPARE(view->LineStart(2), std::size_t{12});

    // Another length moves the later lines.
    view->SetSelStart(0);
    view->SetSelLength(3);
    view->ReplaceSelection("a");
    QCOMPARE(std::string(view->Text()), std::string("a\r\n     \r\nend\r\n"));
    QCOMPARE(view->Line(2), std::string_view("end"));

    view->SetSelStart(0);
    // "a\r\n" takes three bytes, so the fourth is the first space of the next line. Such a
    // selection is refused with an exception.
    view->SetSelLength(4);  // crosses a line break
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, view->ReplaceSelection("x"));
}

void TextViewTest::mouseSelectionCopiesTheDecodedText()
{
    view->SetText("object A: TA\r\n  Caption = '\xE4\xBF\x9D\xE5\xAD\x98'\r\nend\r\n");
    const int lineHeight = view->fontMetrics().lineSpacing();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(1, lineHeight / 2));
    // The pointer ends in the middle of the second row, right of its text, so the selection stops
    // at the end of that line.
    QTest::mouseMove(view->viewport(), QPoint(390, lineHeight + lineHeight / 2));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(390, lineHeight + lineHeight / 2));
    QVERIFY(view->hasFocus());
    QCOMPARE(view->SelStart(), std::size_t{0});
    // The first line has 12 bytes and its line break 2. The second has 20: 13 up to and including
    // the opening quote, 6 for the two characters and 1 for the closing quote.
    QCOMPARE(view->SelLength(), std::size_t{14 + 20});

    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8("object A: TA\r\n  Caption = '保存'"));
}

void TextViewTest::decodesUtf8OrElseGb18030_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("ascii") << QByteArray("  Left = 8") << "  Left = 8" << true;
    QTest::newRow("utf-8") << QByteArray("'\xE4\xBF\x9D\xE5\xAD\x98'") << QString::fromUtf8("'保存'") << true;
    // These four bytes are not valid UTF-8, so GB18030 is used. They give the same two characters
    // as the six UTF-8 bytes of the row before.
    QTest::newRow("code page 936") << QByteArray("'\xB1\xA3\xB4\xE6'") << QString::fromUtf8("'保存'") << false;
    // The tab fills up to column 8, which makes seven spaces after the "a". The control byte is
    // shown as a dot in the middle of the line.
    QTest::newRow("tab and control byte") << QByteArray("a\tb\x01") << QString::fromUtf8("a       b·") << true;
}

void TextViewTest::decodesUtf8OrElseGb18030()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(bool, utf8);
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const TextEncoding encoding = DetectEncoding(text);
    QCOMPARE(encoding == TextEncoding::Utf8, utf8);
    const DisplayLine line = DecodeLine(text, encoding);
    QCOMPARE(line.text, shown);
    // The map has one element more than the text has bytes, so that a caret behind the last byte
    // has a place too. For "a\tb\x01" that is 5 elements, and byte 4 maps to character 10.
    QCOMPARE(line.charOfByte.size(), text.size() + 1);
    QCOMPARE(line.CharIndex(text.size()), static_cast<int>(shown.size()));
}

QTEST_MAIN(TextViewTest)
#include "TextViewTest.moc"
