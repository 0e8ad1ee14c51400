#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

class SnipeTable;

// What the price passes have learnt from each item's page, by item id, for as long as the main
// window lives: when the page was last asked for, when it last answered, and the last price read
// from it. It outlasts the table's rebuilds, which put the service's high bids back into every
// row and may move every snipe to another row.
//
// Three things rest on it. With the "Variable" interval each row is due by its own item's last
// read, so an item read a moment ago waits its interval while another row ends. A row whose
// item's page has answered is not due merely because its "High Bid" is empty: a page that
// shows no price would otherwise be fetched again every few seconds. And a rebuilt table shows
// the price last read from the item's page (eBay's own figure, nearly always newer than the
// service's) rather than flipping back to the service's value until its next read.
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
    // The item's page was asked for on every site and none answered. It counts as a read for
    // when the item is next due, so a site that is down is not asked again at every pass, but
    // not as a page that answered.
    void recordUnanswered(const std::string& itemId, std::int32_t at);

    // The last read whose page answered; none when no page of the item has.
    const LastRead* lastRead(const std::string& itemId) const;
    bool wasRead(const std::string& itemId) const { return lastRead(itemId) != nullptr; }
    // When the item's page was last asked for, answered or not.
    std::optional<std::int32_t> lastAsked(const std::string& itemId) const;
    std::size_t size() const { return m_reads.size(); }

    // Right after the table was rebuilt from the service's lists: each row of an item with a
    // remembered price shows that price in "High Bid" (a row without a time left, which the
    // reading leaves alone, excepted), and items no longer in the table are forgotten.
    void showInRebuiltTable(SnipeTable& table);

private:
    struct Entry {
        std::optional<LastRead> read;
        std::int32_t askedAt = 0;
        std::uint64_t seenAtRebuild = 0;
    };
    Entry& entryOf(const std::string& itemId, std::int32_t askedAt);

    std::unordered_map<std::string, Entry> m_reads;
    std::uint64_t m_rebuilds = 0;
};
