// The grid's sort and filter model on its own, over a table of rows chosen to tell a sort by
// the table's values from a sort by the texts shown: item ids of different lengths, amounts
// with a thousands separator, a group 10 beside groups 2 and 9, rows with no end time, no
// amount or no title, and ties. Qt's model tester watches every change for broken promises of
// the model.

#include "grid/SnipeSortFilter.h"
#include "grid/SnipeSortKeys.h"
#include "grid/SnipeTableModel.h"
#include "table/ClockPass.h"
#include "table/SnipeTable.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kNow = 1'800'000'000;

struct Row {
    const char* itemId;
    const char* title;
    const char* group;
    const char* highBid;
    std::uint32_t endTime; // 0: none known
    const char* comment;
};

// Table rows 1 to 6.
const std::vector<Row> kRows = {
    {"1002", "beta", "Group 10", "1,234.56", kNow + 300, ""},
    {"999", "Alpha", "Not grouped", "200.00", 0, "gift"},
    {"1001", "alpha 2", "Group 2 (left to win 1)", "", kNow + 100, ""},
    {"1000", "Alpha 10", "Group 2", "N/A", kNow - 50, ""},
    {"1003", "", "Group 9", "15", kNow + 100, ""},
    {"1004", "Café table", "Not grouped", "5.00", kNow + 200, "Été"},
};

MergedList listOf(const std::vector<Row>& rows) {
    MergedList list;
    for (const Row& row : rows) {
        MergedRow merged;
        merged.cells = {row.itemId,
                        row.title,
                        row.group,
                        row.highBid,
                        "20.00",
                        "6",
                        row.endTime == 0 ? "" : "1 h, 0 m, 0 s",
                        "",
                        ""};
        merged.endTime = row.endTime;
        merged.comment = std::string_view(row.comment);
        list.rows.push_back(merged);
    }
    return list;
}

class SnipeSortFilterTest : public ::testing::Test {
protected:
    SnipeSortFilterTest() {
        table->useCommentColumn();
        table->rebuild(listOf(kRows));
    }

    // The table rows in the order the grid shows them.
    std::vector<int> shown() const {
        std::vector<int> rows;
        for (int gridRow = 0; gridRow < order.rowCount(); ++gridRow)
            rows.push_back(order.tableRowAt(gridRow));
        return rows;
    }

