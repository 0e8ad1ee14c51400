#pragma once

#include <cstdint>
#include <string>

// A snipe can be changed while more than two minutes are left: the service needs that long to
// take the new values before it bids. In the last five minutes the edit dialog counts down to
// that moment.
inline constexpr std::int32_t kEditClosesSecondsBeforeEnd = 120;
inline constexpr std::int32_t kEditCountdownSecondsBeforeEnd = 300;

// What the edit dialog shows for an auction ending at `endTime` (service clock) when the
// service's clock reads `serverNow`.
struct EditDeadline {
    std::string timeToEnd;  // the time-left text of the end ("ENDED" after it)
    std::string timeToEdit; // empty, "Time to edit: " and a time-left text, or the refusal
    bool editable = false;  // more than two minutes left
};

EditDeadline editDeadlineAt(std::uint32_t endTime, std::int32_t serverNow);

// Whether an auction ending at `endTime` can still be edited when the clock reads `serverNow`.
bool canEditAt(std::uint32_t endTime, std::int32_t serverNow);
