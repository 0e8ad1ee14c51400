#pragma once

#include "Scenario.h"

#include <cstdint>
#include <optional>
#include <string>

enum class EbaySite { Us, Motors, De };

struct ItemPage {
    int status = 200;
    std::string html; // UTF-8
};

// The item page one eBay site shows for an item at a moment, in the site's language and
// currency: title, a bid label ("Current bid:", "Starting bid:", "Winning bid:" or the German
// ones) and the price as "US $1,234.56" or "EUR 1.234,56". A removed listing shows no price;
// an unknown item gets the site's "page missing" answer. `requestedId` is echoed (escaped).
ItemPage renderItemPage(EbaySite site, const std::optional<StandinItem>& item,
                        const std::string& requestedId, std::int64_t now);