    std::unique_ptr<SnipeTable> table = std::make_unique<SnipeTable>();
    SnipeTableModel model{*table};
    SnipeSortFilter order{model};
    QAbstractItemModelTester tester{&order, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

struct SortCase {
    const char* name;
    int column;
    Qt::SortOrder order;
    std::vector<int> rows;
};

void PrintTo(const SortCase& c, std::ostream* out) {
    *out << c.name;
}

class SortOrderTest : public SnipeSortFilterTest, public ::testing::WithParamInterface<SortCase> {};

} // namespace

// Numbers as numbers, ties in the table's order, rows without a value last both ways.
TEST_P(SortOrderTest, RowsComeInTheColumnsOrder) {
    order.sort(GetParam().column, GetParam().order);
    EXPECT_EQ(shown(), GetParam().rows);
    for (int gridRow = 0; gridRow < order.rowCount(); ++gridRow)
        EXPECT_EQ(order.gridRowOf(order.tableRowAt(gridRow)), gridRow);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, SortOrderTest,
    ::testing::Values(
        SortCase{"Unsorted", -1, Qt::AscendingOrder, {1, 2, 3, 4, 5, 6}},
        SortCase{"TimeLeft", ColTimeToEnd, Qt::AscendingOrder, {4, 3, 5, 6, 1, 2}},
        SortCase{"TimeLeftReversed", ColTimeToEnd, Qt::DescendingOrder, {1, 6, 3, 5, 4, 2}},
        SortCase{"HighBid", ColHighBid, Qt::AscendingOrder, {6, 5, 2, 1, 3, 4}},
        SortCase{"HighBidReversed", ColHighBid, Qt::DescendingOrder, {1, 2, 5, 6, 3, 4}},
        SortCase{"Group", ColGroup, Qt::AscendingOrder, {2, 6, 3, 4, 5, 1}},
        SortCase{"GroupReversed", ColGroup, Qt::DescendingOrder, {1, 5, 3, 4, 2, 6}},
        SortCase{"Title", ColTitle, Qt::AscendingOrder, {2, 3, 4, 1, 6, 5}},
        SortCase{"TitleReversed", ColTitle, Qt::DescendingOrder, {6, 1, 4, 3, 2, 5}},
        SortCase{"ItemId", ColItemId, Qt::AscendingOrder, {2, 4, 3, 1, 5, 6}},
        SortCase{"MaxBidAllEqual", ColMaxBid, Qt::DescendingOrder, {1, 2, 3, 4, 5, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FilterCase {
    const char* name;
    const char* text;
    std::vector<int> rows;
};

void PrintTo(const FilterCase& c, std::ostream* out) {
    *out << c.name;
}

class FilterTest : public SnipeSortFilterTest, public ::testing::WithParamInterface<FilterCase> {};

// Every word in the title, the item id or the comment, in any case.
TEST_P(FilterTest, ShowsTheRowsThatHoldEveryWord) {
    order.setFilterText(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(shown(), GetParam().rows);
    // Cleared, every row is back in the table's order.
    order.setFilterText(QString());
    EXPECT_EQ(shown(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

INSTANTIATE_TEST_SUITE_P(Texts, FilterTest,
                         ::testing::Values(FilterCase{"Title", "alpha", {2, 3, 4}},
                                           FilterCase{"TitleInOtherCase", "ALPHA", {2, 3, 4}},
                                           FilterCase{"ItemId", "100", {1, 3, 4, 5, 6}},
                                           FilterCase{"Comment", "GIFT", {2}},
                                           FilterCase{"AccentedInOtherCase", "CAFÉ", {6}},
                                           FilterCase{"AccentedComment", "été", {6}},
                                           FilterCase{"EveryWordAnywhere", "gift  alpha", {2}},
                                           FilterCase{"WordsInTitleAndId", "alpha 1", {3, 4}},
                                           FilterCase{"NoRow", "zzz", {}},
                                           FilterCase{"OnlyBlanks", "  \t ", {1, 2, 3, 4, 5, 6}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SnipeSortFilterTest, AHeadingSortsThenReversesThenRestoresTheTablesOrder) {
    order.sortByHeading(ColTimeToEnd);
    EXPECT_EQ(shown(), (std::vector<int>{4, 3, 5, 6, 1, 2}));
    order.sortByHeading(ColTimeToEnd);
    EXPECT_EQ(order.sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(shown(), (std::vector<int>{1, 6, 3, 5, 4, 2}));
    order.sortByHeading(ColTimeToEnd);
    EXPECT_EQ(order.sortColumn(), -1);
    EXPECT_EQ(shown(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // Another heading starts ascending whatever the one before was.
    order.sortByHeading(ColTimeToEnd);
    order.sortByHeading(ColTimeToEnd);
    order.sortByHeading(ColHighBid);
    EXPECT_EQ(order.sortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(shown(), (std::vector<int>{6, 5, 2, 1, 3, 4}));
}

TEST_F(SnipeSortFilterTest, SortAndFilterTogetherAndThroughARebuild) {
    order.setFilterText(QStringLiteral("100"));
    order.sort(ColTimeToEnd, Qt::AscendingOrder);
    EXPECT_EQ(shown(), (std::vector<int>{4, 3, 5, 6, 1}));
    EXPECT_EQ(order.gridRowOf(2), -1);

    // The service lists the snipes anew, in another order and one fewer: the grid sorts and
    // filters them as before.
    std::vector<Row> rows = {kRows[5], kRows[4], kRows[3], kRows[1], kRows[0]};
    table->rebuild(listOf(rows));
    model.tableReplaced();
    // 1004 (+200), 1003 (+100), 1000 (-50), 999 (hidden), 1002 (+300)
    EXPECT_EQ(shown(), (std::vector<int>{3, 2, 1, 5}));
}

// The clock rewrites the time left of every row each second; the order by end time cannot
// change, so the grid neither sorts again nor moves a row, and each cell it repaints is its own
// row's.
TEST_F(SnipeSortFilterTest, TheClockPassNeverSortsAgain) {
    order.sort(ColTimeToEnd, Qt::AscendingOrder);
    QSignalSpy layouts(&order, &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy changes(&order, &QAbstractItemModel::dataChanged);
    const auto changed = recountTimeLeft(*table, kNow + 150);
    ASSERT_TRUE(changed);
    model.cellsChanged(ColTimeToEnd, changed->first, changed->last);
    EXPECT_EQ(layouts.count(), 0);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(shown(), (std::vector<int>{4, 3, 5, 6, 1, 2}));
    for (int gridRow = 0; gridRow < order.rowCount(); ++gridRow) {
        EXPECT_EQ(order.index(gridRow, ColTimeToEnd).data().toString().toStdString(),
                  table->cell(ColTimeToEnd, order.tableRowAt(gridRow)));
    }
    EXPECT_EQ(table->cell(ColTimeToEnd, 3), "ENDED");
}

// A new high bid while the grid is sorted by high bid: a bid that leaves its row in order moves
// nothing; one that does not sorts the grid again, and the chosen row (a persistent index, as
// the grid's selection is) stays on its snipe.
TEST_F(SnipeSortFilterTest, ANewHighBidMovesItsRowOnlyWhenOutOfOrder) {
    order.sort(ColHighBid, Qt::AscendingOrder);
    const QPersistentModelIndex chosen = order.index(order.gridRowOf(2), ColTitle);
    QSignalSpy layouts(&order, &QAbstractItemModel::layoutAboutToBeChanged);

    table->setCell(ColHighBid, 5, "16.00"); // 15 -> 16: still between 5 and 200
    model.cellsChanged(ColHighBid, 5, 5);
    EXPECT_EQ(layouts.count(), 0);

    table->setCell(ColHighBid, 6, "250.00"); // 5 -> 250: past 200
    model.cellsChanged(ColHighBid, 6, 6);
    EXPECT_EQ(layouts.count(), 1);
    EXPECT_EQ(shown(), (std::vector<int>{5, 2, 6, 1, 3, 4}));
    ASSERT_TRUE(chosen.isValid());
    EXPECT_EQ(order.tableRowAt(chosen.row()), 2);
    EXPECT_EQ(chosen.data().toString(), "Alpha");
}

// A row the filter hides loses its persistent index; the others keep theirs.
TEST_F(SnipeSortFilterTest, FilteringKeepsPersistentIndexesOnTheirRows) {
    order.sort(ColTitle, Qt::DescendingOrder);
    const QPersistentModelIndex kept = order.index(order.gridRowOf(4), ColItemId);
    const QPersistentModelIndex hidden = order.index(order.gridRowOf(1), ColItemId);
    order.setFilterText(QStringLiteral("alpha"));
    EXPECT_EQ(shown(), (std::vector<int>{4, 3, 2}));
    ASSERT_TRUE(kept.isValid());
    EXPECT_EQ(kept.data().toString(), "1000");
    EXPECT_FALSE(hidden.isValid());
}

TEST(SnipeSortKeys, GroupsAndNaturalText) {
    EXPECT_EQ(groupNumberOf("Not grouped"), 0u);
    EXPECT_EQ(groupNumberOf("Group 7"), 7u);
    EXPECT_EQ(groupNumberOf("Group 2 (left to win 1)"), 2u);
    EXPECT_EQ(groupNumberOf("Group x"), std::nullopt);
    EXPECT_EQ(groupNumberOf(""), std::nullopt);
    EXPECT_LT(compareNaturally("Group 9", "Group 10"), 0);
    EXPECT_LT(compareNaturally("lot 007b", "Lot 7c"), 0);
    EXPECT_EQ(compareNaturally("LOT 07", "lot 7"), 0);
    EXPECT_GT(compareNaturally("item", "It"), 0);
}
