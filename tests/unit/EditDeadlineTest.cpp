#include "table/EditDeadline.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kNow = 1'700'000'000;

struct DeadlineCase {
    std::int32_t secondsLeft;
    const char* timeToEnd;
    const char* timeToEdit;
    bool editable;
};

class EditDeadlineTest : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(EditDeadlineTest, ShowsTheTimeToEditAndLocksAtTwoMinutes) {
    const DeadlineCase& c = GetParam();
    const EditDeadline deadline =
        editDeadlineAt(static_cast<std::uint32_t>(kNow + c.secondsLeft), kNow);
    EXPECT_EQ(deadline.timeToEnd, c.timeToEnd);
    EXPECT_EQ(deadline.timeToEdit, c.timeToEdit);
    EXPECT_EQ(deadline.editable, c.editable);
    EXPECT_EQ(canEditAt(static_cast<std::uint32_t>(kNow + c.secondsLeft), kNow), c.editable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditDeadlineTest,
    ::testing::Values(DeadlineCase{3600, "1 h, 0 m, 0 s", "", true},
                      DeadlineCase{300, "5 m, 0 s", "", true},
                      DeadlineCase{299, "4 m, 59 s", "Time to edit: 2 m, 59 s", true},
                      DeadlineCase{200, "3 m, 20 s", "Time to edit: 1 m, 20 s", true},
                      DeadlineCase{121, "2 m, 1 s", "Time to edit: 1 seconds", true},
                      DeadlineCase{120, "2 m, 0 s", "Too late to edit now!", false},
                      DeadlineCase{100, "1 m, 40 s", "Too late to edit now!", false},
                      DeadlineCase{-5, "ENDED", "Too late to edit now!", false}));

TEST(EditDeadlineNoEndTest, ARowWithoutAnEndTimeIsLocked) {
    const EditDeadline deadline = editDeadlineAt(0, kNow);
    EXPECT_FALSE(deadline.editable);
    EXPECT_EQ(deadline.timeToEnd, "ENDED");
    EXPECT_EQ(deadline.timeToEdit, "Too late to edit now!");
}

} // namespace
