#include "prices/PriceDueTest.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::int32_t kNow = 1'800'000'000;

TEST(PriceDueTest, RulesInTheirOrder) {
    struct Case {
        const char* what;
        bool highBidEmpty;
        std::int64_t timeLeft;
        std::uint32_t sinceLastPass;
        bool due;
    };
    const Case cases[] = {
        {"empty high bid, ended long ago", true, -100'000, 0, true},
        {"empty high bid, far off", true, 100'000, 0, true},
        {"ended 121 s ago", false, -121, 100'000, false},
        {"ended 120 s ago", false, -120, 0, true},
        {"ends now", false, 0, 0, true},
        {"ends in 179 s", false, 179, 0, true},
        {"ends in 180 s, a minute since the last pass", false, 180, 60, false},
        {"ends in 180 s, 61 s since the last pass", false, 180, 61, true},
        {"ends in 1799 s, 61 s since", false, 1799, 61, true},
        {"ends in 1800 s, 61 s since", false, 1800, 61, false},
        {"ends in 1800 s, 300 s since", false, 1800, 300, false},
        {"ends in 1800 s, 301 s since", false, 1800, 301, true},
        {"ends in a week, clock set back", false, 604'800, secondsSinceLastPass(kNow, kNow + 5),
         true},
        {"ends in 10 min, clock set back", false, 600, secondsSinceLastPass(kNow, kNow + 1), true},
    };
    for (const Case& c : cases) {
        const PriceDueRow row{c.highBidEmpty, static_cast<std::uint32_t>(kNow + c.timeLeft)};
        EXPECT_EQ(isPriceRowDue(row, kNow, c.sinceLastPass), c.due) << c.what;
    }
}

TEST(PriceDueTest, TimeSinceLastPassIsUnsigned) {
    EXPECT_EQ(secondsSinceLastPass(1000, 940), 60u);
    EXPECT_EQ(secondsSinceLastPass(1000, 1000), 0u);
    // A clock set back gives a huge difference, longer than any limit.
    EXPECT_EQ(secondsSinceLastPass(1000, 1001), 0xFFFFFFFFu);
    // The first pass after start-up: nothing has run since 1970.
    EXPECT_GT(secondsSinceLastPass(kNow, 0), 300u);
}

TEST(PriceDueTest, AnEndTimeOfZeroCountsAsLongEnded) {
    EXPECT_FALSE(isPriceRowDue({false, 0}, kNow, 100'000));
    EXPECT_TRUE(isPriceRowDue({true, 0}, kNow, 0));
}

// A page read without a price leaves "High Bid" empty: from then on the row is due
// only as its time left says.
TEST(PriceDueTest, AnEmptyHighBidOfAnItemWhosePageWasReadIsLeftToTheTime) {
    const struct {
        const char* what;
        bool pageRead;
        std::int64_t timeLeft;
        std::uint32_t sinceLastPass;
        bool due;
    } cases[] = {
        {"unread, a day away, just after a pass", false, 86'400, 5, true},
        {"read, a day away, just after a pass", true, 86'400, 5, false},
        {"read, a day away, 301 s since", true, 86'400, 301, true},
        {"read, ten minutes away, 30 s since", true, 600, 30, false},
        {"read, ten minutes away, 61 s since", true, 600, 61, true},
        {"read, ends in a minute", true, 60, 0, true},
        {"read, ended long ago", true, -100'000, 100'000, false},
        {"unread, ended long ago", false, -100'000, 0, true},
    };
    for (const auto& c : cases) {
        const PriceDueRow row{true, static_cast<std::uint32_t>(kNow + c.timeLeft), c.pageRead};
        EXPECT_EQ(isPriceRowDue(row, kNow, c.sinceLastPass), c.due) << c.what;
    }
}

} // namespace
