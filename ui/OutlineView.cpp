#include "OutlineView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleFactory>

OutlineView::OutlineView(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setIndentation(19);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setUniformRowHeights(true);
    setAnimated(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The classic style draws the dotted lines that join an entry to its parent.
    if (QStyle* lined = QStyleFactory::create(QStringLiteral("Windows"))) {
        lined->setParent(this);
        setStyle(lined);
    }
}

void OutlineView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QModelIndex before = currentIndex();
    QTreeView::mousePressEvent(event);
    pressMovedCurrent_ = currentIndex() != before;
}

void OutlineView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // A press that moved the current entry was reported by the move itself.
    const bool moved = pressMovedCurrent_;
    pressMovedCurrent_ = false;
    if (!moved)
        emit chosenAgain();
}

void OutlineView::keyPressEvent(QKeyEvent* event)
{
    QTreeView::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit chosenAgain();
}
