#include "prices/ItemPageHistory.h"

#include "table/SnipeTable.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

struct Listed {
    std::string id;
    std::string highBid;
    std::string timeToEnd = "1 d, 2 h";
};

// Rebuilds the table from the listed rows and then shows the history in it, as the window does
// after every refresh.
void rebuild(SnipeTable& table, ItemPageHistory& history, const std::vector<Listed>& rows) {
    std::deque<std::string> texts;
    MergedList list;
    for (const Listed& row : rows) {
        MergedRow merged;
        merged.cells[ColItemId] = texts.emplace_back(row.id);
        merged.cells[ColHighBid] = texts.emplace_back(row.highBid);
        merged.cells[ColTimeToEnd] = texts.emplace_back(row.timeToEnd);
        list.rows.push_back(merged);
    }
    table.rebuild(list);
    history.showInRebuiltTable(table);
}

TEST(ItemPageHistoryTest, KeepsTheLastReadTimeAndTheLastPriceOfEachItem) {
    ItemPageHistory history;
    EXPECT_FALSE(history.wasRead("111"));
    history.recordRead("111", 1000, std::nullopt);
    ASSERT_TRUE(history.wasRead("111"));
    EXPECT_EQ(history.lastRead("111")->at, 1000);
    EXPECT_EQ(history.lastRead("111")->price, std::nullopt);

    history.recordRead("111", 1005, "12.50");
    // A later read without a price, or with an empty price text, keeps the price.
    history.recordRead("111", 1010, std::nullopt);
    history.recordRead("111", 1015, "");
    EXPECT_EQ(history.lastRead("111")->at, 1015);
    EXPECT_EQ(history.lastRead("111")->price, "12.50");
    history.recordRead("111", 1020, "13.00");
    EXPECT_EQ(history.lastRead("111")->price, "13.00");
    EXPECT_FALSE(history.wasRead("11"));
}

// A page asked for on every site without an answer counts for when the item is next due, but
// is no page read: its empty "High Bid" still says nothing about the page.
TEST(ItemPageHistoryTest, AnUnansweredAskIsKeptApartFromTheLastRead) {
    ItemPageHistory history;
    EXPECT_EQ(history.lastAsked("111"), std::nullopt);
    history.recordUnanswered("111", 1000);
    EXPECT_EQ(history.lastAsked("111"), 1000);
    EXPECT_FALSE(history.wasRead("111"));

    history.recordRead("111", 1005, "12.50");
    history.recordUnanswered("111", 1010);
    EXPECT_EQ(history.lastAsked("111"), 1010);
    ASSERT_TRUE(history.wasRead("111"));
    EXPECT_EQ(history.lastRead("111")->at, 1005);
    EXPECT_EQ(history.lastRead("111")->price, "12.50");

    // Kept across a rebuild that still lists it, by item id whatever its row.
    SnipeTable table;
    history.recordUnanswered("222", 1010);
    rebuild(table, history, {{"333", "3.00"}, {"222", "2.00"}});
    EXPECT_EQ(history.lastAsked("222"), 1010);
    EXPECT_EQ(history.lastAsked("111"), std::nullopt);
    EXPECT_EQ(table.cell(ColHighBid, 2), "2.00");
}

TEST(ItemPageHistoryTest, ARebuiltTableShowsEachRememberedPrice) {
    SnipeTable table;
    ItemPageHistory history;
    history.recordRead("111", 1000, "12.50");
    history.recordRead("222", 1000, std::nullopt);
    history.recordRead("444", 1000, "4.00");
    rebuild(table, history,
            {{"111", "11.00"}, {"222", "20.00"}, {"333", "30.00"}, {"444", "3.00", ""}});
    EXPECT_EQ(table.cell(ColHighBid, 1), "12.50");
    EXPECT_EQ(table.cell(ColHighBid, 2), "20.00"); // read, but never with a price
    EXPECT_EQ(table.cell(ColHighBid, 3), "30.00"); // never read
    EXPECT_EQ(table.cell(ColHighBid, 4), "3.00");  // no time left: not a row the reading writes
}

TEST(ItemPageHistoryTest, ItemsNoLongerInTheTableAreForgottenAtTheRebuild) {
    SnipeTable table;
    ItemPageHistory history;
    history.recordRead("111", 1000, "12.50");
    history.recordRead("222", 1000, "2.00");
    rebuild(table, history, {{"111", "11.00"}, {"333", "30.00"}});
    EXPECT_EQ(history.size(), 1u);
    EXPECT_TRUE(history.wasRead("111"));
    EXPECT_FALSE(history.wasRead("222"));

    // Read after the rebuild: kept until the next one, which decides by the table again.
    history.recordRead("333", 1010, std::nullopt);
    EXPECT_TRUE(history.wasRead("333"));
    rebuild(table, history, {{"333", "30.00"}});
    EXPECT_FALSE(history.wasRead("111"));
    EXPECT_TRUE(history.wasRead("333"));

    // An empty list (the table's one blank row) leaves nothing remembered.
    rebuild(table, history, {});
    EXPECT_EQ(history.size(), 0u);
}

} // namespace
