#include "table/TimeLeft.h"
#include "table/ServiceClock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

struct TimeLeftCase {
    std::int32_t secondsLeft;
    const char* text;
};

const TimeLeftCase kTimeLeftCases[] = {
    {kInt32Min, "ENDED"},
    {-86400, "ENDED"},
    {-1, "ENDED"},
    {0, "0 seconds"},
    {1, "1 seconds"},
    {59, "59 seconds"},
    {60, "1 m, 0 s"},
    {61, "1 m, 1 s"},
    {3599, "59 m, 59 s"},
    {3600, "1 h, 0 m, 0 s"},
    {3660, "1 h, 1 m, 0 s"},
    {86399, "23 h, 59 m, 59 s"},
    {86400, "1 d, 0 h, 0 m, 0 s"},
    {86401, "1 d, 0 h, 0 m, 1 s"},
    {90061, "1 d, 1 h, 1 m, 1 s"},
    {864000, "10 d, 0 h, 0 m, 0 s"},
    {kInt32Max, "24855 d, 3 h, 14 m, 7 s"},
};

class TimeLeftTexts : public ::testing::TestWithParam<TimeLeftCase> {};

TEST_P(TimeLeftTexts, FormatsEveryRangeAgainstAFixedNow) {
    const TimeLeftCase& c = GetParam();
    EXPECT_EQ(formatSecondsLeft(c.secondsLeft), c.text);

    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    const std::size_t length = formatSecondsLeft(c.secondsLeft, buffer);
    EXPECT_EQ(length, std::strlen(c.text));
    EXPECT_STREQ(buffer, c.text);

    // The same text from an end time on the service's clock.
    const std::int32_t now = 1'700'000'000;
    if (c.secondsLeft >= -now && c.secondsLeft <= kInt32Max - now) {
        EXPECT_EQ(FormatTimeLeftAt(now + c.secondsLeft, now), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, TimeLeftTexts, ::testing::ValuesIn(kTimeLeftCases));

// The texts as the format strings give them, written out the plain way.
std::string printedTimeLeft(std::int32_t secondsLeft) {
    char text[64];
    const std::int32_t days = secondsLeft / 86400;
    const std::int32_t hours = secondsLeft % 86400 / 3600;
    const std::int32_t minutes = secondsLeft % 3600 / 60;
    const std::int32_t seconds = secondsLeft % 60;
    if (secondsLeft < 0)
        std::snprintf(text, sizeof text, "ENDED");
    else if (days != 0)
        std::snprintf(text, sizeof text, "%d d, %d h, %d m, %d s", days, hours, minutes, seconds);
    else if (hours != 0)
        std::snprintf(text, sizeof text, "%d h, %d m, %d s", hours, minutes, seconds);
    else if (minutes != 0)
        std::snprintf(text, sizeof text, "%d m, %d s", minutes, seconds);
    else
        std::snprintf(text, sizeof text, "%d seconds", seconds);
    return text;
}

TEST(TimeLeft, EverySecondOfTwoDaysAndTheLargestDaysReadAsPrinted) {
    std::vector<std::int32_t> values;
    for (std::int32_t s = -2; s <= 2 * 86400 + 5; ++s)
        values.push_back(s);
    for (std::int32_t days : {9, 10, 99, 100, 999, 1000, 9999, 10000, 24854})
        values.push_back(days * 86400 + 23 * 3600 + 59 * 60 + 59);
    values.push_back(kInt32Max);
    for (std::int32_t s : values) {
        char buffer[64];
        const std::size_t length = formatSecondsLeft(s, buffer);
        ASSERT_EQ(std::string(buffer, length), printedTimeLeft(s)) << s;
        ASSERT_EQ(buffer[length], '\0') << s;
    }
}

TEST(TimeLeft, TimeLeftWrapsLikeThirtyTwoBitSeconds) {
    struct Case {
        std::int32_t endTime, now;
        const char* text;
    };
    const Case cases[] = {
        // An end far in the future seen from far in the past wraps below zero.
        {kInt32Max, -1, "ENDED"},
        {kInt32Min, 1, "24855 d, 3 h, 14 m, 7 s"},
        {0, 0, "0 seconds"},
        {-5, -65, "1 m, 0 s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTimeLeftAt(c.endTime, c.now), c.text) << c.endTime << " at " << c.now;
}

TEST(TimeLeft, OffsetBelowTwoSecondsCountsAsNone) {
    struct Case {
        std::int64_t localNow, serviceNow;
        std::int32_t offset;
    };
    const std::int64_t t = 1'700'000'000;
    const Case cases[] = {
        {t, t, 0},
        {t + 1, t, 0},
        {t - 1, t, 0},
        {t + 2, t, 2},
        {t - 2, t, -2},
        {t + 3600, t, 3600},
        {t, 0, static_cast<std::int32_t>(t)},
        // Values far outside 32 bits keep the wrap of 32-bit arithmetic and never overflow.
        {(std::int64_t{1} << 32) + 7, 0, 7},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(), 0},
        {100, std::numeric_limits<std::int64_t>::min(), 100},
        {0, std::numeric_limits<std::int64_t>::max(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serverTimeOffsetFor(c.localNow, c.serviceNow), c.offset)
            << c.localNow << " - " << c.serviceNow;
}

TEST(ServiceClockTest, NowIsTheLocalClockLessTheOffset) {
    for (std::int32_t offset : {0, 100, -100, 86400}) {
        ServiceClock clock;
        clock.setOffset(offset);
        const std::int64_t before = localClockSeconds();
        const std::int32_t serverNow = clock.now();
        const std::int64_t after = localClockSeconds();
        EXPECT_GE(serverNow, before - offset);
        EXPECT_LE(serverNow, after - offset);
    }
}

TEST(ServiceClockTest, EachClockKeepsItsOwnOffset) {
    ServiceClock ahead;
    ServiceClock behind;
    ahead.setOffset(-600);
    behind.setOffset(600);
    const std::int32_t difference = ahead.now() - behind.now();
    // The local clock may tick between the two readings.
    EXPECT_TRUE(difference == 1200 || difference == 1201) << difference;
    EXPECT_EQ(ahead.offset(), -600);
    EXPECT_EQ(behind.offset(), 600);
}

TEST(ServiceClockTest, AHeldLocalClockStandsStill) {
    ServiceClock clock;
    clock.holdLocalClock(1800000000);
    clock.setOffset(100);
    EXPECT_EQ(clock.localNow(), 1800000000);
    EXPECT_EQ(clock.now(), 1800000000 - 100);
    clock.holdLocalClock(0);
    EXPECT_GE(clock.localNow(), localClockSeconds() - 1);
}

TEST(ServiceClockTest, FormatTimeLeftReadsTheServiceClock) {
    ServiceClock clock;
    clock.setOffset(3600);
    const std::int32_t end = static_cast<std::int32_t>(localClockSeconds()) - 3600 + 120;
    const std::string text = FormatTimeLeft(end, clock);
    // The clock may tick between the two readings.
    EXPECT_TRUE(text == "2 m, 0 s" || text == "1 m, 59 s" || text == "1 m, 58 s") << text;
}

} // namespace
