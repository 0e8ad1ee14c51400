#include "prices/ItemPageHistory.h"

#include "table/SnipeTable.h"

void ItemPageHistory::recordRead(const std::string& itemId, std::int32_t at,
                                 const std::optional<std::string>& price) {
    Entry& entry = m_reads[itemId];
    entry.read.at = at;
    // An item read between two rebuilds was in the table when its row was read.
    entry.seenAtRebuild = m_rebuilds;
    if (price && !price->empty())
        entry.read.price = *price;
}

const ItemPageHistory::LastRead* ItemPageHistory::lastRead(const std::string& itemId) const {
    const auto found = m_reads.find(itemId);
    return found == m_reads.end() ? nullptr : &found->second.read;
}

void ItemPageHistory::showInRebuiltTable(SnipeTable& table) {
    if (m_reads.empty())
        return;
    ++m_rebuilds;
    const int rows = table.rowCount();
    for (int row = 1; row < rows; ++row) {
        const auto found = m_reads.find(table.cell(ColItemId, row));
        if (found == m_reads.end())
            continue;
        Entry& entry = found->second;
        entry.seenAtRebuild = m_rebuilds;
        if (entry.read.price && !table.cell(ColTimeToEnd, row).empty())
            table.setCell(ColHighBid, row, *entry.read.price);
    }
    std::erase_if(m_reads,
                  [this](const auto& item) { return item.second.seenAtRebuild != m_rebuilds; });
}
