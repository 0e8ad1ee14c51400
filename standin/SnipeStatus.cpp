/*
 * Works out a snipe's status afresh from the listing, the bid and the given time, storing nothing;
 * the flag, text and win test share one result rule.
 */
#include "SnipeStatus.h"

#include "Money.h"

namespace {

std::string resultOf(const StandinItem& item, const std::string& maxBid,
                     const std::string& fixedResult, std::int64_t now) {
    if (!fixedResult.empty())
        return fixedResult;
    // A maximum that doesn't parse counts as 0, and 0 loses even against a price of 0.
    const std::int64_t bid = money::parse(maxBid).value_or(0);
    return bid >= item.priceAt(now) && bid > 0 ? "Won" : "Outbid";
}

} // namespace

SnipeStatus snipeStatusAt(const StandinItem& item, const std::string& maxBid, int offset,
                          const std::string& fixedResult, std::int64_t now) {
    // Checked first, so removal outranks even a fixed result.
    if (item.removed)
        return {"Y", "Item removed"};
    if (item.endedAt(now))
        return {"Y", resultOf(item, maxBid, fixedResult, now)};
    // With endTime 1000 and offset 5, 994 is still "N" and 995 is "Y".
    if (now >= item.endTime - offset)
        return {"Y", "Bid placed"};
    return {"N", ""};
}

bool snipeWon(const StandinItem& item, const std::string& maxBid, const std::string& fixedResult,
              std::int64_t now) {
    if (item.removed || !item.endedAt(now))
        return false;
    // Matches the prefix, so a fixed result such as "Won 12.50" counts too.
    return resultOf(item, maxBid, fixedResult, now).rfind("Won", 0) == 0;
}
