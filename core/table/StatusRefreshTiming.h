#pragma once

#include <chrono>

// The preferences' "Refresh status" list: entry 0 is "Off", then every 1, 2, 5 and 10 minutes.
inline constexpr int kStatusRefreshChoiceCount = 5;

// The minutes between refreshes of an entry; 0 for "Off" and for any index that names no entry.
int statusRefreshMinutes(int index);
// The entries' texts, in the list's order; "" for an index that names no entry.
const char* statusRefreshChoiceText(int index);
// The entry of `minutes`; 0 ("Off") for a number no entry has.
int statusRefreshChoiceOf(int minutes);

// What the program's own status refresh does when it looks whether one is due.
struct StatusRefreshCheck {
    bool refreshNow = false;
    // When to look again; 0 when the refresh is off.
    std::chrono::milliseconds nextCheck{0};

    bool operator==(const StatusRefreshCheck&) const = default;
};

// `sinceLastRefresh` is the time since the table was last refreshed (whoever asked for it),
// `interval` the time the preferences chose (0: off). A refresh that is due but may not run now
// (no accepted login, an operation under way, a snipe being edited) is tried again after
// `retry`, not a whole interval later.
StatusRefreshCheck checkStatusRefresh(std::chrono::milliseconds sinceLastRefresh,
                                      std::chrono::milliseconds interval,
                                      std::chrono::milliseconds retry, bool mayRefresh);
