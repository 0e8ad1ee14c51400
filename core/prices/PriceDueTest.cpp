/*
 * Judges a row by its time left and the age of its last read, then picks the due candidate ending
 * soonest; the caller supplies the clock.
 */
#include "prices/PriceDueTest.h"

namespace {

bool longerThan(const PriceDueRow& row, std::int32_t now, std::uint32_t seconds) {
    return !row.lastAsked || secondsSince(now, *row.lastAsked) > seconds;
}

} // namespace

std::uint32_t secondsSince(std::int32_t now, std::int32_t then) {
    // Casting before subtracting avoids signed overflow: now 100 and then 103 give 4294967293,
    // beyond every limit.
    return static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(then);
}

bool isPriceRowDue(const PriceDueRow& row, std::int32_t now) {
    if (row.highBidEmpty && !row.pageRead)
        return true;
    // Signed, and wide enough that an end time far from now cannot wrap into the near future.
    const std::int64_t timeLeft = static_cast<std::int64_t>(row.endTime) - now;
    if (timeLeft < -120)
        return false;
    // One less because longerThan is strict: a read 5 seconds old gives 5 > 4 and is due.
    if (timeLeft < 180)
        return longerThan(row, now, kEndingRowSeconds - 1);
    if (timeLeft < 1800)
        return longerThan(row, now, 60);
    return longerThan(row, now, 300);
}

std::optional<int> soonestDueRow(std::span<const PriceDueCandidate> candidates, std::int32_t now) {
    const PriceDueCandidate* soonest = nullptr;
    for (const PriceDueCandidate& candidate : candidates) {
        // Comparing end times first spares rows that cannot win the due test.
        if (soonest != nullptr && candidate.due.endTime >= soonest->due.endTime)
            continue;
        if (isPriceRowDue(candidate.due, now))
            soonest = &candidate;
    }
    if (soonest == nullptr)
        return std::nullopt;
    return soonest->row;
}
