/*
 * Remembers per item id when its page was asked for and what it last gave, and puts remembered
 * prices back into a rebuilt table. Both record methods go through entryOf, which stamps the entry
 * with the current rebuild number; showInRebuiltTable raises that number, stamps the items it
 * finds in the table and drops the rest.
 */
#include "prices/ItemPageHistory.h"

#include "table/SnipeTable.h"

ItemPageHistory::Entry& ItemPageHistory::entryOf(const std::string& itemId, std::int32_t askedAt) {
    Entry& entry = m_reads[itemId];
    entry.askedAt = askedAt;
    // An item asked for between two rebuilds was in the table when its row was read.
    entry.seenAtRebuild = m_rebuilds;
    return entry;
}

void ItemPageHistory::recordRead(const std::string& itemId, std::int32_t at,
                                 const std::optional<std::string>& price) {
    Entry& entry = entryOf(itemId, at);
    // Assigned whole: clang will not default-construct a nested struct with member initializers
    // through optional::emplace.
    if (!entry.read)
        entry.read = LastRead{at, std::nullopt};
    entry.read->at = at;
    if (price && !price->empty())
        entry.read->price = *price;
}

void ItemPageHistory::recordUnanswered(const std::string& itemId, std::int32_t at) {
    // Leaves entry.read untouched, so an earlier answer and its price stay available through
    // lastRead.
    entryOf(itemId, at);
}

const ItemPageHistory::LastRead* ItemPageHistory::lastRead(const std::string& itemId) const {
    const auto found = m_reads.find(itemId);
    if (found == m_reads.end() || !found->second.read)
        return nullptr;
    // Points into the map: it stays valid while other items are added, but not once a rebuild
    // drops this item.
    return &*found->second.read;
}

std::optional<std::int32_t> ItemPageHistory::lastAsked(const std::string& itemId) const {
    const auto found = m_reads.find(itemId);
    if (found == m_reads.end())
        return std::nullopt;
    return found->second.askedAt;
}

void ItemPageHistory::showInRebuiltTable(SnipeTable& table) {
    if (m_reads.empty())
        return;
    // Raised before the rows are walked: going from 4 to 5, the entries found are stamped 5, and
    // those still at 4 are erased below.
    ++m_rebuilds;
    const int rows = table.rowCount();
    // Row 0 holds no snipe; the first one is in row 1.
    for (int row = 1; row < rows; ++row) {
        const auto found = m_reads.find(table.cell(ColItemId, row));
        if (found == m_reads.end())
            continue;
        Entry& entry = found->second;
        entry.seenAtRebuild = m_rebuilds;
        if (entry.read && entry.read->price && !table.cell(ColTimeToEnd, row).empty())
            table.setCell(ColHighBid, row, *entry.read->price);
    }
    std::erase_if(m_reads,
                  [this](const auto& item) { return item.second.seenAtRebuild != m_rebuilds; });
}
