#pragma once

#include "table/SnipeTable.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// What one snipe's main status was when the table was last rebuilt.
struct SnipeStatusEntry {
    std::string itemId;
    std::string title;
    std::string status;
};

// The main statuses of a table's snipes, by item id. A snipe listed twice counts once, as its
// first row (the row rowOfItem finds).
class StatusSnapshot {
public:
    static StatusSnapshot of(const SnipeTable& table);
    void add(SnipeStatusEntry entry);

    // In the table's order.
    const std::vector<SnipeStatusEntry>& entries() const { return m_entries; }
    const SnipeStatusEntry* find(const std::string& itemId) const;

private:
    std::vector<SnipeStatusEntry> m_entries;
    std::unordered_map<std::string, std::size_t> m_byItem;
};

// A snipe whose main status differs between two rebuilds of the table.
struct StatusChange {
    std::string itemId;
    std::string title; // as the later table has it
    std::string previousStatus;
    std::string status;

    bool operator==(const StatusChange&) const = default;
};

// The snipes present in both snapshots whose main status changed, in `after`'s order. A snipe
// that is new or gone is no change of status; neither is a status that became empty, which has
// nothing to tell.
std::vector<StatusChange> statusChanges(const StatusSnapshot& before, const StatusSnapshot& after);

// Watches the table across its rebuilds: each rebuild is compared with the one before it. The
// first rebuild after start is what the user sees on opening the program, so it is no change.
class StatusWatch {
public:
    std::vector<StatusChange> tableRebuilt(const SnipeTable& table);

private:
    std::optional<StatusSnapshot> m_last;
};
