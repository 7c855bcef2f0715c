#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QSortFilterProxyModel>

class TDBLevel;

// The database tree as a two-column item model (name, date) for the
// database dialog. Every valid index carries its level as internal pointer;
// the levels are read directly and owned by the tree. The selection mode
// cuts the tree: mode 1 shows no children below objects, modes 2 and 3 none
// below tests.
//
// The model counts the rows it has announced per level. Actions append new
// levels to the tree behind its back; SyncWithTree announces them as
// inserted rows afterwards, so the views never see a row count change
// without notice.
class TDatabaseTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum TColumn { ColumnName = 0, ColumnDate = 1, ColumnCount = 2 };

    TDatabaseTreeModel(QObject* parent, TDBLevel* root, int mode);

    int Mode() const { return m_Mode; }
    TDBLevel* RootLevel() const { return m_Root; }

    // The level of an index; the root for an invalid one.
    TDBLevel* LevelOf(const QModelIndex& index) const;
    // The column-0 index of a level shown by the model; invalid for the root.
    QModelIndex IndexOf(TDBLevel* level) const;
    // Whether the mode cuts the tree at this level (no rows below it).
    bool IsCut(const TDBLevel* level) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Removes the levels of the rows from disk and from the tree, one by
    // one; stops at the first level that could not be removed from disk
    // (the operator is told) and answers false.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    // Announces the children appended to shown levels since they were
    // counted, and a data change of the given level (renamed, new comment
    // or time). Run after every level action.
    void SyncWithTree(TDBLevel* changed = nullptr);

    // Rebuilds the tree from the data folder inside a model reset. False
    // when the reload had to wait because the tree is in use elsewhere.
    bool Reload();

private:
    int KnownRows(TDBLevel* level) const;
    void ForgetBranch(TDBLevel* level);

    int m_Mode;
    TDBLevel* m_Root;
    // Rows announced per level, filled when a level's rows are first asked for.
    mutable QHash<const TDBLevel*, int> m_Rows;
    // Measurements are numbered by their place; the numbers of the rows
    // after a removal change only with the data change that follows it.
    const TDBLevel* m_HeldParent = nullptr;
    int m_HeldFrom = 0;
};

// Sort proxy between the tree model and the view: the proxy's standard
// comparison of the display values (text for names, date and time for dates).
class TDatabaseSortModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
};
