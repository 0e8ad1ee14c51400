#pragma once

#include "Scenario.h"

#include <cstdint>
#include <string>

// What one server reports for a snipe: the scheduled flag ("N" while the bid is still to be
// placed) and a status text.
struct SnipeStatus {
    std::string flag;
    std::string text;
};

// A snipe's course on one server: scheduled until `offset` seconds before the end, then
// "Bid placed", then the result once the auction is over ("Won" when the maximum bid covers the
// final high bid, "Outbid" otherwise, or the scenario's fixed result). A removed listing ends
// the snipe at once.
SnipeStatus snipeStatusAt(const StandinItem& item, const std::string& maxBid, int offset,
                          const std::string& fixedResult, std::int64_t now);

// Whether the snipe ended as a win (the group rules count these).
bool snipeWon(const StandinItem& item, const std::string& maxBid, const std::string& fixedResult,
              std::int64_t now);
