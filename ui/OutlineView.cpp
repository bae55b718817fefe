/*
 * Adapts QTreeView so that a choice of the current entry is also reported when nothing moves, and
 * so that its own expanding stops at ExpandedLevels. A press records whether it moved the current
 * entry, and the release that follows uses that record to decide on chosenAgain.
 */
#include "OutlineView.h"

#include <QKeyEvent>

#include <QMouseEvent>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>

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
        // setStyle does not take ownership, so the view becomes the style's parent and deletes it.
        lined->setParent(this);
        setStyle(lined);
    }
}

OutlineView::WidthHeld::WidthHeld(OutlineView& view)
    : header_(*view.header()), mode_(view.header()->sectionResizeMode(0))
{
    // Any other mode is left alone, here and in the destructor; setting the old mode again there
    // fits the column once.
    if (mode_ == QHeaderView::ResizeToContents)
        header_.setSectionResizeMode(QHeaderView::Interactive);
}

OutlineView::WidthHeld::~WidthHeld()
{
    if (mode_ == QHeaderView::ResizeToContents)
        header_.setSectionResizeMode(QHeaderView::ResizeToContents);
}

namespace {

// 1 for an entry at the top level.
int LevelOf(QModelIndex index)
{
    int level = 0;
    for (; index.isValid(); index = index.parent())
        ++level;
    return level;
}

} // namespace

void OutlineView::ExpandEntries(int levels)
{
    if (levels <= ExpandedLevels)
        expandAll();
    else
        expandToDepth(ExpandedLevels - 1);
}

void OutlineView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QModelIndex shown = index;
    // An entry at level 70 climbs six parents to level 64; the base class then expands only that
    // one's ancestors.
    for (int level = LevelOf(index); level > ExpandedLevels; --level)
        shown = shown.parent();
    QTreeView::scrollTo(shown, hint);
}

void OutlineView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // The base class never sees other buttons, so they cannot move the current entry; the
        // ignored event goes on to the parent widget.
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
    // Cleared so that a later release without its own press here, as the second one of a double
    // click, does not reuse it.
    pressMovedCurrent_ = false;
    if (!moved)
        emit chosenAgain();
}

void OutlineView::keyPressEvent(QKeyEvent* event)
{
    // "*" expands everything below the current entry, as deep as that goes.
    if (event->key() == Qt::Key_Asterisk && currentIndex().isValid() && itemsExpandable()) {
        const int below = ExpandedLevels - LevelOf(currentIndex());
        // From level 10 this goes 54 levels down, to 64. At level 65 the difference is -1, which
        // expandRecursively takes as no limit, hence the floor of 0.
        expandRecursively(currentIndex(), std::max(0, below));
        return;
    }
    QTreeView::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit chosenAgain();
}
