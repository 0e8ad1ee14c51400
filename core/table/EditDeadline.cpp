/*
 * Sorts an auction's remaining seconds into three states: editable, editable with a countdown, and
 * closed. Both functions share one subtraction and one closing limit, so they agree on whether
 * editing is allowed.
 */
#include "table/EditDeadline.h"

#include "table/TimeLeft.h"

namespace {

std::int64_t secondsLeft(std::uint32_t endTime, std::int32_t serverNow) {
    // Widening to 64 bits first keeps the difference from overflowing.
    return static_cast<std::int64_t>(static_cast<std::int32_t>(endTime)) - serverNow;
}

} // namespace

bool canEditAt(std::uint32_t endTime, std::int32_t serverNow) {
    return secondsLeft(endTime, serverNow) > kEditClosesSecondsBeforeEnd;
}

EditDeadline editDeadlineAt(std::uint32_t endTime, std::int32_t serverNow) {
    const auto end = static_cast<std::int32_t>(endTime);
    EditDeadline deadline;
    deadline.timeToEnd = FormatTimeLeftAt(end, serverNow);
    const std::int64_t left = secondsLeft(endTime, serverNow);
    if (left >= kEditCountdownSecondsBeforeEnd) {
        deadline.editable = true;
    } else if (left > kEditClosesSecondsBeforeEnd) {
        // With 299 seconds left the countdown shows 179; at exactly 120 editing is already closed.
        deadline.timeToEdit =
            "Time to edit: " + FormatTimeLeftAt(end - kEditClosesSecondsBeforeEnd, serverNow);
        deadline.editable = true;
    } else {
        deadline.timeToEdit = "Too late to edit now!";
    }
    return deadline;
}
