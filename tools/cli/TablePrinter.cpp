/*
 * Writes a table as escaped, tab-separated text, reading NextRow once so that the loop and the
 * closing line agree on its value.
 */
#include "TablePrinter.h"

#include "EscapedText.h"

void printTable(const SnipeTable& table, std::ostream& out) {
    const int nextRow = table.NextRow.load();
    // Data rows start at 1, so a NextRow of 1 prints none; the second bound stops the loop below
    // kSnipeTableRows even when NextRow is larger.
    for (int row = 1; row < nextRow && row < kSnipeTableRows; ++row) {
        out << row;
        for (int column = 0; column < table.columnCount(); ++column)
            out << '\t' << escapedText(table.cell(column, row));
        out << '\t' << table.EndTimes[row].load() << '\t' << table.MainOffsets[row].load() << '\t'
            << table.MirrorOffsets[row].load() << '\t' << escapedText(table.Comments[row]) << '\n';
    }
    out << "NextRow=" << nextRow << " RowCount=" << table.rowCount() << '\n';
}
