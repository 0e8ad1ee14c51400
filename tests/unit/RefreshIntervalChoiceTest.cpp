/*
 * Pins the table that turns the index of a refresh interval entry into its seconds, its variable
 * flag and its text.
 */
#include "prices/RefreshIntervalChoice.h"

#include <gtest/gtest.h>

#include <string>

TEST(RefreshIntervalChoiceTest, EveryEntryAndNoEntry) {
    struct Case {
        int index;
        std::string text;
        RefreshIntervalChoice choice;
    };
    // Indexes just outside either end, -1 and 10, give an empty text and a fixed 5 seconds. Entry
    // 0 has 5 seconds too, so only the flag tells them apart.
    const Case cases[] = {
        {0, "Variable (default)", {true, 5}},
        {1, "2 seconds", {false, 2}},
        {2, "5 seconds", {false, 5}},
        {3, "15 seconds", {false, 15}},
        {4, "30 seconds", {false, 30}},
        {5, "1 minute", {false, 60}},
        {6, "5 minutes", {false, 300}},
        {7, "15 minutes", {false, 900}},
        {8, "1 hour", {false, 3600}},
        {9, "1 day", {false, 86400}},
        {-1, "", {false, 5}},
        {10, "", {false, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refreshIntervalChoice(c.index), c.choice) << c.index;
        EXPECT_EQ(refreshIntervalChoiceText(c.index), c.text) << c.index;
    }
}
