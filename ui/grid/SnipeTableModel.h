#pragma once

#include <QAbstractTableModel>

class SnipeTable;

// Shows the snipe table in the grid. Table row r (r >= 1) is model row r - 1: the table's row 0
// holds the headings, which the view draws as its header. The table is only changed on the
// window thread, and the one who changes it tells the model which part changed.
class SnipeTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // True for every cell of a row whose high bid has passed its maximum bid: the one decision
    // the grid paints and assistive technology hears.
    static constexpr int OutbidRole = Qt::UserRole + 1;

    explicit SnipeTableModel(SnipeTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Besides the text: OutbidRole, and for assistive technology the cell's text (or "empty")
    // and a description naming its column, its item and, for an outbid row, "outbid".
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    SnipeTable& table() { return m_table; }

    // After a rebuild or a change of the column count: everything may have changed.
    void tableReplaced();
    // After cells of one column changed in table rows first..last. A changed bid changes its
    // whole row (whether it is outbid).
    void cellsChanged(int column, int firstRow, int lastRow);

private:
    bool isRowOutbid(int tableRow) const;
    QString accessibleDescription(int column, int tableRow) const;

    SnipeTable& m_table;
};
