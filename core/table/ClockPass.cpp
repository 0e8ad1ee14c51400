/*
 * Recomputes the remaining time of each running row and writes only the cells whose text differs.
 * The result spans the first to the last changed row, so unchanged rows may lie between them; it
 * is empty when nothing changed.
 */
#include "table/ClockPass.h"

#include "table/TimeLeft.h"

#include <string_view>

std::optional<ChangedRows> recountTimeLeft(SnipeTable& table, std::int32_t serverNow) {
    std::optional<ChangedRows> changed;
    const int rows = table.rowCount();
    for (int row = 1; row < rows; ++row) {
        const std::uint32_t endTime = table.EndTimes[row].load(std::memory_order_relaxed);
        if (endTime == 0)
            continue;
        const std::string& current = table.cell(ColTimeToEnd, row);
        if (current.empty() || current == "ENDED")
            continue;
        char text[64];
        // Subtracting as unsigned wraps instead of overflowing a signed integer; the cast back
        // gives a negative count after the end.
        const std::size_t length =
            formatSecondsLeft(static_cast<std::int32_t>(static_cast<std::uint32_t>(endTime) -
                                                        static_cast<std::uint32_t>(serverNow)),
                              text);
        if (std::string_view(text, length) == current)
            continue;
        table.setCell(ColTimeToEnd, row, std::string_view(text, length));
        if (!changed)
            changed = ChangedRows{row, row};
        changed->last = row;
    }
    return changed;
}
