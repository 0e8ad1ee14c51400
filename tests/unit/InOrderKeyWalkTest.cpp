/*
 * Compares the key walk, which goes through a text once and expects ids in the order they stand
 * there, with plain searches of the same text. For each id a test calls expect() and, once that
 * gives Found, separatorsAhead() for the separators behind the id. A walk that meets something
 * unexpected stops for good, which differs from Absent. Each test runs at both vector widths, and
 * their results must agree with the same expected values.
 */
#include "lists/InOrderKeyWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kSep = "|#!#|";

// The separators a search from `from` finds, one after the other, at most `count`.
std::vector<std::uint32_t> plainSeparators(const std::string& text, std::size_t from,
                                           std::size_t count) {
    std::vector<std::uint32_t> found;
    // The next search starts behind the whole separator, so separators that share a byte are not
    // both counted: "|#!#|#!#|" gives only position 0.
    for (std::size_t at = text.find(kSep, from); at != std::string::npos && found.size() < count;
         at = text.find(kSep, at + kSep.size()))
        found.push_back(static_cast<std::uint32_t>(at));
    return found;
}

PackedKey packed(const std::string& key) {
    return packKey(key.data(), key.size());
}

const VectorWidth kWidths[] = {VectorWidth::Widest, VectorWidth::Portable};

TEST(InOrderKeyWalk, FindsIdsInOrderAndTheSeparatorsAfterThemAsPlainSearchesDo) {
    std::mt19937 random(11);
    for (std::size_t length : {1, 3, 10, 12, 16}) {
        // Records of every length around ids of `length` digits; other numbers are single digits.
        std::vector<std::string> ids;
        std::string text = "OK MIRROR LISTED\n";
        // One digit allows only ten different ids, and the loop below draws until it has a new
        // one, so more than ten records would never finish.
        const int records = length == 1 ? 9 : 300;
        for (int i = 0; i < records; ++i) {
            std::string id;
            // An id must not occur in the text so far. That makes text.find(id) lead to its own
            // record, which the position check below relies on.
            do {
                id.clear();
                for (std::size_t d = 0; d < length; ++d)
                    id += static_cast<char>('0' + random() % 10);
            } while (text.find(id) != std::string::npos ||
                     std::find(ids.begin(), ids.end(), id) != ids.end());
            ids.push_back(id);
            text += kSep + id;
            for (int field = 0; field < 9; ++field) {
                text += kSep;
                for (std::size_t n = random() % 90; n > 0; --n)
                    text += length > 1 && random() % 4 == 0 ? "7x"
                                                            : std::string(1, "x #!"[random() % 4]);
            }
            text += kSep + "\n";
        }
        for (VectorWidth width : kWidths) {
            SCOPED_TRACE(testing::Message()
                         << "length " << length << ", width "
                         << (width == VectorWidth::Widest ? "widest" : "portable"));
            InOrderKeyWalk walk(text, length, width);
            for (const std::string& id : ids) {
                std::size_t at = 0;
                ASSERT_EQ(walk.expect(packed(id), at), InOrderKeyWalk::Step::Found) << id;
                EXPECT_EQ(at, text.find(id));
                const std::uint32_t* first = nullptr;
                const std::size_t count = walk.separatorsAhead(9, first);
                // Ten separators follow each id in its record, nine before the fields and one at
                // the end, so all nine asked for exist.
                EXPECT_EQ(std::vector<std::uint32_t>(first, first + count),
                          plainSeparators(text, at, 9));
            }
            std::size_t at = 0;
            // Behind the last id no run of this many digits is left, so the walk reaches the end
            // and reports Absent without having stopped.
            EXPECT_EQ(walk.expect(packed(std::string(length, '0')), at),
                      InOrderKeyWalk::Step::Absent);
            EXPECT_FALSE(walk.stopped());
        }
    }
}

