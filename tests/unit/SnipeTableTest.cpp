/*
 * Checks the table that shows the merged list: row 0 holds the headings, snipes start at row 1,
 * and arrays beside the cells hold end times, offsets and comments under the same row numbers.
 * Tests write rows as plain strings, turn them into a merged list and pass it to rebuild, often
 * several times on one table. What a rebuild overwrites, empties or leaves behind is the main
 * subject. NextRow is one past the last snipe and marks which rows are current, as older values
 * can remain beyond it.
 */
#include "table/SnipeTable.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

// A row as a test writes it, with texts of its own; listOf copies them into the list's texts.
struct TestRow {
    // The nine columns before the comment; the comment is kept apart because a row may have none.
    std::array<std::string, 9> cells;
    std::uint32_t endTime = 0;
    std::int32_t mainOffset = 0;
    std::optional<std::int32_t> mirrorOffset;
    std::optional<std::string> comment;
};

// Each cell gets a text naming its snipe and column, such as "111:8", so a value in the wrong
// place is recognised. The end time follows the main offset: an offset of 6 gives 1006.
TestRow rowFor(const std::string& id, std::int32_t mainOffset,
               std::optional<std::int32_t> mirrorOffset = std::nullopt,
               std::optional<std::string> comment = std::nullopt) {
    TestRow row;
    for (int column = 0; column <= ColStatusMirror; ++column)
        row.cells[column] = id + ":" + std::to_string(column);
    // Replaces the "id:column" text from the loop, since rowOfItem looks for the bare id.
    row.cells[ColItemId] = id;
    row.endTime = 1000u + static_cast<std::uint32_t>(mainOffset);
    row.mainOffset = mainOffset;
    row.mirrorOffset = mirrorOffset;
    row.comment = std::move(comment);
    return row;
}

// The texts go into the list itself, so the result stays usable after the test rows, often
// temporaries, are gone.
MergedList listOf(const std::vector<TestRow>& rows) {
    MergedList list;
    for (const TestRow& row : rows) {
        // Refers into the vector and is valid only until the next row is added.
        MergedRow& merged = list.rows.emplace_back();
        for (std::size_t column = 0; column < row.cells.size(); ++column)
            merged.cells[column] = list.texts.copy(row.cells[column]);
        merged.endTime = row.endTime;
        merged.mainOffset = row.mainOffset;
        merged.mirrorOffset = row.mirrorOffset;
        if (row.comment)
            merged.comment = list.texts.copy(*row.comment);
    }
    return list;
}

TEST(SnipeTable, HeadingsNameEveryColumn) {
    const char* expected[] = {"eBay Item ID",    "Item Title", "Group",       "High Bid",
                              "Max Bid",         "Offset",     "Time To End", "Status (Main)",
                              "Status (Mirror)", "Comment"};
    SnipeTable table;
    for (int column = 0; column < kMaxColumns; ++column) {
        EXPECT_STREQ(SnipeTable::heading(column), expected[column]);
        EXPECT_EQ(table.cell(column, 0), expected[column]);
    }
    EXPECT_STREQ(SnipeTable::heading(-1), "");
    EXPECT_STREQ(SnipeTable::heading(kMaxColumns), "");
}

