/*
 * A new text comes in through ShowLines, directly or by way of SetText, and TextChanged then
 * resets the encoding, marks, selection and scrolling that belonged to the former one. Positions
 * are byte offsets; a line is decoded into characters when it is painted, hit by the mouse or
 * scrolled to. The end of the selection acts as the caret. The vertical scroll bar counts lines
 * and the horizontal one pixels, and painting and hit testing both start from their values. Marks
 * are one-byte indices into a shared list of colour pairs, so lineColour_ and palette_ must be
 * reset together.
 */
#include "TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int LeftMargin = 2;
constexpr std::uint8_t NoMarking = 0;
constexpr std::size_t MaxPaletteSize = 256;
constexpr int GutterPadding = 6;

} // namespace

// The strip left of the text that numbers the lines in sight.
class LineNumberGutter : public QWidget {
public:
    // The gutter is a child of the view and not of the viewport, so it stays put when the text
    // scrolls sideways. The view paints it, as the view knows the lines and their height.
    explicit LineNumberGutter(TextView* view) : QWidget(view), view_(view) { setObjectName(QStringLiteral("gutter")); }

protected:
    void paintEvent(QPaintEvent* event) override { view_->PaintGutter(event); }
    void mousePressEvent(QMouseEvent*) override { view_->setFocus(Qt::MouseFocusReason); }

private:
    TextView* view_;
};

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    palette_.push_back(Colours{0, 0});  // slot 0 stands for the view's own colours
    gutter_ = new LineNumberGutter(this);
    // The gutter is a widget beside the viewport, so it needs its own repaint when the text
    // scrolls.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, gutter_, [this] { gutter_->update(); });
    UpdateGutter();
}

// Room for three digits is the least, so the text does not shift while a form has fewer than 1000
// lines. At 1000 the loop divides three times and gives four digits.
int TextView::GutterWidth() const
{
    int digits = 1;
    for (std::size_t count = std::max<std::size_t>(LineCount(), 1); count >= 10; count /= 10)
        ++digits;
    return fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3) + 2 * GutterPadding;
}

void TextView::UpdateGutter()
{
    const int width = GutterWidth();
    // The margin moves the viewport to the right by the gutter's width, and the gutter fills the
    // strip this frees. The viewport's width changes with it, so UpdateScrollBars has to come
    // after this method.
    setViewportMargins(width, 0, 0, 0);
    const QRect area = contentsRect();
    gutter_->setGeometry(area.left(), area.top(), width, area.height());
    gutter_->update();
}

void TextView::PaintGutter(QPaintEvent* event)
{
    QPainter painter(gutter_);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setFont(font());
    const int width = gutter_->width() - GutterPadding;
    const std::size_t first = FirstVisibleLine();
    // One line more than fits whole, for the row cut off at the bottom edge; paintEvent counts the
    // same way, which keeps numbers and text level.
    const std::size_t end = std::min(LineCount(), first + VisibleLineCount() + 1);
    for (std::size_t line = first; line < end; ++line) {
        const int y = static_cast<int>(line - first) * LineHeight();
        QFont numberFont = font();
        numberFont.setBold(line == currentLine_);
        painter.setFont(numberFont);
        painter.setPen(palette().color(line == currentLine_ ? QPalette::WindowText : QPalette::PlaceholderText));
        painter.drawText(QRect(0, y, width, LineHeight()), Qt::AlignRight | Qt::AlignVCenter, QString::number(line + 1));
    }
}

void TextView::SetEncoding(TextEncoding encoding)
{
    encoding_ = encoding;
    viewport()->update();
}

void TextView::SetCurrentLine(std::size_t line)
{
    // An empty text has no last line, and LineCount() - 1 would wrap round to a huge number; the
    // current line is then 0.
    currentLine_ = std::min(line, LineCount() == 0 ? 0 : LineCount() - 1);
    viewport()->update();
    gutter_->update();
}

