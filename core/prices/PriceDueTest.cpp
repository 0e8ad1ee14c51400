#include "prices/PriceDueTest.h"

std::uint32_t secondsSinceLastPass(std::int32_t now, std::int32_t lastPriceRefresh) {
    return static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(lastPriceRefresh);
}

bool isPriceRowDue(const PriceDueRow& row, std::int32_t now, std::uint32_t secondsSinceLastPass) {
    if (row.highBidEmpty && !row.pageRead)
        return true;
    // Signed, and wide enough that an end time far from now cannot wrap into the near future.
    const std::int64_t timeLeft = static_cast<std::int64_t>(row.endTime) - now;
    if (timeLeft < -120)
        return false;
    if (timeLeft < 180)
        return true;
    if (timeLeft < 1800)
        return secondsSinceLastPass > 60;
    return secondsSinceLastPass > 300;
}
