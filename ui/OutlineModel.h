// The outline of the loaded form as a Qt item model. The outline builder
// fills it through the Outline operations; the tree view reads it lazily, so
// an outline of a hundred thousand entries costs no widget per entry.
#pragma once

#include "Outline.h"

#include <QAbstractItemModel>

#include <string>

class OutlineModel : public QAbstractItemModel, public Outline {
    Q_OBJECT

public:
    explicit OutlineModel(QObject* parent = nullptr);

    // Outline: Clear begins a rebuild that FullExpand ends.
    void Clear() override;
    Entry AddChild(Entry parent, std::string label) override;
    void FullExpand() override;

    // The label of the entry at Index, as bytes.
    std::string_view Label(const QModelIndex& index) const;
    const MemoryOutline& Entries() const { return entries_; }
    QModelIndex IndexOf(Entry entry) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Every entry should now be shown expanded.
    void fullExpandRequested();

private:
    static Entry EntryOf(const QModelIndex& index);

    MemoryOutline entries_;
    bool rebuilding_ = false;
};
