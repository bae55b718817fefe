// The outline of the loaded form as a Qt item model. It presents the
// document's outline without copying it; the tree view reads it lazily, so
// an outline of a hundred thousand entries costs no widget per entry.
#pragma once

#include "Outline.h"

#include <QAbstractItemModel>

#include <string>
#include <utility>
#include <vector>

class OutlineModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit OutlineModel(QObject* parent = nullptr);

    // Presents Entries from now on (nothing for none): the one reset of the
    // model. Every entry is then shown expanded.
    void Show(const MemoryOutline* entries);

    // The label of the entry at Index, as bytes, to be shown.
    std::string Label(const QModelIndex& index) const;
    // How many levels the entries have: 1 for a form of one object.
    int Levels() const { return levels_; }
    const MemoryOutline& Entries() const { return *entries_; }
    QModelIndex IndexOf(Outline::Entry entry) const;
    // The entry of the object whose header is on Line (1-based); invalid
    // when none is.
    QModelIndex IndexAtLine(std::size_t line) const;
    static Outline::Entry EntryOf(const QModelIndex& index);

    // A cleared entry is shown struck out and grey; its label stays.
    void SetCleared(Outline::Entry entry, bool cleared);
    // The same for many entries, in outline order, each with its state: the
    // view hears once for each run of siblings, not once per entry.
    void SetCleared(const std::vector<std::pair<Outline::Entry, bool>>& entries);
    bool IsCleared(Outline::Entry entry) const;

    // The class the form's class inherits from (empty when unknown), which
    // the tooltip of an inherited entry names. Inherited and inline entries
    // are shown in italics and the link colour: their objects come from
    // another form.
    void SetAncestorClass(const QString& className) { ancestorClass_ = className; }
    // Where the entry's object comes from, when another form declares it.
    QString Origin(Outline::Entry entry) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Every entry should now be shown expanded; the entries are Levels deep.
    void fullExpandRequested(int levels);

private:
    static const MemoryOutline noEntries_;
    const MemoryOutline* entries_ = &noEntries_;
    std::vector<bool> cleared_;
    int levels_ = 0;
    QString ancestorClass_;
};