// The title takes what is left, the grid width less 712, and is not held at zero: a grid of 300
// gives -412. With ten columns the two status columns shrink from 140 to 90 each, which pays for
// the 100 of the comment column.
TEST(SnipeTable, ColumnWidthsFollowTheGridWidth) {
    struct Case {
        int gridWidth, columns;
        std::array<int, kMaxColumns> widths;
    };
    const Case cases[] = {
        {1000, 9, {80, 288, 80, 50, 50, 50, 110, 140, 140, 0}},
        {1000, 10, {80, 288, 80, 50, 50, 50, 110, 90, 90, 100}},
        {712, 9, {80, 0, 80, 50, 50, 50, 110, 140, 140, 0}},
        {300, 10, {80, -412, 80, 50, 50, 50, 110, 90, 90, 100}},
        {299, 9, {80, -413, 250, 50, 50, 50, 110, 140, 140, 0}},
        {0, 10, {80, -712, 250, 50, 50, 50, 110, 90, 90, 100}},
    };
    for (const Case& c : cases) {
        const auto widths = SnipeTable::columnWidths(c.gridWidth, c.columns);
        EXPECT_EQ(widths, c.widths) << c.gridWidth << " px, " << c.columns << " columns";
        // Below 300 the third column is 250 wide instead of 80 and the title does not make up for
        // it, so the sum no longer follows the grid.
        if (c.gridWidth >= 300) {
            // The fixed columns take 700 pixels and the title all but 12 of the rest.
            EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0) + 12, c.gridWidth);
        }
    }
}

TEST(SnipeTable, StartsEmptyWithOneBlankRow) {
    auto table = std::make_unique<SnipeTable>();
    // The heading row and one blank row: the row count does not drop below 2, although NextRow is
    // 1.
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->columnCount(), 9);
    EXPECT_EQ(table->NextRow.load(), 1);
    for (int column = 0; column < kMaxColumns; ++column)
        EXPECT_EQ(table->cell(column, 1), "");
    // ASSERT stops at the first wrong row instead of reporting every row of the table.
    for (int row = 0; row < kSnipeTableRows; ++row) {
        ASSERT_EQ(table->EndTimes[row].load(), 0u);
        ASSERT_EQ(table->MainOffsets[row].load(), 0);
        ASSERT_EQ(table->MirrorOffsets[row].load(), 0);
        ASSERT_TRUE(table->Comments[row].empty());
    }
}

// Calling it twice adds one column only, and a rebuild without comments does not take it away.
TEST(SnipeTable, CommentColumnOnceUsedStays) {
    SnipeTable table;
    table.useCommentColumn();
    EXPECT_EQ(table.columnCount(), 10);
    table.rebuild(listOf({}));
    table.useCommentColumn();
    EXPECT_EQ(table.columnCount(), 10);
}

TEST(SnipeTable, CellsOutsideTheTableAreEmptyAndIgnored) {
    SnipeTable table;
    // Covers each edge just outside, and a pair whose product does not fit in an int, so the
    // bounds have to be checked before an index is computed from both.
    const std::pair<int, int> outside[] = {
        {-1, 1}, {kMaxColumns, 1}, {0, -1}, {0, kSnipeTableRows}, {1 << 30, 1 << 30}};
    for (auto [column, row] : outside) {
        table.setCell(column, row, "x");
        EXPECT_EQ(table.cell(column, row), "");
    }
    table.setCell(ColTitle, kSnipeTableRows - 1, "last");
    EXPECT_EQ(table.cell(ColTitle, kSnipeTableRows - 1), "last");
}

TEST(SnipeTable, RebuildFillsRowsAndSideArrays) {
    SnipeTable table;
    table.rebuild(listOf({rowFor("111", 6, 8, "first"), rowFor("222", 10)}));
    EXPECT_EQ(table.NextRow.load(), 3);
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.cell(ColItemId, 1), "111");
    EXPECT_EQ(table.cell(ColStatusMirror, 1), "111:8");
    // The comment cell is filled even though the comment column was never switched on here.
    EXPECT_EQ(table.cell(ColComment, 1), "first");
    EXPECT_EQ(table.Comments[1], "first");
    EXPECT_EQ(table.EndTimes[1].load(), 1006u);
    EXPECT_EQ(table.MainOffsets[1].load(), 6);
    EXPECT_EQ(table.MirrorOffsets[1].load(), 8);
    EXPECT_EQ(table.cell(ColItemId, 2), "222");
    EXPECT_EQ(table.MainOffsets[2].load(), 10);
    // No mirror offset leaves the entry as it was, which is 0 in a new table.
    EXPECT_EQ(table.MirrorOffsets[2].load(), 0);
}

