#include "grid/SnipeTableModel.h"

#include "table/SnipeTable.h"

SnipeTableModel::SnipeTableModel(SnipeTable& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table) {}

int SnipeTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_table.rowCount() - 1;
}

int SnipeTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_table.columnCount();
}

QVariant SnipeTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    if (role == Qt::ToolTipRole)
        return {};
    return QString::fromStdString(m_table.cell(index.column(), index.row() + 1));
}

QVariant SnipeTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return {};
    return QString::fromStdString(m_table.cell(section, 0));
}

void SnipeTableModel::tableReplaced() {
    beginResetModel();
    endResetModel();
}

void SnipeTableModel::cellsChanged(int column, int firstRow, int lastRow) {
    if (firstRow < 1 || lastRow < firstRow || lastRow >= m_table.rowCount())
        return;
    emit dataChanged(index(firstRow - 1, column), index(lastRow - 1, column), {Qt::DisplayRole});
}
