#pragma once

#include <cstdint>
#include <optional>
#include <span>

// Whether an item page is due for a read when the refresh interval is "Variable", and which due
// row is read next.
//
// Each row is judged on its own item's last read, not on the start of the last pass: with
// thousands of far-off auctions, a pass that read every row once any was due took as long as
// the whole table, and the price of the auction about to end was as old as that.
//
// Times since a read are compared as unsigned numbers: a clock set back (a negative difference)
// counts as longer than any limit, so a row is never held back by it.
struct PriceDueRow {
    bool highBidEmpty = false;
    std::uint32_t endTime = 0; // seconds since 1970 on the service's clock
    // A page of the item has answered since the program started, whether it showed a price or
    // not: an empty "High Bid" then says only that the page shows none, and the time decides.
    bool pageRead = false;
    // When the item's page was last asked for, answered or not (service clock); none when it
    // has not been since the program started, which is longer ago than any limit.
    std::optional<std::int32_t> lastAsked;
};

// How often a row in its last three minutes (or ended less than two minutes ago) is read: as
// often as the "Variable" choice asks for a pass. A row judged on its own read needs a limit
// even here, or the pass would read the same auction over and over.
inline constexpr std::uint32_t kEndingRowSeconds = 5;

// The time since `then` as the due test compares it: the 32-bit unsigned difference.
std::uint32_t secondsSince(std::int32_t now, std::int32_t then);

// The five rules, in their order: an empty "High Bid" of an item whose page has not answered
// yet is due; an auction that ended more than two minutes ago is not; one that ends within
// three minutes (or ended less than two minutes ago) is when kEndingRowSeconds have passed
// since its page was last asked for; one that ends within half an hour is when more than a
// minute has; any other when more than five minutes have. A page never asked for is due by
// every time rule.
bool isPriceRowDue(const PriceDueRow& row, std::int32_t now);

struct PriceDueCandidate {
    int row = 0; // the table row
    PriceDueRow due;
};

// The row to read next: of the due candidates, the one whose auction ends soonest (on equal end
// times, the one listed first); none when no candidate is due. The auction that ends next is
// the one whose price the user is waiting for.
std::optional<int> soonestDueRow(std::span<const PriceDueCandidate> candidates, std::int32_t now);