void TextView::MoveCaretTo(std::size_t pos)
{
    // The selection moves first, since ScrollCaretIntoView reads the caret from it.
    SetSelStart(pos);
    SetCurrentLine(LineOfPosition(pos));
    ScrollCaretIntoView();
}

// Stands in when there is nothing to show, so that lines_ is never null and the methods need no
// test for it.
const LineList TextView::noLines_;

void TextView::ShowLines(const LineList* lines)
{
    // SetText stores its list in ownLines_ before it calls here, and that list must survive; with
    // any other list the view's own text is given up, and ReplaceSelection refuses to edit from
    // then on.
    if (!ownLines_ || lines != ownLines_.get())
        ownLines_.reset();
    lines_ = lines ? lines : &noLines_;
    longestLine_ = 0;
    for (std::size_t i = 0; i < lines_->size(); ++i)
        longestLine_ = std::max(longestLine_, (*lines_)[i].size());
    TextChanged();
}

void TextView::LinesChanged(const std::vector<std::size_t>& lines)
{
    const std::size_t longest = longestLine_;
    // The longest line only grows here, which saves a pass over the whole text. When a long line
    // gets shorter, the former length still serves as an upper bound until ShowLines measures
    // again.
    for (std::size_t line : lines)
        longestLine_ = std::max(longestLine_, (*lines_)[line].size());
    if (longestLine_ != longest)
        UpdateScrollBars();
    viewport()->update();
}

void TextView::SetText(std::string_view text)
{
    // The text is copied into the new list before the old one is released, so Text may point into
    // what the view shows now.
    auto own = std::make_unique<LineList>(std::string(text));
    const LineList* shown = own.get();
    ownLines_ = std::move(own);
    ShowLines(shown);
}

