/*
 * Turns a table into a snapshot of its statuses and reports which ones differ from the snapshot
 * kept from the last call. Rows flow from the table through add, which keeps entries in row order
 * with an index by item id. The comparison walks the later snapshot and looks each id up in the
 * earlier one.
 */
#include "table/StatusChanges.h"

#include <algorithm>

StatusSnapshot StatusSnapshot::of(const SnipeTable& table) {
    StatusSnapshot snapshot;
    // A NextRow of 0 or 1 gives an empty snapshot, and a larger one than kSnipeTableRows is cut to
    // it.
    const int end = std::clamp(table.NextRow.load(), 1, kSnipeTableRows);
    for (int row = 1; row < end; ++row) {
        const std::string& itemId = table.cell(ColItemId, row);
        if (itemId.empty())
            continue;
        snapshot.add(
            SnipeStatusEntry{itemId, table.cell(ColTitle, row), table.cell(ColStatusMain, row)});
    }
    return snapshot;
}

void StatusSnapshot::add(SnipeStatusEntry entry) {
    if (m_byItem.contains(entry.itemId))
        return;
    // The size before push_back is the index the entry is about to get, so this must come first;
    // it also needs the id before the move.
    m_byItem.emplace(entry.itemId, m_entries.size());
    m_entries.push_back(std::move(entry));
}

const SnipeStatusEntry* StatusSnapshot::find(const std::string& itemId) const {
    const auto found = m_byItem.find(itemId);
    return found == m_byItem.end() ? nullptr : &m_entries[found->second];
}

std::vector<StatusChange> statusChanges(const StatusSnapshot& before, const StatusSnapshot& after) {
    std::vector<StatusChange> changes;
    for (const SnipeStatusEntry& now : after.entries()) {
        const SnipeStatusEntry* earlier = before.find(now.itemId);
        if (earlier == nullptr || earlier->status == now.status || now.status.empty())
            continue;
        changes.push_back(StatusChange{now.itemId, now.title, earlier->status, now.status});
    }
    return changes;
}

std::vector<StatusChange> StatusWatch::tableRebuilt(const SnipeTable& table) {
    StatusSnapshot now = StatusSnapshot::of(table);
    std::vector<StatusChange> changes;
    if (m_last)
        changes = statusChanges(*m_last, now);
    m_last = std::move(now);
    return changes;
}
