#pragma once

#include "Result.h"
#include "SnipeTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kSeparator = "|#!#|";
inline constexpr std::size_t kMaxFieldBytes = 2047;

// Lenient number reading of the list answers: leading blanks, an optional sign, then digits up
// to the first other byte; 0 when there are none. Saturates at the int64 range.
std::int64_t readLenientNumber(std::string_view text);

// The service's time from a current-time answer: the number between the first and the second
// separator. Empty when the answer has fewer than two separators.
std::optional<std::int64_t> readServiceTime(std::string_view answer);

// The group cell text and the group number of a main record's group field. An Error (the
// conversion error) when a number part is not a decimal integer.
struct GroupField {
    std::string cellText;
    std::int32_t number = 0;
};
Result<GroupField> parseGroupField(std::string_view field);

// Merges the main and mirror list answers into table rows, in linear time in the size of both
// answers. `serverNow` is the service's time used for the "Time To End" texts. An absent main
// text gives no rows; an absent mirror text gives "N/A" for every ungrouped row. Fails only on a
// group conversion error.
Result<MergedList> mergeSnipeLists(const std::optional<std::string>& mainText,
                                   const std::optional<std::string>& mirrorText,
                                   bool includeComments, std::int32_t serverNow);
