#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

class SnipeTable;

// How the grid orders its rows by one column, read from the table's own values rather than from
// what the cells show: "Time To End" by the end time (its text changes every second, the order
// never does), the bids by their amounts, the group by its number; every other column by its
// text, where a run of digits counts as a number and letters are compared without regard to
// case, so that "Group 10" follows "Group 9" and item ids of different lengths line up.

// True for the columns ordered by a number (numericSortKey), false for those ordered by text.
bool isNumericSortColumn(int column);

// The column's value of a table row as a number below 2^51 whose order is the column's
// ascending order; nothing when the row has no value there (no end time, no amount, no group).
std::optional<std::uint64_t> numericSortKey(const SnipeTable& table, int column, int row);

// The group number of a "Group" cell: 0 for "Not grouped", g for "Group g" and for
// "Group g (left to win m)"; nothing for any other text.
std::optional<std::uint32_t> groupNumberOf(std::string_view cell);

// Negative, zero or positive as `a` sorts before, with or after `b`: digit runs by their value,
// everything else byte by byte with ASCII letters folded to lower case.
int compareNaturally(std::string_view a, std::string_view b);