void TextView::TextChanged()
{
    // The encoding is detected anew for each text, so a call of SetEncoding holds only until the
    // next ShowLines or SetText.
    encoding_ = DetectEncoding(lines_->Joined());
    lineColour_.assign(LineCount(), NoMarking);
    lineColour_.shrink_to_fit();
    colouredLines_.clear();
    // Slot 0 stays as the placeholder for NoMarking. The other pairs can go because every line's
    // index was just set back to 0.
    palette_.resize(1);
    selStart_ = selLength_ = dragAnchor_ = 0;
    currentLine_ = 0;
    // The number of digits may have changed, and the gutter's width decides how much of a line the
    // horizontal bar must cover.
    UpdateGutter();
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

std::string_view TextView::Line(std::size_t line) const
{
    return (*lines_)[line];
}

void TextView::SetSelStart(std::size_t pos)
{
    selStart_ = std::min(pos, TextLength());
    // Setting the start drops the length, so a caller who wants a selection sets the start first
    // and the length after it.
    selLength_ = 0;
    viewport()->update();
}

void TextView::SetSelLength(std::size_t length)
{
    selLength_ = std::min(length, TextLength() - selStart_);
    ScrollCaretIntoView();
    viewport()->update();
}

std::size_t TextView::LineOfPosition(std::size_t pos) const
{
    // The 0 for an empty text names no line that exists; code that goes on to read the line tests
    // LineCount as well.
    return lines_->empty() ? 0 : lines_->LineAt(pos);
}

QColor TextView::DefaultTextColour() const { return palette().color(QPalette::Text); }
QColor TextView::DefaultBackColour() const { return palette().color(QPalette::Base); }

QColor TextView::LineTextColour(std::size_t line) const
{
    const std::uint8_t index = lineColour_[line];
    return index == NoMarking ? DefaultTextColour() : QColor(palette_[index].text);
}

QColor TextView::LineBackColour(std::size_t line) const
{
    const std::uint8_t index = lineColour_[line];
    return index == NoMarking ? DefaultBackColour() : QColor(palette_[index].back);
}

std::uint8_t TextView::ColourIndex(const Colours& colours)
{
    // The view's own colours are stored as no marking, so such lines follow the palette when it
    // changes.
    if (colours.text == DefaultTextColour().rgb() && colours.back == DefaultBackColour().rgb())
        return NoMarking;
    for (std::size_t i = 1; i < palette_.size(); ++i) {
        if (palette_[i].text == colours.text && palette_[i].back == colours.back)
            return static_cast<std::uint8_t>(i);
    }
    // An index must fit a byte, so 255 is the last one. Lines marked 255 show whatever pair that
    // slot was given last.
    if (palette_.size() == MaxPaletteSize)
        palette_.pop_back();  // a pathological number of colour pairs: reuse the last slot
    palette_.push_back(colours);
    return static_cast<std::uint8_t>(palette_.size() - 1);
}

void TextView::SetLineColour(std::size_t line, std::uint8_t index)
{
    // Every marked line is in colouredLines_, but the list may also hold lines whose mark was
    // since set back to NoMarking. The test in lineColour_ decides, and ResetLineColours drops
    // such leftovers.
    if (lineColour_[line] == NoMarking && index != NoMarking)
        colouredLines_.push_back(line);
    lineColour_[line] = index;
}

void TextView::ResetLineColours(std::size_t first, std::size_t last)
{
    std::vector<std::size_t> stillColoured;
    // With fewer coloured lines than lines in the range, only the listed ones are visited:
    // clearing 5 marks in a selection of 100000 lines touches 5 entries. Otherwise the range is
    // filled in one go and the list sifted afterwards. Last is included in the range.
    if (colouredLines_.size() < last - first + 1) {
        for (std::size_t line : colouredLines_) {
            if (line >= first && line <= last)
                lineColour_[line] = NoMarking;
            else if (lineColour_[line] != NoMarking)
                stillColoured.push_back(line);
        }
    } else {
        std::fill(lineColour_.begin() + static_cast<std::ptrdiff_t>(first),
                  lineColour_.begin() + static_cast<std::ptrdiff_t>(last) + 1, NoMarking);
        for (std::size_t line : colouredLines_) {
            if (lineColour_[line] != NoMarking)
                stillColoured.push_back(line);
        }
    }
    colouredLines_ = std::move(stillColoured);
}

void TextView::ColourSelection(const QColor& text, const QColor& back)
{
    if (selLength_ == 0 || LineCount() == 0)
        return;
    const std::size_t first = LineOfPosition(selStart_);
    const std::size_t last = LineOfPosition(selStart_ + selLength_ - 1);
    if (back.isValid()) {
        const std::uint8_t index = ColourIndex(Colours{text.rgb(), back.rgb()});
        if (index == NoMarking)
            ResetLineColours(first, last);
        else
            for (std::size_t line = first; line <= last; ++line)
                SetLineColour(line, index);
    } else {
        // Each line may have another background, so the pair is looked up line by line.
        for (std::size_t line = first; line <= last; ++line)
            SetLineColour(line, ColourIndex(Colours{text.rgb(), LineBackColour(line).rgb()}));
    }
    viewport()->update();
}

void TextView::ColourLines(const std::vector<std::size_t>& lines, const QColor& text, const QColor& back)
{
    const std::size_t count = LineCount();
    if (lines.empty() || count == 0)
        return;
    // Without a valid Back the index differs from line to line; the NoMarking given here is then
    // not used, as the loop tests Back first.
    const std::uint8_t index = back.isValid() ? ColourIndex(Colours{text.rgb(), back.rgb()}) : NoMarking;
    bool uncoloured = false;
    for (std::size_t line : lines) {
        // A number past the end means the last line, much as SetSelStart holds a position within
        // the text.
        line = std::min(line, count - 1);
        if (Line(line).empty())  // an empty selection colours nothing
            continue;
        if (!back.isValid()) {
            SetLineColour(line, ColourIndex(Colours{text.rgb(), LineBackColour(line).rgb()}));
        } else if (index != NoMarking) {
            SetLineColour(line, index);
        } else {
            // Written directly, which leaves the line in colouredLines_ until the loop is done.
            lineColour_[line] = NoMarking;
            uncoloured = true;
        }
    }
    // The list of coloured lines is mended once, not once per line.
    if (uncoloured) {
        colouredLines_.erase(std::remove_if(colouredLines_.begin(), colouredLines_.end(),
                                            [this](std::size_t line) { return lineColour_[line] == NoMarking; }),
                             colouredLines_.end());
    }
    viewport()->update();
}

void TextView::ReplaceSelection(std::string_view bytes)
{
    const std::size_t line = LineOfPosition(selStart_);
    if (!ownLines_)
        throw std::logic_error("TextView: the lines shown belong to another.");
    // End lies before the CR LF, so a selection that reaches into the line break is refused. Both
    // exceptions come before the edit and leave text and selection as they were.
    if (LineCount() == 0 || selStart_ + selLength_ > lines_->End(line))
        throw std::invalid_argument("TextView: a replacement must stay within one line.");
    ownLines_->ReplaceInLine(line, selStart_ - LineStart(line), selLength_, bytes);
    if (bytes.size() != selLength_) {
        longestLine_ = std::max(longestLine_, Line(line).size());
        UpdateScrollBars();
    }
    // The caret ends up behind the new bytes with nothing selected, so a second call inserts after
    // the first. Line count and marks stay as they are.
    selStart_ += bytes.size();
    selLength_ = 0;
    viewport()->update();
}

int TextView::LineHeight() const
{
    // Other methods divide by the height, so it must not be 0.
    return std::max(1, fontMetrics().lineSpacing());
}

std::size_t TextView::VisibleLineCount() const
{
    return static_cast<std::size_t>(std::max(1, viewport()->height() / LineHeight()));
}

std::size_t TextView::FirstVisibleLine() const
{
    return static_cast<std::size_t>(verticalScrollBar()->value());
}

void TextView::ScrollLines(long long lines)
{
    QScrollBar* bar = verticalScrollBar();
    // The sum is made in long long and clamped before it becomes an int, so a large step stops at
    // the end of the text.
    const long long target = std::clamp<long long>(bar->value() + lines, bar->minimum(), bar->maximum());
    bar->setValue(static_cast<int>(target));
}

void TextView::UpdateScrollBars()
{
    const std::size_t visible = VisibleLineCount();
    const std::size_t lines = LineCount();
    // The range ends where the last line stands on the bottom row: 100 lines with 30 visible give
    // 0 to 70.
    verticalScrollBar()->setRange(0, static_cast<int>(lines > visible ? lines - visible : 0));
    verticalScrollBar()->setPageStep(static_cast<int>(visible));
    verticalScrollBar()->setSingleStep(1);
    // The widest line in bytes bounds its width in columns closely enough.
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    const long long width = static_cast<long long>(longestLine_) * charWidth + 2 * LeftMargin;
    // The cap keeps the range of an extremely long line within int and leaves room to add the
    // viewport's width to the bar's value.
    const int spare = static_cast<int>(std::min<long long>(width - viewport()->width(), INT32_MAX / 2));
    horizontalScrollBar()->setRange(0, std::max(0, spare));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(charWidth);
}

void TextView::ScrollCaretIntoView()
{
    if (LineCount() == 0)
        return;
    const std::size_t caret = selStart_ + selLength_;
    const std::size_t line = std::min(LineOfPosition(caret), LineCount() - 1);
    const std::size_t first = FirstVisibleLine();
    const std::size_t visible = VisibleLineCount();
    if (line < first)
        verticalScrollBar()->setValue(static_cast<int>(line));
    else if (line >= first + visible)
        verticalScrollBar()->setValue(static_cast<int>(line - visible + 1));

    const std::string_view bytes = Line(line);
    const DisplayLine shown = DecodeLine(bytes, encoding_);
    // A caret inside the line break is taken as standing at the end of the line's text.
    const int x = XOfByte(shown, std::min(caret - LineStart(line), bytes.size()));
    QScrollBar* bar = horizontalScrollBar();
    const int margin = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    if (x < bar->value())
        bar->setValue(std::max(0, x - margin));
    else if (x > bar->value() + viewport()->width() - margin)
        bar->setValue(x - viewport()->width() + margin);
}

// The result counts from the start of the unscrolled line; callers that draw subtract the
// horizontal bar's value.
int TextView::XOfByte(const DisplayLine& line, std::size_t byteOffset) const
{
    return LeftMargin + fontMetrics().horizontalAdvance(line.text, line.CharIndex(byteOffset));
}

std::size_t TextView::PositionAt(const QPoint& point) const
{
    if (LineCount() == 0)
        return 0;
    // A point above the viewport counts as its first row, and one below the text as the last line,
    // so a drag beyond the edges still gives a valid position.
    const long long row = FirstVisibleLine() + std::max(0, point.y()) / LineHeight();
    const std::size_t line = std::min<std::size_t>(static_cast<std::size_t>(row), LineCount() - 1);
    const std::string_view bytes = Line(line);
    const DisplayLine shown = DecodeLine(bytes, encoding_);
    const int x = point.x() + horizontalScrollBar()->value();
    // The byte whose character starts nearest to the left of X.
    std::size_t best = 0;
    int left = LeftMargin;
    for (std::size_t b = 1; b <= bytes.size(); ++b) {
        const int from = shown.CharIndex(best);
        const int to = shown.CharIndex(b);
        // Offset b still lies within the same character, so a position never splits one of several
        // bytes.
        if (to == from)
            continue;
        const int right = left + fontMetrics().horizontalAdvance(shown.text.mid(from, to - from));
        // The middle of a character divides it. If the first one is 10 pixels wide it spans 2 to
        // 12: x = 6 gives the position before it, x = 7 the one after.
        if (x < (left + right) / 2)
            break;
        best = b;
        left = right;
    }
    return LineStart(line) + best;
}

void TextView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const std::size_t first = FirstVisibleLine();
    const std::size_t end = std::min(LineCount(), first + VisibleLineCount() + 1);
    for (std::size_t line = first; line < end; ++line)
        PaintLine(painter, line, static_cast<int>(line - first) * LineHeight());
}

