#include "lists/SeparatorIndex.h"
#include "lists/SeparatorScanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

const std::string kSep = "|#!#|";

// What searching with std::string_view::find one separator after the other finds from `from`.
std::vector<std::size_t> searchedFrom(std::string_view text, std::size_t from) {
    std::vector<std::size_t> found;
    for (std::size_t at = text.find(kSep, from); at != std::string_view::npos;
         at = text.find(kSep, at + kSep.size()))
        found.push_back(at);
    return found;
}

bool hasOverlappingSeparators(std::string_view text) {
    for (std::size_t at = text.find(kSep); at != std::string_view::npos;
         at = text.find(kSep, at + 1)) {
        if (text.compare(at + 4, kSep.size(), kSep) == 0)
            return true;
    }
    return false;
}

// Checks the index of `text` against plain searches, from the start and from every position.
void expectIndexAgrees(const std::string& text, VectorWidth width) {
    const SeparatorIndex index(text, width);
    ASSERT_TRUE(index.listed());
    const std::vector<std::size_t> expected = searchedFrom(text, 0);
    ASSERT_EQ(index.size(), expected.size()) << text;
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(index[i], expected[i]) << text;
    EXPECT_EQ(index.searchesFromAnywhereAgree(), !hasOverlappingSeparators(text)) << text;
    // Listed for reading in order only, the list is the same, and a search from a position
    // still finds its place in it.
    const SeparatorIndex inOrder(text, width, SeparatorIndex::Reading::InOrder);
    ASSERT_EQ(inOrder.size(), expected.size()) << text;
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(inOrder[i], expected[i]) << text;
    for (std::size_t from = 0; from <= text.size() + 1; ++from)
        ASSERT_EQ(inOrder.firstAtOrAfter(from), index.firstAtOrAfter(from)) << text << " " << from;

    for (std::size_t from = 0; from <= text.size() + 1; ++from) {
        std::size_t first = 0;
        while (first < expected.size() && expected[first] < from)
            ++first;
        ASSERT_EQ(index.firstAtOrAfter(from), first) << text << " from " << from;
        if (index.searchesFromAnywhereAgree()) {
            const std::vector<std::size_t> fromHere = searchedFrom(text, from);
            ASSERT_EQ(fromHere, std::vector<std::size_t>(expected.begin() + first, expected.end()))
                << text << " from " << from;
        }
        // The walk from any position finds what a plain search from there finds.
        SeparatorScanner scanner(text, from);
        std::vector<std::size_t> walked;
        for (std::size_t at = scanner.next(); at != SeparatorScanner::npos; at = scanner.next())
            walked.push_back(at);
        ASSERT_EQ(walked, searchedFrom(text, from)) << text << " from " << from;
    }
}

class SeparatorIndexes : public ::testing::TestWithParam<VectorWidth> {};

INSTANTIATE_TEST_SUITE_P(BothWidths, SeparatorIndexes,
                         ::testing::Values(VectorWidth::Widest, VectorWidth::Portable));

TEST_P(SeparatorIndexes, ListTheSeparatorsASearchFinds) {
    const std::string cases[] = {
        "",
        "|#!#",
        "|#!#|",
        "a|#!#|b",
        "|#!#||#!#|",
        "|#!#|#!#|",     // overlapping: the second one starts inside the first
        "|#!#|#!#|#!#|", // a chain of three: the first and the third count
        "||#!#||",
        "|#!|#!#|",
        "#!#|#!#|#!",
        "|#!#|abc|#!#",
        std::string(63, 'x') + kSep + std::string(60, 'y') + kSep,
        std::string(60, 'x') + kSep + kSep + "#!#|" + std::string(64, '|'),
        std::string(200, '|'),
        std::string("\0|#!#|\0", 7),
    };
    for (const std::string& text : cases)
        expectIndexAgrees(text, GetParam());
}

TEST_P(SeparatorIndexes, SeparatorsAtEveryPlaceOfABlock) {
    // A separator that starts at each offset of a block, so that some run into the next block,
    // and texts that end right after it or one byte short of it.
    for (std::size_t offset = 0; offset < 140; ++offset) {
        const std::string text = std::string(offset, '.') + kSep + "x" + kSep;
        expectIndexAgrees(text, GetParam());
        expectIndexAgrees(text.substr(0, offset + kSep.size()), GetParam());
        expectIndexAgrees(text.substr(0, offset + kSep.size() - 1), GetParam());
    }
}

TEST_P(SeparatorIndexes, AgreeWithThePlainSearchOnRandomTexts) {
    std::mt19937 random(5);
    for (int round = 0; round < 400; ++round) {
        // Separator bytes, and pieces of separators, make near misses and overlaps common.
        std::string text;
        const std::size_t pieces = random() % 80;
        for (std::size_t i = 0; i < pieces; ++i) {
            switch (random() % 4) {
            case 0:
                text += kSep;
                break;
            case 1:
                text += kSep.substr(random() % 5);
                break;
            default:
                text += "|#!x"[random() % 4];
            }
        }
        expectIndexAgrees(text, GetParam());
    }
}

TEST(SeparatorIndex, ALongAnswerListsTheSameWhateverTheWidth) {
    std::string text;
    std::mt19937 random(11);
    while (text.size() < 200'000) {
        text += kSep;
        text += std::string(random() % 40, static_cast<char>('a' + random() % 26));
    }
    const SeparatorIndex wide(text, VectorWidth::Widest);
    const SeparatorIndex portable(text, VectorWidth::Portable);
    const std::vector<std::size_t> expected = searchedFrom(text, 0);
    ASSERT_EQ(wide.size(), expected.size());
    ASSERT_EQ(portable.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(wide[i], expected[i]);
        ASSERT_EQ(portable[i], expected[i]);
    }
}

TEST(SeparatorIndex, OneIndexIsRebuiltForSeveralStretches) {
    SeparatorIndex index;
    index.build(std::string(5000, 'x') + kSep + kSep + kSep);
    EXPECT_EQ(index.size(), 3u);
    index.build("a|#!#|#!#|");
    EXPECT_EQ(index.size(), 1u);
    EXPECT_FALSE(index.searchesFromAnywhereAgree());
    index.build("no separator at all");
    EXPECT_EQ(index.size(), 0u);
    EXPECT_TRUE(index.searchesFromAnywhereAgree());
    EXPECT_EQ(index.firstAtOrAfter(0), 0u);
}

} // namespace
