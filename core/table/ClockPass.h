#pragma once

#include "table/SnipeTable.h"

#include <cstdint>
#include <optional>

// The rows whose "Time To End" cell one pass of the clock rewrote.
struct ChangedRows {
    int first = 0;
    int last = 0;
};

// One pass of the time-left clock over rows 1 .. rowCount-1: a row with an end time and a
// non-empty "Time To End" cell gets the text for `serverNow` when that text differs. Empty cells
// stay empty and "ENDED" is never rewritten. Runs where the table lives (the window thread).
std::optional<ChangedRows> recountTimeLeft(SnipeTable& table, std::int32_t serverNow);
