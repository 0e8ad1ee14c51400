#pragma once

#include <atomic>
#include <cstdint>

// The state of the price refresh cycle: the interval the preferences chose and what the passes
// leave for the next one. One per session; the scheduler's thread, the refresh thread and the
// window read it.
struct PriceCycle {
    std::atomic<std::int32_t> intervalSeconds{5};
    std::atomic<bool> variableRefresh{true};
    std::atomic<std::int32_t> lastPriceRefresh{0}; // service clock, when the last pass started
    std::atomic<std::int32_t> priceRefreshRow{0};  // the row whose page is being read
    std::atomic<bool> priceChanged{false};         // a "High Bid" changed during this pass
    // A status refresh has ended and its pass is for the scheduler's thread to run.
    std::atomic<bool> passRequested{false};
};
