#include "table/StatusRefreshTiming.h"

#include <gtest/gtest.h>

#include <string>

TEST(StatusRefreshTiming, TheChoices) {
    struct Case {
        int index;
        std::string text;
        int minutes;
    };
    const Case cases[] = {
        {0, "Off", 0},
        {1, "Every minute", 1},
        {2, "Every 2 minutes", 2},
        {3, "Every 5 minutes", 5},
        {4, "Every 10 minutes", 10},
        {-1, "", 0},
        {5, "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusRefreshChoiceText(c.index), c.text) << c.index;
        EXPECT_EQ(statusRefreshMinutes(c.index), c.minutes) << c.index;
    }
    EXPECT_EQ(statusRefreshChoiceOf(5), 3);
    EXPECT_EQ(statusRefreshChoiceOf(0), 0);
    EXPECT_EQ(statusRefreshChoiceOf(3), 0);
}

TEST(StatusRefreshTiming, WhenToRefresh) {
    using std::chrono::milliseconds;
    const milliseconds minute(60000);
    const milliseconds retry(5000);
    struct Case {
        const char* name;
        milliseconds since;
        milliseconds interval;
        bool may;
        StatusRefreshCheck expected;
    };
    const Case cases[] = {
        {"off", milliseconds(999999), milliseconds(0), true, {false, milliseconds(0)}},
        {"not due yet: look again when it is",
         milliseconds(20000),
         minute,
         true,
         {false, milliseconds(40000)}},
        {"due", minute, minute, true, {true, minute}},
        {"long overdue", 10 * minute, minute, true, {true, minute}},
        {"not due yet, held up or not", minute, 6 * minute, false, {false, 5 * minute}},
        {"due but held up: soon again, not a whole interval later",
         7 * minute,
         5 * minute,
         false,
         {false, retry}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkStatusRefresh(c.since, c.interval, retry, c.may), c.expected);
    }
}
