#include "OutlineModel.h"

#include "DisplayText.h"

OutlineModel::OutlineModel(QObject* parent) : QAbstractItemModel(parent) {}

void OutlineModel::Clear()
{
    if (!rebuilding_) {
        beginResetModel();
        rebuilding_ = true;
    }
    entries_.Clear();
}

Outline::Entry OutlineModel::AddChild(Entry parent, std::string label)
{
    return entries_.AddChild(parent, std::move(label));
}

void OutlineModel::FullExpand()
{
    if (rebuilding_) {
        rebuilding_ = false;
        endResetModel();
    }
    emit fullExpandRequested();
}

Outline::Entry OutlineModel::EntryOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<Entry>(index.internalId()) : NoEntry;
}

std::string_view OutlineModel::Label(const QModelIndex& index) const
{
    return entries_.Label(EntryOf(index));
}

QModelIndex OutlineModel::IndexOf(Entry entry) const
{
    if (entry == NoEntry)
        return QModelIndex();
    return createIndex(static_cast<int>(entries_.Row(entry)), 0, static_cast<quintptr>(entry));
}

QModelIndex OutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    if (rebuilding_ || row < 0 || column != 0)
        return QModelIndex();
    const auto& children = entries_.Children(EntryOf(parent));
    if (static_cast<std::size_t>(row) >= children.size())
        return QModelIndex();
    return createIndex(row, 0, static_cast<quintptr>(children[static_cast<std::size_t>(row)]));
}

QModelIndex OutlineModel::parent(const QModelIndex& child) const
{
    if (rebuilding_ || !child.isValid())
        return QModelIndex();
    return IndexOf(entries_.Parent(EntryOf(child)));
}

int OutlineModel::rowCount(const QModelIndex& parent) const
{
    if (rebuilding_ || parent.column() > 0)
        return 0;
    return static_cast<int>(entries_.Children(EntryOf(parent)).size());
}

int OutlineModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant OutlineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return DecodeText(Label(index));
}

Qt::ItemFlags OutlineModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (entries_.Children(EntryOf(index)).empty())
        flags |= Qt::ItemNeverHasChildren;  // spares the view a question per leaf
    return flags;
}
