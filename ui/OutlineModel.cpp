/*
 * Serves a borrowed outline to Qt's model interface, with the entry number as each index's
 * internal id, so that an index leads straight back to its entry. Show swaps the outline and
 * resets the state kept beside it; the outline must then live until the next Show. The cleared
 * flags are the only state held for each entry, and a change of them reaches the view through
 * dataChanged. data turns flags and object kind into text, font, colour and tooltip.
 */
#include "OutlineModel.h"

#include "DisplayText.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

const MemoryOutline OutlineModel::noEntries_;

OutlineModel::OutlineModel(QObject* parent) : QAbstractItemModel(parent) {}

void OutlineModel::Show(const MemoryOutline* entries)
{
    // The pointer, the flags and the depth change between begin and end of the reset, so the view
    // never reads a mixture of old and new.
    beginResetModel();
    entries_ = entries ? entries : &noEntries_;
    cleared_.assign(entries_->size(), false);
    // A parent comes before its children: one pass finds every depth.
    std::vector<int> depth(entries_->size(), 1);
    levels_ = 0;
    // Parents of none, 0 and 1 give depths 1, 2 and 3, so levels_ becomes 3; an empty outline
    // leaves it 0.
    for (std::size_t e = 0; e < depth.size(); ++e) {
        const Outline::Entry parent = entries_->Parent(static_cast<Outline::Entry>(e));
        if (parent != Outline::NoEntry)
            depth[e] = depth[static_cast<std::size_t>(parent)] + 1;
        levels_ = std::max(levels_, depth[e]);
    }
    endResetModel();
    // Sent after the reset has ended, when the view can ask for the new entries.
    emit fullExpandRequested(levels_);
}

Outline::Entry OutlineModel::EntryOf(const QModelIndex& index)
{
    // An invalid index is the invisible root in Qt, so it becomes NoEntry; Children and Parent are
    // used with the same meaning.
    return index.isValid() ? static_cast<Outline::Entry>(index.internalId()) : Outline::NoEntry;
}

std::string OutlineModel::Label(const QModelIndex& index) const
{
    return entries_->Label(EntryOf(index));
}

QModelIndex OutlineModel::IndexOf(Outline::Entry entry) const
{
    if (entry == Outline::NoEntry)
        return QModelIndex();
    // Row must agree with the entry's place in Children, because index() builds its indexes from
    // that and Qt compares row and id alike.
    return createIndex(static_cast<int>(entries_->Row(entry)), 0, static_cast<quintptr>(entry));
}

QModelIndex OutlineModel::IndexAtLine(std::size_t line) const
{
    return IndexOf(entries_->EntryAtLine(line));
}

void OutlineModel::SetCleared(Outline::Entry entry, bool cleared)
{
    const auto slot = static_cast<std::size_t>(entry);
    // An entry outside the outline, or a state it already has, sends no signal.
    if (slot >= cleared_.size() || cleared_[slot] == cleared)
        return;
    cleared_[slot] = cleared;
    const QModelIndex index = IndexOf(entry);
    emit dataChanged(index, index, {Qt::FontRole, Qt::ForegroundRole});
}

void OutlineModel::SetCleared(const std::vector<std::pair<Outline::Entry, bool>>& entries)
{
    // The rows that changed under one parent, from First to Last.
    struct Run {
        std::size_t first;
        std::size_t last;
    };
    // Runs are gathered first and reported after every flag is set, so the view repaints from the
    // final state.
    std::vector<std::pair<Outline::Entry, Run>> runs;
    for (const auto& [entry, cleared] : entries) {
        const auto slot = static_cast<std::size_t>(entry);
        if (slot >= cleared_.size() || cleared_[slot] == cleared)
            continue;
        cleared_[slot] = cleared;
        const Outline::Entry parent = entries_->Parent(entry);
        const std::size_t row = entries_->Row(entry);
        // Siblings come in outline order; a run also spans the rows between.
        auto run = std::find_if(runs.rbegin(), runs.rend(), [parent](const auto& r) { return r.first == parent; });
        // Only one of the last eight runs is extended; a parent further back gets a new run. Rows
        // 2, 3 and 5 under one parent become a single run from 2 to 5, and row 4 is merely
        // repainted.
        if (run != runs.rend() && run - runs.rbegin() < 8)
            run->second.last = std::max(run->second.last, row);
        else
            runs.push_back({parent, Run{row, row}});
    }
    for (const auto& [parent, run] : runs) {
        // For entries at the top level this is the invalid index, which is the parent Qt expects
        // there.
        const QModelIndex parentIndex = IndexOf(parent);
        emit dataChanged(index(static_cast<int>(run.first), 0, parentIndex), index(static_cast<int>(run.last), 0, parentIndex),
                         {Qt::FontRole, Qt::ForegroundRole});
    }
}

bool OutlineModel::IsCleared(Outline::Entry entry) const
{
    const auto slot = static_cast<std::size_t>(entry);
    return slot < cleared_.size() && cleared_[slot];
}

QString OutlineModel::Origin(Outline::Entry entry) const
{
    const ObjectKind kind = entries_->Kind(entry);
    if (kind == ObjectKind::Inline)
        return QStringLiteral("frame ") + DecodeText(entries_->Class(entry)) + QStringLiteral(": its objects come from the frame's form");
    if (kind != ObjectKind::Inherited)
        return QString();
    // Inside a frame, an inherited object is the frame's.
    for (Outline::Entry above = entries_->Parent(entry); above != Outline::NoEntry; above = entries_->Parent(above)) {
        if (entries_->Kind(above) == ObjectKind::Inline)
            return QStringLiteral("inherited from ") + DecodeText(entries_->Class(above)) + QStringLiteral(" (frame)");
    }
    return QStringLiteral("inherited from ") + (ancestorClass_.isEmpty() ? QStringLiteral("an ancestor form") : ancestorClass_);
}

QModelIndex OutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column != 0)
        return QModelIndex();
    const EntryRange children = entries_->Children(EntryOf(parent));
    if (static_cast<std::size_t>(row) >= children.size())
        return QModelIndex();
    return createIndex(row, 0, static_cast<quintptr>(children[static_cast<std::size_t>(row)]));
}

QModelIndex OutlineModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    return IndexOf(entries_->Parent(EntryOf(child)));
}

int OutlineModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(entries_->Children(EntryOf(parent)).size());
}

int OutlineModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant OutlineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return DecodeText(Label(index));
    case Qt::FontRole: {
        const bool cleared = IsCleared(EntryOf(index));
        const bool fromElsewhere = entries_->Kind(EntryOf(index)) != ObjectKind::Object;
        // An empty value leaves the view's own font in use.
        if (!cleared && !fromElsewhere)
            return QVariant();
        QFont font;
        // Both marks can apply at once: a cleared inherited entry is italic and struck out.
        font.setStrikeOut(cleared);
        font.setItalic(fromElsewhere);
        return font;
    }
    case Qt::ForegroundRole:
        // Grey is tested first, so a cleared entry loses the link colour.
        if (IsCleared(EntryOf(index)))
            return QBrush(QColor(Qt::gray));
        if (entries_->Kind(EntryOf(index)) != ObjectKind::Object)
            return QGuiApplication::palette().brush(QPalette::Link);
        return QVariant();
    case Qt::ToolTipRole: {
        const QString origin = Origin(EntryOf(index));
        return origin.isEmpty() ? QVariant() : QVariant(origin);
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags OutlineModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (entries_->Children(EntryOf(index)).empty())
        flags |= Qt::ItemNeverHasChildren;  // spares the view a question per leaf
    return flags;
}
