/*
 * Keeps the snipes in a grid of text cells with side arrays indexed by the same row number. The
 * grid gets its full size in the constructor, so a rebuild changes contents but never the number
 * of allocated rows. NextRow bounds the searches for snipes, while the row count also includes the
 * blank row of an empty table.
 */
#include "table/SnipeTable.h"

#include <algorithm>

namespace {

const char* const kHeadings[kMaxColumns] = {
    "eBay Item ID", "Item Title",  "Group",         "High Bid",        "Max Bid",
    "Offset",       "Time To End", "Status (Main)", "Status (Mirror)", "Comment",
};

// A static string lets cell return a reference even for an index outside the table.
const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

bool inTable(int column, int row) {
    return column >= 0 && column < kMaxColumns && row >= 0 && row < kSnipeTableRows;
}

} // namespace

SnipeTable::SnipeTable() : m_cells(kSnipeTableRows) {
    for (int column = 0; column < kMaxColumns; ++column)
        m_cells[0][column] = kHeadings[column];
}

void SnipeTable::useCommentColumn() {
    m_columnCount = 10;
}

const std::string& SnipeTable::cell(int column, int row) const {
    if (!inTable(column, row))
        return emptyText();
    return m_cells[row][column];
}

void SnipeTable::setCell(int column, int row, std::string_view text) {
    if (inTable(column, row))
        m_cells[row][column].assign(text);
}

int SnipeTable::rowOfItem(std::string_view itemId) const {
    if (itemId.empty())
        return 0;
    const int end = std::clamp(NextRow.load(), 1, kSnipeTableRows);
    for (int row = 1; row < end; ++row) {
        if (m_cells[row][ColItemId] == itemId)
            return row;
    }
    return 0;
}

void SnipeTable::rebuild(const MergedList& list) {
    // This has to be read before NextRow is overwritten, as it tells how far the old list reached.
    // Going from 5 snipes to 3, it is 6 and filledEnd is 4, so rows 4 and 5 are emptied.
    const int previousEnd = std::clamp(NextRow.load(), 1, kSnipeTableRows);
    // The rows the list fills are written over below; only those past it are emptied.
    const int filledEnd = 1 + static_cast<int>(std::min<std::size_t>(list.rows.size(), kMaxSnipes));
    for (int row = filledEnd; row < previousEnd; ++row) {
        for (int column = 0; column <= ColStatusMirror; ++column)
            m_cells[row][column].clear();
    }

    int row = 1;
    for (const MergedRow& merged : list.rows) {
        // The merge already stops at the table's capacity; this guard keeps the side arrays
        // safe whatever list is handed in.
        if (row > kMaxSnipes)
            break;
        for (int column = 0; column <= ColStatusMirror; ++column)
            m_cells[row][column] = merged.cells[column];
        EndTimes[row].store(merged.endTime);
        MainOffsets[row].store(merged.mainOffset);
        if (merged.mirrorOffset)
            MirrorOffsets[row].store(*merged.mirrorOffset);
        if (merged.comment) {
            Comments[row] = *merged.comment;
            m_cells[row][ColComment] = *merged.comment;
        }
        ++row;
    }
    // Stored after the rows, so a thread that loads the new value also sees the side array entries
    // written before it.
    NextRow.store(row);
    // An empty list leaves row at 1, yet the count becomes 2 to keep one blank row under the
    // headings.
    m_rowCount = row > 1 ? row : 2;
}

const char* SnipeTable::heading(int column) {
    if (column < 0 || column >= kMaxColumns)
        return "";
    return kHeadings[column];
}

std::array<int, kMaxColumns> SnipeTable::columnWidths(int gridWidth, int columnCount) {
    std::array<int, kMaxColumns> widths{};
    // The fixed columns add up to 700 in both layouts, which leaves 12 pixels of the grid free; a
    // 1000-pixel grid gives the title 288.
    if (columnCount == 10)
        widths = {80, gridWidth - 712, 80, 50, 50, 50, 110, 90, 90, 100};
    else
        widths = {80, gridWidth - 712, 80, 50, 50, 50, 110, 140, 140, 0};
    // A grid too narrow for the layout still shows the group readably.
    if (gridWidth < 300)
        widths[ColGroup] = 250;
    return widths;
}
