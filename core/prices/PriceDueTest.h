#pragma once

#include <cstdint>
#include <string_view>

// Whether a row makes a price pass worth running when the refresh interval is "Variable".
//
// `secondsSinceLastPass` is compared as an unsigned number: a clock set back (a negative
// difference) counts as longer than any limit, so a pass is never held back by it.
struct PriceDueRow {
    bool highBidEmpty = false;
    std::uint32_t endTime = 0; // seconds since 1970 on the service's clock
    // The item's page has been read since the program started, whether it showed a price or
    // not: an empty "High Bid" then says only that the page shows none, and the time decides.
    bool pageRead = false;
};

// The time since the last pass as the due test compares it: the 32-bit unsigned difference.
std::uint32_t secondsSinceLastPass(std::int32_t now, std::int32_t lastPriceRefresh);

// The five rules, in their order: an empty "High Bid" of an item whose page has not been read
// yet is due; an auction that ended more than two minutes ago is not; one that ends within
// three minutes (or ended less than two minutes ago) is; one that ends within half an hour is
// when more than a minute has passed since the last pass; any other when more than five
// minutes have.
bool isPriceRowDue(const PriceDueRow& row, std::int32_t now, std::uint32_t secondsSinceLastPass);
