#pragma once

#include <QAbstractTableModel>

class SnipeTable;

// Shows the snipe table in the grid. Table row r (r >= 1) is model row r - 1: the table's row 0
// holds the headings, which the view draws as its header. The table is only changed on the
// window thread, and the one who changes it tells the model which part changed.
class SnipeTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SnipeTableModel(SnipeTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    SnipeTable& table() { return m_table; }

    // After a rebuild or a change of the column count: everything may have changed.
    void tableReplaced();
    // After cells of one column changed in table rows first..last.
    void cellsChanged(int column, int firstRow, int lastRow);

private:
    SnipeTable& m_table;
};
