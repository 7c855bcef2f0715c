/*
 * Tree of header cells. Each item stores one value per role and owns child items keyed by (row,
 * column), which insertChild creates and clear deletes; the destructor runs clear. The model uses
 * one root whose children are its cells.
 */
#include "GridTableHeaderItem.h"

GridTableHeaderItem::GridTableHeaderItem(int row, int column, GridTableHeaderItem* parent)
    : m_parent(parent), m_row(row), m_column(column)
{
}

GridTableHeaderItem::~GridTableHeaderItem()
{
    clear();
}

GridTableHeaderItem* GridTableHeaderItem::child(int row, int column) const
{
    // A missing cell gives nullptr, so a caller can create it on demand.
    return m_children.value(qMakePair(row, column), nullptr);
}

GridTableHeaderItem* GridTableHeaderItem::insertChild(int row, int column)
{
    const auto key = qMakePair(row, column);
    // A second insert at the same place replaces the first cell.
    delete m_children.take(key);
    auto* item = new GridTableHeaderItem(row, column, this);
    m_children.insert(key, item);
    return item;
}

QVariant GridTableHeaderItem::data(int role) const
{
    return m_roleData.value(role);
}

void GridTableHeaderItem::setData(const QVariant& value, int role)
{
    m_roleData.insert(role, value);
}

void GridTableHeaderItem::clear()
{
    const auto children = m_children;
    m_children.clear();
    for (GridTableHeaderItem* item : children) {
        item->clear();
        delete item;
    }
}