void TextView::PaintLine(QPainter& painter, std::size_t line, int y) const
{
    const DisplayLine shown = DecodeLine(Line(line), encoding_);
    const int scrollX = horizontalScrollBar()->value();
    const int height = LineHeight();
    const int baseline = y + fontMetrics().ascent();
    if (lineColour_[line] != NoMarking) {
        // The mark covers the width of the text, not of the view, so nothing is filled on an empty
        // line.
        const int width = XOfByte(shown, Line(line).size()) - LeftMargin;
        painter.fillRect(LeftMargin - scrollX, y, width, height, LineBackColour(line));
    }
    if (line == currentLine_ && LineCount() > 1) {
        painter.save();
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // A pen one pixel wide draws the right and bottom edges one pixel outside the given size,
        // hence the - 1 on both.
        painter.drawRect(0, y, viewport()->width() - 1, height - 1);
        painter.restore();
    }
    painter.setPen(LineTextColour(line));
    painter.drawText(LeftMargin - scrollX, baseline, shown.text);
    // Drawn last, over the mark and the plain text. Without the focus the selection is kept but
    // not shown.
    if (selLength_ > 0 && hasFocus())
        PaintSelection(painter, line, shown, y);
}

void TextView::PaintSelection(QPainter& painter, std::size_t line, const DisplayLine& shown, int y) const
{
    const std::size_t lineStart = LineStart(line);
    // The two bytes of the line break belong to the line here, so a selection of the break alone
    // still shows as a band. For 5 bytes starting at 7, a selection of 10 to 13 gives from = 3 and
    // to = 5, plus one space's width for the break.
    const std::size_t lineEnd = lines_->End(line) + 2;
    const std::size_t selEnd = selStart_ + selLength_;
    if (selEnd <= lineStart || selStart_ >= lineEnd)
        return;
    const std::size_t length = Line(line).size();
    const std::size_t from = std::max(selStart_, lineStart) - lineStart;
    const std::size_t to = std::min(selEnd - lineStart, length);
    const int scrollX = horizontalScrollBar()->value();
    const int left = XOfByte(shown, std::min(from, length)) - scrollX;
    int right = XOfByte(shown, to) - scrollX;
    if (selEnd > lineStart + length)
        right += fontMetrics().horizontalAdvance(QLatin1Char(' '));  // the selected line break
    const QRect band(left, y, right - left, LineHeight());
    painter.fillRect(band, palette().color(QPalette::Highlight));
    painter.save();
    painter.setClipRect(band);
    painter.setPen(palette().color(QPalette::HighlightedText));
    // The whole line is drawn again from the same origin and clipped to the band, so the selected
    // characters stay exactly where they were.
    painter.drawText(LeftMargin - scrollX, y + fontMetrics().ascent(), shown.text);
    painter.restore();
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The gutter goes first, because its margin sets the viewport's width that the scroll bars are
    // worked out from.
    UpdateGutter();
    UpdateScrollBars();
}

