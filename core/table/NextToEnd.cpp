/*
 * Scans the filled rows once for the smallest positive time left and turns the result into tooltip
 * text. The clock overload only supplies the current service time. The result copies its texts, so
 * it stays usable after the table changes.
 */
#include "table/NextToEnd.h"

#include "table/ServiceClock.h"
#include "table/TimeLeft.h"

#include <algorithm>

std::optional<NextToEnd> nextSnipeToEnd(const SnipeTable& table, std::int32_t serverNow) {
    int soonestRow = 0;
    std::int32_t soonestLeft = 0;
    // NextRow is one past the last filled row; the clamp keeps the loop inside the arrays and
    // starts it below the headings.
    const int end = std::clamp(table.NextRow.load(), 1, kSnipeTableRows);
    for (int row = 1; row < end; ++row) {
        const std::uint32_t endTime = table.EndTimes[row].load();
        if (endTime == 0 || table.cell(ColItemId, row).empty())
            continue;
        // Both clocks are 32-bit seconds; the difference wraps as they do.
        const auto left =
            static_cast<std::int32_t>(endTime - static_cast<std::uint32_t>(serverNow));
        if (left <= 0)
            continue;
        // Row 0 can stand for "none yet" because it never holds a snipe; the strict comparison
        // keeps the upper row on a tie.
        if (soonestRow == 0 || left < soonestLeft) {
            soonestRow = row;
            soonestLeft = left;
        }
    }
    if (soonestRow == 0)
        return std::nullopt;
    return NextToEnd{table.cell(ColItemId, soonestRow), table.cell(ColTitle, soonestRow),
                     soonestLeft};
}

std::optional<NextToEnd> nextSnipeToEnd(const SnipeTable& table, const ServiceClock& clock) {
    return nextSnipeToEnd(table, clock.now());
}

std::string nextToEndText(const std::optional<NextToEnd>& next) {
    if (!next)
        return "Vemlo: no snipe is running";
    std::string text = "Vemlo: next to end\n";
    text += next->title.empty() ? next->itemId : next->title + " (" + next->itemId + ")";
    text += "\n" + formatSecondsLeft(next->secondsLeft) + " left";
    return text;
}
