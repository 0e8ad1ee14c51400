#include "prices/PriceScheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A scheduler on a clock of its own: every sleep moves the clock, nothing waits. The test's
// script runs at each second and may change the interval, raise the refresh flag or stop.
struct FakeClock {
    long seconds = 0;
    std::int32_t interval = 5;
    bool refreshRequested = false;
    bool stop = false;
    long passDuration = 0;
    std::vector<long> passes;
    std::function<void(FakeClock&)> script = [](FakeClock&) {};
    long sleeps = 0;
    int passRequests = 0;
    std::vector<std::string> failures;
    // Makes the passes fail with this message while set.
    std::string failWith;

    PriceSchedulerHooks hooks() {
        PriceSchedulerHooks h;
        h.sleep = [this](std::chrono::milliseconds ms) {
            ++sleeps;
            seconds += static_cast<long>(ms.count() / 1000);
            script(*this);
            return !stop;
        };
        h.stopRequested = [this] { return stop; };
        h.interval = [this] { return interval; };
        h.refreshRequested = [this] { return refreshRequested; };
        h.takePassRequest = [this] {
            if (passRequests == 0)
                return false;
            --passRequests;
            return true;
        };
        h.runPass = [this] {
            passes.push_back(seconds);
            seconds += passDuration;
            script(*this);
            if (!failWith.empty())
                throw std::runtime_error(failWith);
        };
        h.reportFailure = [this](const std::string& message) { failures.push_back(message); };
        return h;
    }
};

TEST(PriceSchedulerTest, PassAfterEveryWaitCountedFromTheEndOfThePassBefore) {
    FakeClock clock;
    clock.passDuration = 3;
    clock.script = [](FakeClock& c) { c.stop = c.passes.size() == 3; };
    runPriceScheduler(clock.hooks());
    EXPECT_EQ(clock.passes, (std::vector<long>{5, 13, 21}));
}

TEST(PriceSchedulerTest, ShorterIntervalEndsAWaitUnderWayAtItsNextSecond) {
    FakeClock clock;
    clock.interval = 86400;
    clock.script = [](FakeClock& c) {
        if (c.seconds == 3 && c.passes.empty())
            c.interval = 2; // chosen three seconds into a day's wait
        c.stop = c.passes.size() == 2;
    };
    runPriceScheduler(clock.hooks());
    EXPECT_EQ(clock.passes, (std::vector<long>{3, 5}));
}

TEST(PriceSchedulerTest, LongerIntervalLengthensAWaitUnderWay) {
    FakeClock clock;
    clock.interval = 2;
    clock.script = [](FakeClock& c) {
        if (c.seconds == 1)
            c.interval = 15;
        c.stop = !c.passes.empty();
    };
    runPriceScheduler(clock.hooks());
    EXPECT_EQ(clock.passes, (std::vector<long>{15}));
}

TEST(PriceSchedulerTest, HoldsBackWhileARefreshIsUnderWayThenWaitsAFullInterval) {
    FakeClock clock;
    clock.refreshRequested = true;
    clock.script = [](FakeClock& c) {
        if (c.seconds == 14)
            c.refreshRequested = false;
        c.stop = !c.passes.empty();
    };
    runPriceScheduler(clock.hooks());
    // Waits end at 5 and 11, each followed by its extra second; at 17 the flag is down.
    EXPECT_EQ(clock.passes, (std::vector<long>{17}));
}

TEST(PriceSchedulerTest, StopsWithinASecondInEveryState) {
    struct Case {
        const char* what;
        bool refreshRequested;
        long stopAt;
    };
    const Case cases[] = {
        {"during a wait", false, 3},
        {"during the extra second of a held-back pass", true, 6},
        {"right at the end of a wait", false, 5},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        clock.refreshRequested = c.refreshRequested;
        const long stopAt = c.stopAt;
        clock.script = [stopAt](FakeClock& f) { f.stop = f.seconds >= stopAt; };
        runPriceScheduler(clock.hooks());
        EXPECT_EQ(clock.seconds, c.stopAt) << c.what;
        EXPECT_TRUE(clock.passes.empty()) << c.what;
    }
}

TEST(PriceSchedulerTest, ADayBetweenPasses) {
    FakeClock clock;
    clock.interval = 86400;
    clock.script = [](FakeClock& c) { c.stop = !c.passes.empty(); };
    runPriceScheduler(clock.hooks());
    EXPECT_EQ(clock.passes, (std::vector<long>{86400}));
    EXPECT_EQ(clock.sleeps, 86400);
}

// A refresh that has ended asks for its pass; the pass runs at once, and the scheduler's own
// wait goes on where it was instead of starting again.
TEST(PriceSchedulerTest, APassAskedForRunsAtOnceAndTheWaitGoesOn) {
    FakeClock clock;
    clock.interval = 10;
    clock.script = [](FakeClock& c) {
        if (c.seconds == 4 && c.passes.empty())
            c.passRequests = 1;
        c.stop = c.passes.size() == 2;
    };
    runPriceScheduler(clock.hooks());
    EXPECT_EQ(clock.passes, (std::vector<long>{4, 10}));
}

// A pass that throws neither ends the scheduler nor fills the screen with boxes: each new
// failure is told once, and told again only after a pass has gone through.
TEST(PriceSchedulerTest, AFailedPassIsToldOnceAndTheSchedulerGoesOn) {
    FakeClock clock;
    clock.interval = 1;
    clock.failWith = "the window is gone";
    clock.script = [](FakeClock& c) {
        const std::size_t passes = c.passes.size();
        if (passes == 3)
            c.failWith = "out of memory";
        if (passes == 5)
            c.failWith.clear();
        if (passes == 6)
            c.failWith = "out of memory";
        c.stop = passes == 8;
    };
    runPriceScheduler(clock.hooks());
    EXPECT_EQ(clock.passes.size(), 8u);
    EXPECT_EQ(clock.failures,
              (std::vector<std::string>{"the window is gone", "out of memory", "out of memory"}));
}

} // namespace
