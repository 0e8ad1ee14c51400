/*
 * Serves the snipe table's cells to Qt straight from the table, keeping no copy, so a read always
 * gives the table's present contents. Reads come in by model index and are shifted one row down,
 * past the headings. The two notifying methods change no data and only emit signals. They must be
 * called after the table has changed, because SnipeSortFilter reads the table again while it
 * handles them.
 */
#include "grid/SnipeTableModel.h"

#include "table/BidAmount.h"
#include "table/SnipeTable.h"

SnipeTableModel::SnipeTableModel(SnipeTable& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table) {}

int SnipeTableModel::rowCount(const QModelIndex& parent) const {
    // A table of 5 rows gives 4 model rows. A valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_table.rowCount() - 1;
}

int SnipeTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_table.columnCount();
}

QVariant SnipeTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int column = index.column();
    const int tableRow = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(m_table.cell(column, tableRow));
    case OutbidRole:
        return isRowOutbid(tableRow);
    case Qt::AccessibleTextRole: {
        // An empty cell still says something, so a screen reader does not skip it silently.
        const std::string& text = m_table.cell(column, tableRow);
        return text.empty() ? QStringLiteral("empty") : QString::fromStdString(text);
    }
    case Qt::AccessibleDescriptionRole:
        return accessibleDescription(column, tableRow);
    default:
        return {};
    }
}

bool SnipeTableModel::isRowOutbid(int tableRow) const {
    return isOutbid(m_table.cell(ColHighBid, tableRow), m_table.cell(ColMaxBid, tableRow));
}

QString SnipeTableModel::accessibleDescription(int column, int tableRow) const {
    // Row 0 supplies the column's heading, so the whole may read "Time To End of item 123,
    // outbid".
    QString description = QString::fromStdString(m_table.cell(column, 0));
    const std::string& itemId = m_table.cell(ColItemId, tableRow);
    if (!itemId.empty())
        description += QStringLiteral(" of item ") + QString::fromStdString(itemId);
    if (isRowOutbid(tableRow))
        description += QStringLiteral(", outbid");
    return description;
}

QVariant SnipeTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return {};
    return QString::fromStdString(m_table.cell(section, 0));
}

void SnipeTableModel::tableReplaced() {
    // The new contents are already in place; SnipeSortFilter rebuilds its row mapping on the
    // second signal.
    beginResetModel();
    endResetModel();
}

void SnipeTableModel::cellsChanged(int column, int firstRow, int lastRow) {
    // A bad range is dropped whole, not clipped: with 4 table rows, 2..4 emits nothing, while 2..3
    // reports model rows 1..2.
    if (firstRow < 1 || lastRow < firstRow || lastRow >= m_table.rowCount())
        return;
    // A bid decides whether its row is outbid, which every cell of the row shows and tells.
    if (column == ColHighBid || column == ColMaxBid) {
        // Without a role list the signal covers all roles, OutbidRole included.
        emit dataChanged(index(firstRow - 1, 0), index(lastRow - 1, m_table.columnCount() - 1));
        return;
    }
    emit dataChanged(index(firstRow - 1, column), index(lastRow - 1, column),
                     {Qt::DisplayRole, Qt::AccessibleTextRole, Qt::AccessibleDescriptionRole});
}
