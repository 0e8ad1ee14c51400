/*
 * Checks which status changes are reported when the table is rebuilt. The helper builds a table
 * from short snipe descriptions; a snapshot of it keeps what the comparison needs, and two
 * snapshots give the list of changes. StatusWatch does the same over time by holding the snapshot
 * of the latest rebuild, so the order in which tables are handed to it decides what counts as
 * news. Only the main status takes part.
 */
#include "table/StatusChanges.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Without a title given, the title is made from the id. Members are initialised in the order of
// declaration, so itemId has to stay before title.
struct Snipe {
    std::string itemId;
    std::string status;
    std::string title = "Title of " + itemId;
};

// The table as a rebuild from a list of these snipes leaves it.
std::unique_ptr<SnipeTable> tableOf(const std::vector<Snipe>& snipes) {
    MergedList list;
    for (const Snipe& snipe : snipes) {
        MergedRow& row = list.rows.emplace_back();
        row.cells[ColItemId] = list.texts.copy(snipe.itemId);
        row.cells[ColTitle] = list.texts.copy(snipe.title);
        row.cells[ColStatusMain] = list.texts.copy(snipe.status);
        // Differs from the main status, so a comparison that read the mirror column would report
        // the wrong texts.
        row.cells[ColStatusMirror] = list.texts.copy("mirror of " + snipe.status);
    }
    // The list ends with this function while the table is still read by the tests, so rebuild must
    // have taken its own copies.
    auto table = std::make_unique<SnipeTable>();
    table->rebuild(list);
    return table;
}

} // namespace

// A change holds the id, the title, the old status and the new one. Whole vectors are compared, so
// the order of the changes counts as well.
TEST(StatusChanges, BetweenTwoRebuilds) {
    struct Case {
        const char* name;
        std::vector<Snipe> before;
        std::vector<Snipe> after;
        std::vector<StatusChange> expected;
    };
    // In the case with moved rows the later list runs 3, 2, 1. Snipe 2 has kept its status, so 3
    // and then 1 are reported. For a snipe listed twice, SCHEDULED and Bid placed are compared,
    // the first row of each list, and the second rows are ignored.
    const Case cases[] = {
        {"nothing changed",
         {{"1", "SCHEDULED"}, {"2", "Bid placed"}},
         {{"1", "SCHEDULED"}, {"2", "Bid placed"}},
         {}},
        {"each kind of outcome",
         {{"1", "SCHEDULED"}, {"2", "Bid placed"}, {"3", "Bid placed"}, {"4", "SCHEDULED"}},
         {{"1", "Bid placed"}, {"2", "Won"}, {"3", "Outbid"}, {"4", "Error: card declined"}},
         {{"1", "Title of 1", "SCHEDULED", "Bid placed"},
          {"2", "Title of 2", "Bid placed", "Won"},
          {"3", "Title of 3", "Bid placed", "Outbid"},
          {"4", "Title of 4", "SCHEDULED", "Error: card declined"}}},
        {"a new snipe and a gone one are no changes",
         {{"1", "SCHEDULED"}, {"2", "SCHEDULED"}},
         {{"1", "SCHEDULED"}, {"3", "Won"}},
         {}},
        {"rows moved: matched by item id, reported in the new order",
         {{"1", "SCHEDULED"}, {"2", "SCHEDULED"}, {"3", "SCHEDULED"}},
         {{"3", "Won"}, {"2", "SCHEDULED"}, {"1", "Outbid"}},
         {{"3", "Title of 3", "SCHEDULED", "Won"}, {"1", "Title of 1", "SCHEDULED", "Outbid"}}},
        {"the title as the later list has it",
         {{"1", "SCHEDULED", "Old title"}},
         {{"1", "Won", "New <b>title</b>"}},
         {{"1", "New <b>title</b>", "SCHEDULED", "Won"}}},
        {"a status that became empty tells nothing", {{"1", "Bid placed"}}, {{"1", ""}}, {}},
        {"a status that was empty and now says something",
         {{"1", ""}},
         {{"1", "Item removed"}},
         {{"1", "Title of 1", "", "Item removed"}}},
        {"a snipe listed twice counts as its first row",
         {{"1", "SCHEDULED"}, {"1", "Won"}},
         {{"1", "Bid placed"}, {"1", "SCHEDULED"}},
         {{"1", "Title of 1", "SCHEDULED", "Bid placed"}}},
        {"an empty list before or after", {}, {{"1", "Won"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = tableOf(c.before);
        const auto after = tableOf(c.after);
        EXPECT_EQ(statusChanges(StatusSnapshot::of(*before), StatusSnapshot::of(*after)),
                  c.expected);
    }
}

// With no earlier snapshot the watch only remembers the first table. Snipe 1 was already Won then,
// so it is not reported later either.
TEST(StatusChanges, TheFirstRebuildAfterStartIsNoChange) {
    StatusWatch watch;
    // The statuses the user sees on opening the program are no news.
    const auto first = tableOf({{"1", "Won"}, {"2", "SCHEDULED"}});
    EXPECT_TRUE(watch.tableRebuilt(*first).empty());
    const auto second = tableOf({{"1", "Won"}, {"2", "Bid placed"}});
    EXPECT_EQ(watch.tableRebuilt(*second),
              (std::vector<StatusChange>{{"2", "Title of 2", "SCHEDULED", "Bid placed"}}));
    // Each rebuild is compared with the one just before it, so a change is told once.
    const auto third = tableOf({{"1", "Won"}, {"2", "Bid placed"}});
    EXPECT_TRUE(watch.tableRebuilt(*third).empty());
}

// The empty list in between replaces the remembered statuses, so SCHEDULED is forgotten and Won
// has nothing to be compared with. Each table is a temporary that is gone after its line, so the
// watch must keep copies and not refer to the table.
TEST(StatusChanges, ASnipeGoneAndBackIsNoChange) {
    StatusWatch watch;
    EXPECT_TRUE(watch.tableRebuilt(*tableOf({{"1", "SCHEDULED"}})).empty());
    EXPECT_TRUE(watch.tableRebuilt(*tableOf({})).empty());
    EXPECT_TRUE(watch.tableRebuilt(*tableOf({{"1", "Won"}})).empty());
}

TEST(StatusChanges, TheRowsPastTheListAreNotSnipes) {
    // A shorter list leaves the table's rows past it empty; none of them is a snipe.
    const auto table = tableOf({{"1", "Won"}, {"2", "Won"}, {"3", "Won"}});
    // Row 1 still counts as a table row after this but is blank, so the snapshot cannot go by the
    // row count alone.
    table->rebuild(MergedList{});
    EXPECT_TRUE(StatusSnapshot::of(*table).entries().empty());
}
