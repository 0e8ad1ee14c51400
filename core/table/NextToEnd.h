#pragma once

#include "table/SnipeTable.h"

#include <cstdint>
#include <optional>
#include <string>

class ServiceClock;

// The snipe whose auction ends soonest, as the tray icon tells it.
struct NextToEnd {
    std::string itemId;
    std::string title;
    std::int32_t secondsLeft = 0;

    bool operator==(const NextToEnd&) const = default;
};

// Among the table's snipes whose auction has not ended at `serverNow` (the service's clock), the
// one that ends first; the upper row on a tie. None when no snipe is still running. A row
// without an end time (0) is not known to run.
std::optional<NextToEnd> nextSnipeToEnd(const SnipeTable& table, std::int32_t serverNow);
std::optional<NextToEnd> nextSnipeToEnd(const SnipeTable& table, const ServiceClock& clock);

// The tray icon's tooltip: the snipe and its time left, or that none is running.
std::string nextToEndText(const std::optional<NextToEnd>& next);
