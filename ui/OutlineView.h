// The outline's tree view. Only the left button chooses an entry; a press of
// another button leaves the current entry where it is. The view reports when
// the current entry is chosen again without moving (a left click on it, or
// Enter), which the current-changed signal of its selection model does not.
#pragma once

#include <QTreeView>

class OutlineView : public QTreeView {
    Q_OBJECT

public:
    explicit OutlineView(QWidget* parent = nullptr);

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
