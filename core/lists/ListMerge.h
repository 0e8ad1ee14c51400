#pragma once

#include "base/Result.h"
#include "lists/FirstOccurrences.h"
#include "table/SnipeTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A list answer as the merge takes it: the merged rows view its text in place, so the list
// shares it rather than copying it. Null when there is no answer.
using SharedAnswer = std::shared_ptr<const std::string>;

// Moves a decoded answer (or none) into a SharedAnswer without copying its bytes.
SharedAnswer shareAnswer(std::optional<std::string> text);

// Merges the main and mirror list answers into table rows. `serverNow` is the service's time used
// for the "Time To End" texts. An absent main text gives no rows; an absent mirror text gives "N/A"
// for every ungrouped row. Fails only on a group conversion error. The list keeps both answers
// alive for as long as its rows view them.
Result<MergedList> mergeSnipeLists(SharedAnswer mainText, SharedAnswer mirrorText,
                                   bool includeComments, std::int32_t serverNow);

// The message that tells the user how many listed snipes did not fit into the table.
std::string droppedSnipesMessage(std::size_t droppedCount);

// Where each key first occurs in the mirror text (npos when it does not), one answer per key.
using MirrorLookup = std::function<std::vector<std::size_t>(
    const std::vector<std::string_view>& keys, std::string_view mirrorText)>;

// The merge with another way of finding the mirror records; the answers must be those of a
// plain substring search. Lets the merge be checked and measured against one that searches the
// mirror once per snipe (literalFirstOccurrences).
Result<MergedList> mergeSnipeListsWith(SharedAnswer mainText, SharedAnswer mirrorText,
                                       bool includeComments, std::int32_t serverNow,
                                       const MirrorLookup& lookup);
