#include "lists/TextArena.h"
#include "table/SnipeTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(TextArena, ViewsOutliveMovesOfTheArena) {
    // A short kept text would sit inside its string object; a long one in a buffer of its own.
    const std::vector<std::string> kept = {"", "7", "short text", std::string(100, 'k')};
    TextArena arena;
    std::vector<std::string_view> views;
    std::vector<std::string> expected;
    for (const std::string& text : kept) {
        views.push_back(arena.keep(std::make_shared<const std::string>(text)));
        expected.push_back(text);
    }
    // Enough copies, of every size up to several blocks, to fill many blocks.
    for (std::size_t size = 0; size < 3000; size += 7) {
        const std::string text(size, static_cast<char>('a' + size % 26));
        views.push_back(arena.copy(text));
        expected.push_back(text);
    }
    views.push_back(arena.copy(std::string(100'000, 'L')));
    expected.push_back(std::string(100'000, 'L'));

    TextArena moved = std::move(arena);
    TextArena movedAgain;
    movedAgain = std::move(moved);
    ASSERT_EQ(views.size(), expected.size());
    for (std::size_t i = 0; i < views.size(); ++i)
        EXPECT_EQ(views[i], expected[i]) << "text " << i;
}

TEST(MergedList, RowsStayValidWhenTheListMoves) {
    MergedList list;
    const std::string_view id = list.texts.copy("110000000001");
    const std::string_view time = list.texts.copy("1 h, 0 m, 0 s");
    MergedRow row;
    row.cells[ColItemId] = id;
    row.cells[ColTimeToEnd] = time;
    row.cells[ColStatusMirror] = "N/A";
    row.comment = list.texts.keep(std::make_shared<const std::string>("a comment"));
    list.rows.push_back(row);

    std::vector<MergedList> lists;
    lists.push_back(std::move(list));
    lists.emplace_back(); // a reallocation moves the list once more
    const MergedRow& moved = lists.front().rows.front();
    EXPECT_EQ(moved.cells[ColItemId], "110000000001");
    EXPECT_EQ(moved.cells[ColTimeToEnd], "1 h, 0 m, 0 s");
    EXPECT_EQ(moved.cells[ColStatusMirror], "N/A");
    EXPECT_EQ(moved.comment, "a comment");
}

} // namespace