TEST(InOrderKeyWalk, StopsWhereTheTextIsNotAsExpected) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> ids;
        std::size_t foundBeforeStop;
    };
    // The walk does not look past an unexpected number: with "654321" expected and "123456" met
    // first, it stops although the id follows.
    const std::vector<Case> cases = {
        {"another number first", kSep + "123456" + kSep + "654321" + kSep, {"654321"}, 0},
        {"a later id first", kSep + "222222" + kSep + "111111" + kSep, {"111111", "222222"}, 0},
        {"an id missing", kSep + "111111" + kSep + "333333" + kSep, {"111111", "222222"}, 1},
        {"overlapping separators",
         kSep + "111111|#!#|#!#|x" + kSep + "222222" + kSep,
         {"111111", "222222"},
         0},
    };
    for (const Case& c : cases) {
        for (VectorWidth width : kWidths) {
            SCOPED_TRACE(c.name);
            InOrderKeyWalk walk(c.text, 6, width);
            std::size_t found = 0;
            InOrderKeyWalk::Step step = InOrderKeyWalk::Step::Found;
            for (const std::string& id : c.ids) {
                std::size_t at = 0;
                step = walk.expect(packed(id), at);
                if (step != InOrderKeyWalk::Step::Found)
                    break;
                const std::uint32_t* first = nullptr;
                walk.separatorsAhead(9, first);
                // An id counts as found only if the walk still runs after its separators were
                // asked for, since that call can stop it too.
                if (walk.stopped())
                    break;
                ++found;
            }
            EXPECT_EQ(found, c.foundBeforeStop);
            EXPECT_TRUE(walk.stopped());
            std::size_t at = 0;
            // The stop is lasting. In the first case this id does stand in the text, and the
            // answer is still Stop.
            EXPECT_EQ(walk.expect(packed(c.ids.back()), at), InOrderKeyWalk::Step::Stop);
        }
    }
}

TEST(InOrderKeyWalk, IdsCloserThanTheirRecordsShareTheSeparatorsAfterThem) {
    // The ids start at 5, 12 and 19 and the next separator is at 25, so all three must get the
    // same nine positions, beginning 25, 30, 135. Handing them out for one id must not use them up
    // for the next.
    std::string text = kSep + "111111 222222 333333";
    for (int field = 0; field < 12; ++field)
        text += kSep + std::string(100 * field, 'x');
    for (VectorWidth width : kWidths) {
        InOrderKeyWalk walk(text, 6, width);
        for (const char* id : {"111111", "222222", "333333"}) {
            std::size_t at = 0;
            ASSERT_EQ(walk.expect(packed(id), at), InOrderKeyWalk::Step::Found);
            const std::uint32_t* first = nullptr;
            const std::size_t count = walk.separatorsAhead(9, first);
            EXPECT_EQ(std::vector<std::uint32_t>(first, first + count),
                      plainSeparators(text, at, 9));
        }
    }
}

TEST(InOrderKeyWalk, ARecordCutShortHasTheSeparatorsUpToTheEnd) {
    const std::string text = kSep + "4242" + kSep + "a" + kSep + "b";
    for (VectorWidth width : kWidths) {
        InOrderKeyWalk walk(text, 4, width);
        std::size_t at = 0;
        ASSERT_EQ(walk.expect(packed("4242"), at), InOrderKeyWalk::Step::Found);
        const std::uint32_t* first = nullptr;
        // Fewer separators than asked for is a valid answer at the end of the text. The id covers
        // bytes 5 to 8, so the separators are at 9 and, after the one-letter field, at 15.
        ASSERT_EQ(walk.separatorsAhead(9, first), 2u);
        EXPECT_EQ(first[0], 9u);
        EXPECT_EQ(first[1], 15u);
        EXPECT_FALSE(walk.stopped());
        EXPECT_EQ(walk.expect(packed("4243"), at), InOrderKeyWalk::Step::Absent);
    }
}

} // namespace
