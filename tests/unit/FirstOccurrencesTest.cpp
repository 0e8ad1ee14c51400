#include "lists/FirstOccurrences.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

constexpr std::size_t npos = kNoOccurrence;

std::vector<std::size_t> find(const std::vector<std::string>& keys, std::string_view text) {
    const std::vector<std::string_view> views(keys.begin(), keys.end());
    return firstOccurrences(views, text);
}

TEST(FirstOccurrences, GivesTheFirstOccurrenceOfEveryKey) {
    struct Case {
        std::vector<std::string> keys;
        std::string text;
        std::vector<std::size_t> positions;
    };
    const Case cases[] = {
        {{"he", "she", "his", "hers"}, "ushers", {2, 1, npos, 2}},
        {{"a", "aa", "aaa", "aaaaa"}, "aaaa", {0, 0, 0, npos}},
        {{"123", "1234", "234"}, "x1234|123", {1, 1, 2}},
        {{"12", "12", "2"}, "012", {1, 1, 2}},
        {{"", "x"}, "", {0, npos}},
        {{""}, "abc", {0}},
        {{"abc"}, "ab", {npos}},
        {{"b", "ab", "cab"}, "cab", {2, 1, 0}},
        {{"|#!#|", "#!#|1"}, "a|#!#|1", {1, 2}},
        {{"\xff\xfe", "\xfe", "\x80"}, "a\xff\xfe\x80", {1, 2, 3}},
        {{"555"}, "Lot of 5555 stamps", {7}},
        {{"abcd", "bcx", "c"}, "abcx abcd", {5, 1, 2}},
        {{std::string("1\0002", 3)}, std::string("x1\0002", 4), {1}},
        {{}, "anything", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find(c.keys, c.text), c.positions) << c.text;
        const std::vector<std::string_view> views(c.keys.begin(), c.keys.end());
        EXPECT_EQ(literalFirstOccurrences(views, c.text), c.positions) << c.text;
    }
}

TEST(FirstOccurrences, AgreesWithThePlainSubstringSearchOnRandomTexts) {
    // Small alphabets make overlaps, keys inside keys and shared parts common; half the rounds
    // keep to one key length (item ids), the others mix many.
    std::mt19937 random(20240611);
    const std::string alphabets[] = {"ab",        "abc",        "01|#!",
                                     "a\x80\xff", "0123456789", std::string("\0\x01\xfe\xff", 4)};
    for (int round = 0; round < 4000; ++round) {
        const std::string& alphabet = alphabets[round % std::size(alphabets)];
        const auto randomText = [&](std::size_t length) {
            std::string text(length, ' ');
            for (char& c : text)
                c = alphabet[random() % alphabet.size()];
            return text;
        };
        const std::string text = randomText(random() % (round % 3 == 0 ? 600 : 120));
        const std::size_t oneLength = 1 + random() % 8;
        std::vector<std::string> keys(1 + random() % 16);
        for (std::string& key : keys) {
            const std::size_t length = round % 2 ? oneLength : random() % 12;
            // Half the keys are taken from the text, so that most of them occur.
            if (random() % 2 && text.size() >= length)
                key = text.substr(random() % (text.size() - length + 1), length);
            else
                key = randomText(length);
        }
        const std::vector<std::string_view> views(keys.begin(), keys.end());
        ASSERT_EQ(firstOccurrences(views, text), literalFirstOccurrences(views, text))
            << "round " << round << " text " << text;
    }
}

TEST(FirstOccurrences, LongKeysAndTextsStayExact) {
    const std::string longKey(2047, '7');
    const std::string text = std::string(5000, '7') + "8" + longKey;
    const std::vector<std::string_view> keys = {
        longKey, std::string_view(longKey).substr(1), "78", "87", text, text + "7"};
    EXPECT_EQ(firstOccurrences(keys, text), (std::vector<std::size_t>{0, 0, 4999, 5000, 0, npos}));
}

// Texts of one length whose window hashes agree while their bytes do not must still be told
// apart: the two Thue-Morse words of 1,024 letters are such a pair.
TEST(FirstOccurrences, KeysWithTheHashOfAnotherTextAreNotFoundThere) {
    std::string word = "a";
    while (word.size() < 1024) {
        std::string complement = word;
        for (char& c : complement)
            c = c == 'a' ? 'b' : 'a';
        word += complement;
    }
    std::string complement = word;
    for (char& c : complement)
        c = c == 'a' ? 'b' : 'a';
    const std::vector<std::string_view> keys = {complement};
    EXPECT_EQ(firstOccurrences(keys, word), (std::vector<std::size_t>{npos}));
    EXPECT_EQ(firstOccurrences(keys, word + complement), (std::vector<std::size_t>{1024}));
}

TEST(FirstOccurrences, AFullTableOfItemIdsInAMirrorAnswer) {
    // 4,095 ids of twelve digits, listed in another order than asked for, some twice, some
    // not at all, each also inside a longer number of a title.
    std::mt19937 random(4095);
    std::vector<std::string> ids(4095);
    for (std::string& id : ids)
        id = std::to_string(100000000000ULL + random() % 900000000000ULL);
    std::string mirror = "OK MIRROR LISTED\n";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string& id = ids[(i * 7) % ids.size()];
        if (i % 50 != 0)
            mirror += "|#!#|" + id + "|#!#|1717000000|#!#|N|#!#|Lot 9" + id + "1|#!#|\n";
    }
    std::vector<std::string_view> keys(ids.begin(), ids.end());
    keys.push_back(ids[10]);
    EXPECT_EQ(firstOccurrences(keys, mirror), literalFirstOccurrences(keys, mirror));
}

} // namespace
