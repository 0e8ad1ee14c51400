#pragma once

#include "lists/TextArena.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Column indexes of the snipe table.
enum SnipeColumn : int {
    ColItemId = 0,
    ColTitle = 1,
    ColGroup = 2,
    ColHighBid = 3,
    ColMaxBid = 4,
    ColOffset = 5,
    ColTimeToEnd = 6,
    ColStatusMain = 7,
    ColStatusMirror = 8,
    ColComment = 9,
};

inline constexpr int kSnipeTableRows = 4096; // rows 0..4095; row 0 holds the headings
inline constexpr int kMaxSnipes = kSnipeTableRows - 1;
inline constexpr int kMaxColumns = 10;

// One snipe as the merge of the service's lists made it, ready to go into a table row. The
// texts are views: into the list answers, into the texts of the MergedList that holds the row,
// or into constant texts; they are valid for as long as that list lives.
struct MergedRow {
    std::array<std::string_view, 9> cells; // columns 0 to 8
    std::uint32_t endTime = 0;
    std::int32_t mainOffset = 0;
    std::optional<std::int32_t> mirrorOffset; // only when the mirror lists the snipe
    std::optional<std::string_view> comment;  // only when comments were asked for
};

// The rows of one merge together with the texts they view. Moving the list keeps every view
// valid (the texts stay where they are); it cannot be copied, since a copy's views would still
// point into the original.
struct MergedList {
    std::vector<MergedRow> rows;  // at most kMaxSnipes
    std::size_t droppedCount = 0; // snipes listed past the table's capacity
    TextArena texts;              // the answers and the texts composed from them
};

// The table of snipes: cells of 9 or 10 columns as 8-bit (UTF-8) texts, plus the per-row side
// arrays. The cells, row count and column count belong to the window thread; NextRow and the
// side arrays are atomics because workers (price refresh) read them without a hand-off.
class SnipeTable {
public:
    SnipeTable();

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    // Goes from 9 to 10 once comments are used, never back.
    void useCommentColumn();

    const std::string& cell(int column, int row) const;
    // Writes over the cell's text in place, so a cell rewritten often (the time left) keeps
    // its memory instead of taking new memory each time.
    void setCell(int column, int row, std::string_view text);

    // The row holding `itemId` (1 is the first below the headings), or 0 when none does or
    // the id is empty. Whatever acts on a snipe after a wait (a box, a dialog, a request) finds
    // its row again through this: a rebuild meanwhile may have moved the snipe or removed it.
    int rowOfItem(std::string_view itemId) const;

    // Rebuilds the table from a merged list: columns 0 to 8 of rows 1..NextRow-1 emptied,
    // "Comment" kept unless rewritten, rows filled from 1, NextRow and the row count set (2 for
    // an empty list), side arrays of rows past the list left as they were, MirrorOffsets kept
    // where the mirror did not list the snipe.
    void rebuild(const MergedList& list);

    static const char* heading(int column);
    // Column widths for a grid of `gridWidth` pixels: "Item Title" takes gridWidth - 712 (may be
    // negative), "Group" becomes 250 when the grid is narrower than 300.
    static std::array<int, kMaxColumns> columnWidths(int gridWidth, int columnCount);

    std::atomic<std::int32_t> NextRow{1};
    std::array<std::atomic<std::uint32_t>, kSnipeTableRows> EndTimes{};
    std::array<std::atomic<std::int32_t>, kSnipeTableRows> MainOffsets{};
    std::array<std::atomic<std::int32_t>, kSnipeTableRows> MirrorOffsets{};
    // Comments are text; they are written and read on the window thread only.
    std::array<std::string, kSnipeTableRows> Comments;

private:
    std::vector<std::array<std::string, kMaxColumns>> m_cells; // kSnipeTableRows rows
    int m_rowCount = 2;
    int m_columnCount = 9;
};
