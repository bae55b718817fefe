// The outline's tree view. Only the left button chooses an entry; a press of
// another button leaves the current entry where it is. The view reports when
// the current entry is chosen again without moving (a left click on it, or
// Enter), which the current-changed signal of its selection model does not.
//
// The tree view lays out its expanded entries by a call for each level, so
// a form nested tens of thousands deep, all expanded, would overflow the
// stack. The view expands by itself (on open, for "*", to bring an entry
// into sight) no deeper than ExpandedLevels; deeper entries are expanded on
// demand, a level a click.
#pragma once

#include <QHeaderView>
#include <QTreeView>

class OutlineView : public QTreeView {
    Q_OBJECT

public:
    explicit OutlineView(QWidget* parent = nullptr);

    static constexpr int ExpandedLevels = 64;

    // Shows every entry expanded, or the first ExpandedLevels levels of an
    // outline Levels deep that is deeper.
    void ExpandEntries(int levels);
    // Brings Index into sight, expanding its ancestors; for an entry deeper
    // than ExpandedLevels, the deepest ancestor shown instead.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // While one lives, the column keeps its width, and it is fitted to the
    // entries once afterwards: a column fitted to its contents measures
    // every entry in sight at each change the model reports, and a clear
    // of many objects reports many.
    class WidthHeld {
    public:
        explicit WidthHeld(OutlineView& view);
        ~WidthHeld();
        WidthHeld(const WidthHeld&) = delete;
        WidthHeld& operator=(const WidthHeld&) = delete;

    private:
        QHeaderView& header_;
        QHeaderView::ResizeMode mode_;
    };

signals:
    // After the view's own handling of the click or key.
    void chosenAgain();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool pressMovedCurrent_ = false;
};