void TextView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // Other buttons take the focus but leave the selection alone. The signal comes last, so its
    // receivers see the new selection.
    if (event->button() == Qt::LeftButton) {
        dragAnchor_ = PositionAt(event->position().toPoint());
        selStart_ = dragAnchor_;
        selLength_ = 0;
        viewport()->update();
    }
    emit mousePressed();
}

void TextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const std::size_t here = PositionAt(event->position().toPoint());
    // The anchor stays where the button went down, and the lower end becomes the start: from
    // anchor 10 to position 4 gives start 4 and length 6.
    selStart_ = std::min(here, dragAnchor_);
    selLength_ = std::max(here, dragAnchor_) - selStart_;
    viewport()->update();
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || LineCount() == 0)
        return;
    const std::size_t line = LineOfPosition(PositionAt(event->position().toPoint()));
    SetCurrentLine(line);
    emit lineDoubleClicked(line);
}

void TextView::keyPressEvent(QKeyEvent* event)
{
    const std::size_t caretLine = LineOfPosition(selStart_ + selLength_);
    // Shift, Alt and Meta are left to the base class; the keypad flag is ignored, so Home and End
    // on the keypad work as well.
    if (LineCount() > 0 && (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)
        && (event->modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier)) == Qt::NoModifier) {
        const bool wholeText = event->modifiers() & Qt::ControlModifier;
        const std::size_t line = wholeText ? (event->key() == Qt::Key_Home ? 0 : LineCount() - 1) : caretLine;
        MoveCaretTo(event->key() == Qt::Key_Home ? LineStart(line) : lines_->End(line));
        // A line starts at LeftMargin, so ScrollCaretIntoView may leave the bar a pixel or two
        // short of the left end.
        if (event->key() == Qt::Key_Home)
            horizontalScrollBar()->setValue(0);
    } else if (event->matches(QKeySequence::Copy)) {
        Copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        SetSelStart(0);
        SetSelLength(TextLength());
    } else {
        QAbstractScrollArea::keyPressEvent(event);  // arrows and pages scroll
    }
}

void TextView::Copy() const
{
    if (selLength_ == 0)
        return;
    // The bytes are taken with their CR LF and decoded in the encoding shown now. With nothing
    // selected the clipboard keeps its content.
    const std::string_view selected = Text().substr(selStart_, selLength_);
    QApplication::clipboard()->setText(DecodeText(selected, encoding_));
}

void TextView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // PaintLine shows the selection only with the focus, so gaining or losing it needs a repaint.
    viewport()->update();
}

void TextView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // The gutter's width, the lines per page and the width of a column all come from the font's
    // metrics.
    if (event->type() == QEvent::FontChange) {
        UpdateGutter();
        UpdateScrollBars();
    }
}
