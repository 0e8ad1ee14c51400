#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// What the price refresh scheduler needs from its surroundings. The sleep is its clock: a test
// gives one that only moves a counter, so the timing rules run without waiting.
struct PriceSchedulerHooks {
    // Sleeps up to the duration; false when the thread has been told to stop meanwhile.
    std::function<bool(std::chrono::milliseconds)> sleep;
    std::function<bool()> stopRequested;
    // Seconds to wait between passes; read before every second of a wait, so a new choice
    // applies to a wait already under way.
    std::function<std::int32_t()> interval;
    // A refresh of the snipe list is asked for or running: it runs its own pass, so the
    // scheduler starts none meanwhile.
    std::function<bool()> refreshRequested;
    std::function<void()> runPass;
};

// The scheduler's loop: wait the interval in one-second steps, then run a pass unless a
// refresh of the list is under way (then wait a second and start a full new wait). Returns
// when told to stop, within about a second.
void runPriceScheduler(const PriceSchedulerHooks& hooks);
