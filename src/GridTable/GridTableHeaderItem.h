#pragma once

#include <QHash>
#include <QPair>
#include <QVariant>

// One cell of a grid header: its position, its data per role and the
// cells below it (the root item holds the model's cells).
class GridTableHeaderItem
{
public:
    GridTableHeaderItem(int row = 0, int column = 0, GridTableHeaderItem* parent = nullptr);
    ~GridTableHeaderItem();

    GridTableHeaderItem(const GridTableHeaderItem&) = delete;
    GridTableHeaderItem& operator=(const GridTableHeaderItem&) = delete;

    GridTableHeaderItem* child(int row, int column) const;
    GridTableHeaderItem* insertChild(int row, int column);

    QVariant data(int role) const;
    void setData(const QVariant& value, int role);

    void clear();

    GridTableHeaderItem* parent() const { return m_parent; }
    int row() const { return m_row; }
    int column() const { return m_column; }

private:
    GridTableHeaderItem* m_parent;
    int m_row;
    int m_column;
    QHash<QPair<int, int>, GridTableHeaderItem*> m_children;
    QHash<int, QVariant> m_roleData;
};
