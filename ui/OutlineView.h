// The outline's tree view. It reports a click of the left button once the
// view has handled it, so the entry selected by that click is the selected
// one; keyboard moves and other buttons report nothing.
#pragma once

#include <QTreeView>

class OutlineView : public QTreeView {
    Q_OBJECT

public:
    explicit OutlineView(QWidget* parent = nullptr);

signals:
    void leftClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
