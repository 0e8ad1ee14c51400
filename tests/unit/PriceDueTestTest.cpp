/*
 * Pins down when a row's price page is due to be read and which due row goes first. isPriceRowDue
 * weighs the high bid, the end time and the last read against one fixed clock, secondsSince
 * measures how long ago a read was, and soonestDueRow picks among the rows that are due. The
 * helpers turn relative seconds into the absolute times a row holds, so each case reads as a
 * distance from kNow.
 */
#include "prices/PriceDueTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr std::int32_t kNow = 1'800'000'000;
// An empty optional marks a row whose page was never asked for, which differs from one asked long
// ago.
constexpr std::optional<std::int32_t> kNever;

// Negative seconds give an end in the past. The sum is made in 64 bits and fits the unsigned
// result for the offsets used here.
std::uint32_t endingIn(std::int64_t seconds) {
    return static_cast<std::uint32_t>(kNow + seconds);
}

// A negative argument puts the last read after kNow, as a clock set back does: askedAgo(-5) is
// 1'800'000'005.
std::optional<std::int32_t> askedAgo(std::int32_t seconds) {
    return kNow - seconds;
}

// An unread empty high bid is due whatever the times say. Otherwise a row over for more than 120 s
// is out, and one never asked is due. With under 180 s left a row is due again 5 s after its last
// read, with under 1800 s after 61 s, and from there on after 301 s.
TEST(PriceDueTest, RulesInTheirOrderJudgedOnTheRowsOwnLastRead) {
    struct Case {
        const char* what;
        bool highBidEmpty;
        std::int64_t timeLeft;
        std::optional<std::int32_t> lastAsked;
        bool due;
    };
    const Case cases[] = {
        {"empty high bid, ended long ago", true, -100'000, askedAgo(0), true},
        {"empty high bid, far off, asked just now", true, 100'000, askedAgo(0), true},
        {"ended 121 s ago, never asked", false, -121, kNever, false},
        {"ended 120 s ago, asked 5 s ago", false, -120, askedAgo(5), true},
        {"ends now, never asked", false, 0, kNever, true},
        {"ends now, asked 4 s ago", false, 0, askedAgo(4), false},
        {"ends in 179 s, asked 5 s ago", false, 179, askedAgo(5), true},
        {"ends in 179 s, asked just now", false, 179, askedAgo(0), false},
        {"ends in 180 s, asked a minute ago", false, 180, askedAgo(60), false},
        {"ends in 180 s, asked 61 s ago", false, 180, askedAgo(61), true},
        {"ends in 180 s, never asked", false, 180, kNever, true},
        {"ends in 1799 s, asked 61 s ago", false, 1799, askedAgo(61), true},
        {"ends in 1800 s, asked 61 s ago", false, 1800, askedAgo(61), false},
        {"ends in 1800 s, asked 300 s ago", false, 1800, askedAgo(300), false},
        {"ends in 1800 s, asked 301 s ago", false, 1800, askedAgo(301), true},
        {"ends in a week, never asked", false, 604'800, kNever, true},
        {"ends in a week, clock set back", false, 604'800, askedAgo(-5), true},
        {"ends in 10 min, clock set back", false, 600, askedAgo(-1), true},
        {"ends in a minute, clock set back", false, 60, askedAgo(-1), true},
    };
    for (const Case& c : cases) {
        // pageRead is not set below, so the cases with an empty high bid rely on it starting out
        // false.
        PriceDueRow row;
        row.highBidEmpty = c.highBidEmpty;
        row.endTime = endingIn(c.timeLeft);
        row.lastAsked = c.lastAsked;
        EXPECT_EQ(isPriceRowDue(row, kNow), c.due) << c.what;
    }
}

TEST(PriceDueTest, TimeSinceIsUnsigned) {
    EXPECT_EQ(secondsSince(1000, 940), 60u);
    EXPECT_EQ(secondsSince(1000, 1000), 0u);
    // A clock set back gives a huge difference, longer than any limit.
    EXPECT_EQ(secondsSince(1000, 1001), 0xFFFFFFFFu);
}

TEST(PriceDueTest, AnEndTimeOfZeroCountsAsLongEnded) {
    // The end lies kNow seconds back, far past the 120 s limit, so even a row never asked is not
    // due.
    EXPECT_FALSE(isPriceRowDue({false, 0, false, kNever}, kNow));
    // The unread empty high bid outweighs the end time and the read made just now.
    EXPECT_TRUE(isPriceRowDue({true, 0, false, askedAgo(0)}, kNow));
}

// A page read without a price leaves "High Bid" empty: from then on the row is due
// only as its time left says.
TEST(PriceDueTest, AnEmptyHighBidOfAnItemWhosePageWasReadIsLeftToTheTime) {
    const struct {
        const char* what;
        bool pageRead;
        std::int64_t timeLeft;
        std::int32_t askedAgo;
        bool due;
    } cases[] = {
        {"unanswered, a day away, asked 5 s ago", false, 86'400, 5, true},
        {"read, a day away, 5 s ago", true, 86'400, 5, false},
        {"read, a day away, 301 s ago", true, 86'400, 301, true},
        {"read, ten minutes away, 30 s ago", true, 600, 30, false},
        {"read, ten minutes away, 61 s ago", true, 600, 61, true},
        {"read, ends in a minute, 5 s ago", true, 60, 5, true},
        {"read, ended long ago", true, -100'000, 100'000, false},
        {"unanswered, ended long ago", false, -100'000, 0, true},
    };
    for (const auto& c : cases) {
        // The braces fill the fields by position: empty high bid, end time, page read, last asked.
        // Swapping the two flags would still compile.
        const PriceDueRow row{true, endingIn(c.timeLeft), c.pageRead, askedAgo(c.askedAgo)};
        EXPECT_EQ(isPriceRowDue(row, kNow), c.due) << c.what;
    }
}

TEST(PriceDueTest, TheDueRowThatEndsSoonestIsReadNext) {
    // The high bid is filled here, so only the end time and the last read decide.
    const auto row = [](int number, std::int64_t timeLeft, std::optional<std::int32_t> asked) {
        return PriceDueCandidate{number, {false, endingIn(timeLeft), true, asked}};
    };
    // Asked at kNow itself, so nothing but the unread empty high bid makes it due.
    const auto emptyUnread = [](int number, std::int64_t timeLeft) {
        return PriceDueCandidate{number, {true, endingIn(timeLeft), false, askedAgo(0)}};
    };
    const struct {
        const char* what;
        std::vector<PriceDueCandidate> rows;
        // The number of the chosen candidate, not its position: the tie expects 4, listed first
        // although 2 and 3 are lower.
        std::optional<int> next;
    } cases[] = {
        {"no rows", {}, std::nullopt},
        {"nothing due",
         {row(1, 86'400, askedAgo(10)), row(2, 600, askedAgo(10)), row(3, -500, kNever)},
         std::nullopt},
        {"the soonest of several due, wherever it stands",
         {row(1, 86'400, kNever), row(2, 600, kNever), row(3, 100, kNever), row(4, 900, kNever)},
         3},
        {"one that ended a minute ago comes before one still running",
         {row(1, 100, kNever), row(2, -60, kNever)},
         2},
        {"a sooner row that is not due is passed over",
         {row(1, 100, askedAgo(1)), row(2, 600, askedAgo(61)), row(3, 86'400, kNever)},
         2},
        {"a row long over is never read", {row(1, -500, kNever), row(2, 86'400, kNever)}, 2},
        {"an unread empty high bid takes its place by its end time",
         {row(1, 86'400, kNever), emptyUnread(2, 172'800), row(3, 600, kNever)},
         3},
        {"equal end times: the row listed first",
         {row(4, 600, kNever), row(2, 600, kNever), row(3, 600, kNever)},
         4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(soonestDueRow(c.rows, kNow), c.next) << c.what;
}

} // namespace
