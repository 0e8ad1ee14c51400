/*
 * Maps the refresh list's indexes to minutes and texts and back, and decides from elapsed time
 * whether a refresh is due. The list functions share one table, and an unmatched value falls back
 * to "Off" or an empty text.
 */
#include "table/StatusRefreshTiming.h"

namespace {

struct Entry {
    const char* text;
    int minutes;
};

// The position is the index callers use, so "Off" must stay first: statusRefreshChoiceOf returns 0
// when nothing matches.
constexpr Entry kEntries[kStatusRefreshChoiceCount] = {
    {"Off", 0},
    {"Every minute", 1},
    {"Every 2 minutes", 2},
    {"Every 5 minutes", 5},
    {"Every 10 minutes", 10},
};

bool isEntry(int index) {
    return index >= 0 && index < kStatusRefreshChoiceCount;
}

} // namespace

int statusRefreshMinutes(int index) {
    return isEntry(index) ? kEntries[index].minutes : 0;
}

const char* statusRefreshChoiceText(int index) {
    return isEntry(index) ? kEntries[index].text : "";
}

int statusRefreshChoiceOf(int minutes) {
    for (int index = 0; index < kStatusRefreshChoiceCount; ++index) {
        if (kEntries[index].minutes == minutes)
            return index;
    }
    return 0;
}

StatusRefreshCheck checkStatusRefresh(std::chrono::milliseconds sinceLastRefresh,
                                      std::chrono::milliseconds interval,
                                      std::chrono::milliseconds retry, bool mayRefresh) {
    using std::chrono::milliseconds;
    if (interval <= milliseconds(0))
        return {false, milliseconds(0)};
    // With an interval of 5 minutes and 2 elapsed, the next look is in 3.
    if (sinceLastRefresh < interval)
        return {false, interval - sinceLastRefresh};
    if (!mayRefresh)
        return {false, retry};
    return {true, interval};
}