TEST(SnipeTable, ShorterListEmptiesOldRowsButKeepsCommentsAndSideArrays) {
    SnipeTable table;
    table.useCommentColumn();
    // Three rows with different values, so that whatever remains below can be traced to its first
    // owner.
    table.rebuild(listOf(
        {rowFor("111", 6, 8, "one"), rowFor("222", 3, 12, "two"), rowFor("333", 15, 15, "three")}));

    // The second list has one snipe, which the mirror does not list and which has no comment
    // (comments were not asked for).
    table.rebuild(listOf({rowFor("444", 10)}));
    EXPECT_EQ(table.NextRow.load(), 2);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.cell(ColItemId, 1), "444");
    EXPECT_EQ(table.MainOffsets[1].load(), 10);
    EXPECT_EQ(table.MirrorOffsets[1].load(), 8) << "kept from the row's earlier snipe";
    EXPECT_EQ(table.Comments[1], "one");
    EXPECT_EQ(table.cell(ColComment, 1), "one");
    // Columns up to the mirror status are emptied past the list, but the comment cells are not.
    // Code reading comments or side arrays must therefore stop at NextRow.
    for (int row : {2, 3}) {
        for (int column = 0; column <= ColStatusMirror; ++column)
            EXPECT_EQ(table.cell(column, row), "") << "column " << column << " row " << row;
        EXPECT_NE(table.cell(ColComment, row), "");
    }
    EXPECT_EQ(table.EndTimes[3].load(), 1015u);
    EXPECT_EQ(table.MainOffsets[2].load(), 3);
    EXPECT_EQ(table.Comments[3], "three");

    table.rebuild(listOf({}));
    EXPECT_EQ(table.NextRow.load(), 1);
    // The blank row stays, so the count is 2 and not NextRow.
    EXPECT_EQ(table.rowCount(), 2);
    for (int column = 0; column <= ColStatusMirror; ++column)
        EXPECT_EQ(table.cell(column, 1), "");
}

// Rows past the list keep their old item ids' texts emptied, so a snipe the new list dropped
// is not found in a row it used to hold.
TEST(SnipeTable, RowOfItemFindsOnlySnipesOfTheCurrentList) {
    // Zero means not found, which is unambiguous because row 0 holds the headings. Ids match as a
    // whole: neither "11" nor "1111" finds "111".
    SnipeTable table;
    table.rebuild(listOf({rowFor("111", 6), rowFor("222", 6), rowFor("333", 6)}));
    table.rebuild(listOf({rowFor("333", 6), rowFor("111", 6)}));
    const struct {
        const char* itemId;
        int row;
    } cases[] = {{"333", 1}, {"111", 2}, {"222", 0}, {"", 0}, {"11", 0}, {"1111", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(table.rowOfItem(c.itemId), c.row) << c.itemId;
    table.rebuild(listOf({}));
    EXPECT_EQ(table.rowOfItem("333"), 0);
    EXPECT_EQ(table.rowOfItem(""), 0) << "the empty row of an empty table holds no snipe";
}

TEST(SnipeTable, AnOversizedListStopsAtTheLastRow) {
    auto table = std::make_unique<SnipeTable>();
    const std::vector<TestRow> rows(kMaxSnipes + 5, rowFor("9", 6));
    table->rebuild(listOf(rows));
    // NextRow is now one past the table, so it is a limit for loops and not a row to write to.
    EXPECT_EQ(table->NextRow.load(), kSnipeTableRows);
    EXPECT_EQ(table->rowCount(), kSnipeTableRows);
    EXPECT_EQ(table->cell(ColItemId, kMaxSnipes), "9");
    // A table rebuilt after a full one clears every one of its rows.
    table->rebuild(listOf({rowFor("1", 6)}));
    EXPECT_EQ(table->cell(ColItemId, kMaxSnipes), "");
    EXPECT_EQ(table->rowCount(), 2);
}

} // namespace
