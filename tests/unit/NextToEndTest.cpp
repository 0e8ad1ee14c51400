/*
 * Checks which row of a snipe table is picked as the next to end at a given time, and the tooltip
 * text made from such a pick. Plain rows go through tableOf into a rebuilt SnipeTable, which
 * nextSnipeToEnd then judges against a fixed clock. The text cases build their NextToEnd by hand,
 * so they need no table.
 */
#include "table/NextToEnd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string itemId;
    std::uint32_t endTime;
};

std::unique_ptr<SnipeTable> tableOf(const std::vector<Row>& rows) {
    MergedList list;
    for (const Row& row : rows) {
        MergedRow& merged = list.rows.emplace_back();
        merged.cells[ColItemId] = list.texts.copy(row.itemId);
        // The title follows from the id, so id 2 is expected back as "Item 2".
        merged.cells[ColTitle] = list.texts.copy(row.itemId.empty() ? "" : "Item " + row.itemId);
        merged.endTime = row.endTime;
    }
    auto table = std::make_unique<SnipeTable>();
    table->rebuild(list);
    return table;
}

} // namespace

TEST(NextToEnd, TheRunningSnipeThatEndsFirst) {
    // Must be a constant expression: now + 300 in braces would otherwise be a narrowing conversion
    // to the unsigned endTime.
    constexpr std::int32_t now = 1'000'000;
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::optional<NextToEnd> expected;
    };
    const Case cases[] = {
        {"an empty table", {}, std::nullopt},
        {"the soonest of several",
         {{"1", now + 300}, {"2", now + 60}, {"3", now + 7200}},
         NextToEnd{"2", "Item 2", 60}},
        {"ended snipes are passed over, the end itself included",
         {{"1", now - 5}, {"2", now}, {"3", now + 1}},
         NextToEnd{"3", "Item 3", 1}},
        {"every snipe ended", {{"1", now - 5}, {"2", now - 100}}, std::nullopt},
        {"a row without an end time is not known to run",
         {{"1", 0}, {"2", now + 50}},
         NextToEnd{"2", "Item 2", 50}},
        {"a row without an item id is no snipe", {{"", now + 5}}, std::nullopt},
        {"the upper row on a tie", {{"1", now + 9}, {"2", now + 9}}, NextToEnd{"1", "Item 1", 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary table lives until the comparison has finished.
        EXPECT_EQ(nextSnipeToEnd(*tableOf(c.rows), now), c.expected);
    }
}

TEST(NextToEnd, TooltipText) {
    EXPECT_EQ(nextToEndText(std::nullopt), "Vemlo: no snipe is running");
    // 3661 is 3600 + 60 + 1, one of each unit.
    EXPECT_EQ(nextToEndText(NextToEnd{"110000000001", "Brass telescope", 3661}),
              "Vemlo: next to end\nBrass telescope (110000000001)\n1 h, 1 m, 1 s left");
    // Without a title the id stands alone, without brackets.
    EXPECT_EQ(nextToEndText(NextToEnd{"110000000001", "", 59}),
              "Vemlo: next to end\n110000000001\n59 seconds left");
}
