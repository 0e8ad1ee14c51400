#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// What the price refresh scheduler needs from its surroundings. The sleep is its clock: a test
// gives one that only moves a counter, so the timing rules run without waiting.
struct PriceSchedulerHooks {
    // Sleeps up to the duration; false when the thread has been told to stop meanwhile. It may
    // end early when a pass is asked for (takePassRequest).
    std::function<bool(std::chrono::milliseconds)> sleep;
    std::function<bool()> stopRequested;
    // Seconds to wait between passes; read before every second of a wait, so a new choice
    // applies to a wait already under way.
    std::function<std::int32_t()> interval;
    // A refresh of the snipe list is asked for or running: it asks for its own pass once it
    // is over, so the scheduler starts none meanwhile.
    std::function<bool()> refreshRequested;
    // True once for each pass asked for since the last look (a refresh of the list that has
    // ended asks for one); optional.
    std::function<bool()> takePassRequest;
    std::function<void()> runPass;
    // Told what made a pass fail; the scheduler goes on. A failure like the one before it is
    // not told again until a pass has ended without failing. Optional.
    std::function<void(const std::string& message)> reportFailure;
};

// The scheduler's loop: wait the interval in one-second steps, then run a pass unless a
// refresh of the list is under way (then wait a second and start a full new wait). A pass
// asked for runs at once, without restarting the wait under way. Returns when told to stop,
// within about a second.
void runPriceScheduler(const PriceSchedulerHooks& hooks);
