#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

class SnipeTable;

// What the price passes have learnt from each item's page, by item id, for as long as the main
// window lives: when the page was last read, and the last price read from it. It outlasts the
// table's rebuilds, which put the service's high bids back into every row.
//
// Two things rest on it. A row whose item's page has been read is not due for a pass merely
// because its "High Bid" is empty: a page that shows no price would otherwise make every pass
// due and have every page fetched again every few seconds. And a rebuilt table shows the price
// last read from the item's page (eBay's own figure, nearly always newer than the service's)
// rather than flipping back to the service's value until the next pass.
//
// It belongs to the thread that owns the table: the pass touches it only in its window steps,
// the rebuild happens there too. Items the table no longer holds are forgotten at each
// rebuild, so it never holds more than the table's rows plus the items read since the last one.
class ItemPageHistory {
public:
    struct LastRead {
        std::int32_t at = 0;              // service clock, seconds since 1970
        std::optional<std::string> price; // the last non-empty price any read of it gave
    };

    // A page of the item was read: with a price, or without one (no price, unavailable,
    // unreadable). A read without a price keeps the price of an earlier read: the row keeps
    // showing it as well.
    void recordRead(const std::string& itemId, std::int32_t at,
                    const std::optional<std::string>& price);

    const LastRead* lastRead(const std::string& itemId) const;
    bool wasRead(const std::string& itemId) const { return lastRead(itemId) != nullptr; }
    std::size_t size() const { return m_reads.size(); }

    // Right after the table was rebuilt from the service's lists: each row of an item with a
    // remembered price shows that price in "High Bid" (a row without a time left, which the
    // reading leaves alone, excepted), and items no longer in the table are forgotten.
    void showInRebuiltTable(SnipeTable& table);

private:
    struct Entry {
        LastRead read;
        std::uint64_t seenAtRebuild = 0;
    };
    std::unordered_map<std::string, Entry> m_reads;
    std::uint64_t m_rebuilds = 0;
};
