#pragma once

#include <array>
#include <string>
#include <string_view>

// The choices of the input row's boxes, shared by the main window, the edit dialog and the
// tools, so that a position means the same everywhere.

// Bid offsets in seconds, in the order of their positions.
inline constexpr std::array<std::string_view, 6> kOffsetChoices = {"3", "6", "8", "10", "12", "15"};
// What a non-subscriber's boxes hold: the main offset is always 6, the mirror has none.
inline constexpr std::string_view kNonSubscriberMainOffset = "6";
inline constexpr std::string_view kNoMirrorOffset = "N/A";

// Groups: position 0 is "Not grouped", positions 1 to 10 "Group 1" to "Group 10".
inline constexpr int kGroupCount = 10;
inline constexpr std::string_view kNotGrouped = "Not grouped";

inline std::string groupChoiceText(int position) {
    return position == 0 ? std::string(kNotGrouped) : "Group " + std::to_string(position);
}
