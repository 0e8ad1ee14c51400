#pragma once

#include "RandomTitle.h"

#include "table/SnipeTable.h"
#include "table/TimeLeft.h"

#include <cstdint>
#include <random>
#include <string>

// A full list of running snipes for the clock benchmarks: every row counts down from kListStart,
// each ending far enough ahead that no pass of a whole run reaches an end ("30 d, ..." and up).
inline constexpr std::int32_t kListStart = 1'717'000'000;
inline constexpr std::int32_t kListLeadSeconds = 30 * 86400;

inline MergedList makeCountingList() {
    std::mt19937 random(4095);
    MergedList list;
    for (int i = 0; i < kMaxSnipes; ++i) {
        MergedRow row;
        row.endTime = static_cast<std::uint32_t>(kListStart + kListLeadSeconds +
                                                 static_cast<int>(random() % 864000));
        std::string id = std::to_string(1 + random() % 9);
        while (id.size() < 12)
            id += static_cast<char>('0' + random() % 10);
        row.cells[ColItemId] = list.texts.copy(id);
        row.cells[ColTitle] = list.texts.copy(randomTitle(random, kTitleWords, 60, 80, true));
        row.cells[ColGroup] = "Not grouped";
        row.cells[ColHighBid] = list.texts.copy(std::to_string(1 + random() % 500) + "." +
                                                std::to_string(10 + random() % 90));
        row.cells[ColMaxBid] = list.texts.copy(std::to_string(10 + random() % 990) + ".00");
        row.cells[ColOffset] = "6/8";
        row.cells[ColTimeToEnd] =
            list.texts.copy(formatSecondsLeft(static_cast<std::int32_t>(row.endTime) - kListStart));
        row.cells[ColStatusMain] = "SCHEDULED";
        row.cells[ColStatusMirror] = "SCHEDULED";
        row.mainOffset = 6;
        row.mirrorOffset = 8;
        list.rows.push_back(std::move(row));
    }
    return list;
}
