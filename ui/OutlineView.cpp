#include "OutlineView.h"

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

void OutlineView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit leftClicked();
}
