#pragma once

#include <cstdint>

// What an entry of the preferences' refresh list sets.
struct RefreshIntervalChoice {
    bool variableRefresh = false;
    std::int32_t intervalSeconds = 5;

    bool operator==(const RefreshIntervalChoice&) const = default;
};

inline constexpr int kRefreshIntervalChoiceCount = 10;

// Entry 0 is "Variable (default)": every 5 seconds, a pass only when a row is due. Entries 1 to
// 9 are fixed intervals from 2 seconds to a day. Any other index (no entry selected) gives a
// fixed 5 seconds.
RefreshIntervalChoice refreshIntervalChoice(int index);

// The entries' texts, in the list's order.
const char* refreshIntervalChoiceText(int index);
