#pragma once

#include "table/SnipeTable.h"

#include <ostream>

// One line per data row: the row number, the cells of columns 0 to 8 (and the comment when the
// table has 10 columns), then EndTimes, MainOffsets, MirrorOffsets and Comments, all separated
// by tabs; then "NextRow=N RowCount=M".
void printTable(const SnipeTable& table, std::ostream& out);
