#pragma once

#include <QAbstractTableModel>

class GridTableHeaderItem;

// Table model of a grid header: one cell per level and section, holding
// its text, size hint, colours and spans. Cells are created on first use.
class GridTableHeaderModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum HeaderRole {
        ColumnSpanRole = Qt::UserRole + 1,
        RowSpanRole = Qt::UserRole + 2,
    };

    GridTableHeaderModel(int rows, int columns, QObject* parent = nullptr);
    ~GridTableHeaderModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int rows;
    int columns;
    GridTableHeaderItem* root;
};
