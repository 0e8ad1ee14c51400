/*
 * Checks three text readers: a strict one for group fields, a lenient one for plain numbers, and
 * one that takes a service time out of an answer. The strict reader returns a Result, so its tests
 * settle ok() before they touch the value or the error. The lenient reader has no failure at all,
 * and the time reader answers with an empty optional when its separators are missing.
 */
#include "lists/ListMerge.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct GroupCase {
    const char* field;
    const char* cellText;
    std::int32_t number;
};

// Without a slash the cell text repeats the field as written, so "02" shows "Group 02" beside the
// number 2. With a slash both parts are printed from the parsed numbers, so "02/1" shows "Group 2
// (left to win 1)". "Not grouped" belongs to the exact text "0": "00" has the same number but
// shows "Group 00".
const GroupCase kGroups[] = {
    {"0", "Not grouped", 0},
    {"7", "Group 7", 7},
    {"10", "Group 10", 10},
    {"02", "Group 02", 2},
    {"00", "Group 00", 0},
    {"-3", "Group -3", -3},
    {"+4", "Group +4", 4},
    {"2147483647", "Group 2147483647", 2147483647},
    {"-2147483648", "Group -2147483648", std::numeric_limits<std::int32_t>::min()},
    {"2/1", "Group 2 (left to win 1)", 2},
    {"02/1", "Group 2 (left to win 1)", 2},
    {"+2/-1", "Group 2 (left to win -1)", 2},
    {"10/003", "Group 10 (left to win 3)", 10},
    {"0/5", "Group 0 (left to win 5)", 0},
};

class GroupFields : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupFields, GiveCellTextAndNumber) {
    const GroupCase& c = GetParam();
    const Result<GroupField> group = parseGroupField(c.field);
    // Must end the test on failure, because the lines below reach into the value through the
    // arrow.
    ASSERT_TRUE(group.ok()) << group.error().message;
    EXPECT_EQ(group->cellText, c.cellText);
    EXPECT_EQ(group->number, c.number);
}

INSTANTIATE_TEST_SUITE_P(Valid, GroupFields, ::testing::ValuesIn(kGroups));

TEST(GroupField, NumberPartsThatAreNotWholeNumbersAreConversionErrors) {
    // Both sides of the slash obey the same rule and the same 32-bit range: 2147483648 is one past
    // the largest number, alone or after "1/".
    const char* bad[] = {"",
                         "x/1",
                         "2/",
                         "/1",
                         "/",
                         "2/1/1",
                         "2/x",
                         " 7",
                         "7 ",
                         "1.5",
                         "+",
                         "-",
                         "3a",
                         "0x10",
                         "2147483648",
                         "-2147483649",
                         "99999999999999999999/1",
                         "1/2147483648"};
    for (const char* field : bad) {
        const Result<GroupField> group = parseGroupField(field);
        ASSERT_FALSE(group.ok()) << '"' << field << '"';
        EXPECT_NE(group.error().message.find(std::string("\"") + field + "\""), std::string::npos)
            << group.error().message;
    }
}

TEST(GroupField, AVeryLongBadFieldIsQuotedShortened) {
    // The field has 3,001 characters, so a message below 200 can hold only a part of it.
    const std::string field = "x" + std::string(3000, '9');
    const Result<GroupField> group = parseGroupField(field);
    ASSERT_FALSE(group.ok());
    EXPECT_LT(group.error().message.size(), 200u);
    EXPECT_NE(group.error().message.find("..."), std::string::npos);
}

TEST(LenientNumber, ReadsLikeTheRuntimeNumberReader) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // Text without a leading number gives 0, and a sign counts only directly before a digit, so "-
    // 5" is 0. Numbers beyond 64 bits stop at the nearest limit instead of wrapping.
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"42", 42},
        {"  42x", 42},
        {"\t\r\n 12", 12},
        {"-7", -7},
        {"+7", 7},
        {"- 5", 0},
        {"12 34", 12},
        {"007", 7},
        {"1700000000", 1700000000},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"-99999999999999999999", std::numeric_limits<std::int64_t>::min()},
        // Eight digits and more are read a word at a time: a non-digit anywhere in the word,
        // bytes just below "0" and just above "9" included, ends the number there.
        {"12345678", 12345678},
        {"1234567x", 1234567},
        {"1234567:", 1234567},
        {"1234567/", 1234567},
        {"1:345678", 1},
        {"123456789012345678", 123456789012345678},
        {"1234567890123456789", 1234567890123456789},
        {"00000000042", 42},
        {"1717123456|#!#|", 1717123456},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readLenientNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ServiceTime, IsTheNumberBetweenTheFirstTwoSeparators) {
    struct Case {
        std::string answer;
        std::optional<std::int64_t> time;
    };
    // Zero and no time are different results: two separators around "soon" give 0, but a second
    // separator that lacks its last byte gives no time.
    const Case cases[] = {
        {"|#!#|1700000000|#!#|", 1700000000},
        {"OK TIME |#!#| 1700000000 |#!#|1|#!#|", 1700000000},
        {"|#!#||#!#|", 0},
        {"|#!#|soon|#!#|", 0},
        {"|#!#|-5|#!#|", -5},
        {"", std::nullopt},
        {"1700000000", std::nullopt},
        {"|#!#|1700000000", std::nullopt},
        {"|#!#|1700000000|#!#", std::nullopt},
        {"|#!#|#!#|", std::nullopt}, // separators do not share bytes
        {"<html>Service unavailable</html>", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readServiceTime(c.answer), c.time) << c.answer;
}

} // namespace
