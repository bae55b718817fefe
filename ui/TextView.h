// A view of a text of any size, which the user reads and selects in but does
// not type into. The text is one byte buffer in which every line is followed
// by CR LF, so a position is a byte offset into it and each line break counts
// two. A form's lines are shown as their owner keeps them and changed only
// by that owner; a text given to SetText is the view's own, and
// ReplaceSelection edits it. Only the lines in sight are decoded and drawn;
// colours are kept per line, which is all the marking commands need. A
// gutter on the left numbers the lines; the current line (where a command
// placed the caret) is framed.
#pragma once

#include "DisplayText.h"
#include "LineList.h"

#include <QAbstractScrollArea>
#include <QColor>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TextView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TextView(QWidget* parent = nullptr);

    // Shows the lines, each followed by CR LF, without copying or owning
    // them: their owner tells the view of changes, and calls again when the
    // list was replaced. Nothing shows an empty text.
    void ShowLines(const LineList* lines);
    // These lines changed in place; every line kept its number.
    void LinesChanged(const std::vector<std::size_t>& lines);
    // Shows Text split into lines as LineList splits it, in a list of the
    // view's own, which ReplaceSelection may then edit.
    void SetText(std::string_view text);
    std::string_view Text() const { return lines_->Joined(); }
    std::size_t TextLength() const { return lines_->Joined().size(); }
    std::size_t LineCount() const { return lines_->size(); }
    std::size_t LineStart(std::size_t line) const { return lines_->Start(line); }
    std::string_view Line(std::size_t line) const;
    TextEncoding Encoding() const { return encoding_; }
    // Shows the same bytes read in another encoding.
    void SetEncoding(TextEncoding encoding);

    // The line shown as current: framed, and its number in bold.
    void SetCurrentLine(std::size_t line);
    std::size_t CurrentLine() const { return currentLine_; }
    // The width of the line-number gutter, in pixels.
    int GutterWidth() const;

    // Moves both ends of the selection to Pos.
    void SetSelStart(std::size_t pos);
    // Moves the end of the selection to start + Length and brings it into view.
    void SetSelLength(std::size_t length);
    std::size_t SelStart() const { return selStart_; }
    std::size_t SelLength() const { return selLength_; }

    // Colours every line the selection touches. An invalid Back keeps each
    // line's background.
    void ColourSelection(const QColor& text, const QColor& back);
    // Colours each of Lines as ColourSelection colours a selection of it,
    // all at once: the selection stays where it is.
    void ColourLines(const std::vector<std::size_t>& lines, const QColor& text, const QColor& back);
    QColor LineTextColour(std::size_t line) const;
    QColor LineBackColour(std::size_t line) const;
    QColor DefaultTextColour() const;
    QColor DefaultBackColour() const;

    // Replaces the selected bytes, which must lie within one line, by Bytes,
    // which must hold no line break. The bytes are kept exactly as given.
    // Only a text of the view's own (SetText) can be edited.
    void ReplaceSelection(std::string_view bytes);

    std::size_t FirstVisibleLine() const;
    // Scrolls down (positive) or up (negative), stopping at either end.
    void ScrollLines(long long lines);
    std::size_t VisibleLineCount() const;

    void Copy() const;

signals:
    // After the view's own handling of the press.
    void mousePressed();
    // A double-click on Line.
    void lineDoubleClicked(std::size_t line);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class LineNumberGutter;
    struct Colours {
        QRgb text;
        QRgb back;
    };

    void TextChanged();
    std::size_t LineOfPosition(std::size_t pos) const;
    std::uint8_t ColourIndex(const Colours& colours);
    void SetLineColour(std::size_t line, std::uint8_t index);
    void ResetLineColours(std::size_t first, std::size_t last);
    void ScrollCaretIntoView();
    void UpdateScrollBars();
    int LineHeight() const;
    int XOfByte(const DisplayLine& line, std::size_t byteOffset) const;
    std::size_t PositionAt(const QPoint& viewportPoint) const;
    void PaintLine(QPainter& painter, std::size_t line, int y) const;
    void PaintSelection(QPainter& painter, std::size_t line, const DisplayLine& shown, int y) const;
    void PaintGutter(QPaintEvent* event);
    void UpdateGutter();
    // Home, End, Ctrl+Home, Ctrl+End: the caret to Pos, which becomes the
    // current line, brought into view.
    void MoveCaretTo(std::size_t pos);

    const LineList* lines_ = &noLines_;
    std::unique_ptr<LineList> ownLines_;
    static const LineList noLines_;
    std::size_t longestLine_ = 0;
    TextEncoding encoding_ = TextEncoding::Utf8;

    // Per-line index into palette_; entry 0 is "no marking". The lines with
    // another index are remembered so that clearing marks costs only them.
    std::vector<std::uint8_t> lineColour_;
    std::vector<Colours> palette_;
    std::vector<std::size_t> colouredLines_;

    QWidget* gutter_ = nullptr;
    std::size_t currentLine_ = 0;
    std::size_t selStart_ = 0;
    std::size_t selLength_ = 0;
    std::size_t dragAnchor_ = 0;
};
