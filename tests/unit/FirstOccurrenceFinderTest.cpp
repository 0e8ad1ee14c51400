#include "lists/FirstOccurrenceFinder.h"
#include "lists/ListMerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

constexpr std::size_t npos = FirstOccurrenceFinder::npos;

using Method = FirstOccurrenceFinder::Method;

// Every case runs through both ways of searching; keys that do not suit hashing fall back to
// the automaton, so the automatic choice is covered as well.
class FirstOccurrences : public ::testing::TestWithParam<Method> {
protected:
    std::vector<std::size_t> find(const std::vector<std::string>& keys, std::string_view text) {
        std::vector<std::string_view> views(keys.begin(), keys.end());
        return FirstOccurrenceFinder(views, GetParam()).firstOccurrences(text);
    }
};

INSTANTIATE_TEST_SUITE_P(BothMethods, FirstOccurrences,
                         ::testing::Values(Method::Automaton, Method::Hashing, Method::Automatic));

TEST_P(FirstOccurrences, GivesTheFirstOccurrenceOfEveryKey) {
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
        {{}, "anything", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find(c.keys, c.text), c.positions) << c.text;
        std::vector<std::string_view> views(c.keys.begin(), c.keys.end());
        EXPECT_EQ(literalFirstOccurrences(views, c.text), c.positions) << c.text;
    }
}

TEST_P(FirstOccurrences, AgreesWithThePlainSubstringSearchOnRandomTexts) {
    // Small alphabets make overlaps, keys inside keys and shared suffixes common.
    std::mt19937 random(20240611);
    const std::string alphabets[] = {"ab", "abc", "01|#!", "a\x80\xff"};
    for (int round = 0; round < 3000; ++round) {
        const std::string& alphabet = alphabets[round % 4];
        auto randomText = [&](std::size_t maxLength) {
            std::string text(random() % (maxLength + 1), ' ');
            for (char& c : text)
                c = alphabet[random() % alphabet.size()];
            return text;
        };
        // Half of the rounds keep to a few key lengths, so hashing is not always passed over.
        const std::size_t lengthChoices = round % 2 ? 4 : 7;
        std::vector<std::size_t> lengths(1 + random() % lengthChoices);
        for (std::size_t& length : lengths)
            length = random() % 7;
        std::vector<std::string> keys(1 + random() % 12);
        for (std::string& key : keys) {
            key = randomText(6);
            key.resize(std::min(key.size(), lengths[random() % lengths.size()]));
        }
        const std::string text = randomText(120);
        std::vector<std::string_view> views(keys.begin(), keys.end());
        ASSERT_EQ(FirstOccurrenceFinder(views, GetParam()).firstOccurrences(text),
                  literalFirstOccurrences(views, text))
            << "round " << round << " text " << text;
    }
}

TEST_P(FirstOccurrences, OneFinderAnswersSeveralTexts) {
    const std::vector<std::string_view> keys = {"42", "4242"};
    const FirstOccurrenceFinder finder(keys, GetParam());
    EXPECT_EQ(finder.firstOccurrences("x4242"), (std::vector<std::size_t>{1, 1}));
    EXPECT_EQ(finder.firstOccurrences("42"), (std::vector<std::size_t>{0, npos}));
    EXPECT_EQ(finder.firstOccurrences(""), (std::vector<std::size_t>{npos, npos}));
}

TEST_P(FirstOccurrences, LongKeysAndTextsStayExact) {
    const std::string longKey(2047, '7');
    const std::string text = std::string(5000, '7') + "8" + longKey;
    const std::vector<std::string_view> keys = {longKey, std::string_view(longKey).substr(1), "78",
                                                "87"};
    EXPECT_EQ(FirstOccurrenceFinder(keys, GetParam()).firstOccurrences(text),
              (std::vector<std::size_t>{0, 0, 4999, 5000}));
}

TEST(FirstOccurrenceFinder, EveryScannerAgreesWithThePlainSearchOnLongerTexts) {
    // Texts of several 64-byte blocks, keys up to the short scanner's limit and a little past
    // it, and bytes at both ends of the byte range.
    std::mt19937 random(99);
    const std::string alphabets[] = {"0123456789", "12", std::string("\0\x01\xfe\xff", 4), "09|#!"};
    for (int round = 0; round < 1500; ++round) {
        const std::string& alphabet = alphabets[round % 4];
        auto randomText = [&](std::size_t length) {
            std::string text(length, ' ');
            for (char& c : text)
                c = alphabet[random() % alphabet.size()];
            return text;
        };
        const std::string text = randomText(random() % 400);
        std::vector<std::string> keys(1 + random() % 10);
        for (std::string& key : keys) {
            // Half the keys are taken from the text, so that most of them occur.
            const std::size_t length = random() % 20;
            if (random() % 2 && text.size() >= length)
                key = text.substr(random() % (text.size() - length + 1), length);
            else
                key = randomText(length);
        }
        const std::vector<std::string_view> views(keys.begin(), keys.end());
        const std::vector<std::size_t> expected = literalFirstOccurrences(views, text);
        ASSERT_EQ(KeyAutomaton(views).firstOccurrences(text), expected) << "round " << round;
        if (ShortKeyScanner::suits(views)) {
            const ShortKeyScanner scanner(views);
            ASSERT_EQ(scanner.firstOccurrences(text, VectorWidth::Widest), expected)
                << "round " << round;
            ASSERT_EQ(scanner.firstOccurrences(text, VectorWidth::Portable), expected)
                << "round " << round;
        }
        if (KeyHashScanner::suits(views)) {
            ASSERT_EQ(KeyHashScanner(views).firstOccurrences(text), expected) << "round " << round;
        }
    }
}

TEST(FirstOccurrenceFinder, HashesKeysOfFewLengthsOnly) {
    struct Case {
        std::vector<std::string_view> keys;
        Method method;
    };
    const Case cases[] = {
        {{"123456789012", "223456789012", "", "12345678901"}, Method::Hashing},
        {{"1", "12", "123", "1234"}, Method::Hashing},
        {{"1", "12", "123", "1234", "12345"}, Method::Automaton},
        {{}, Method::Hashing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstOccurrenceFinder(c.keys).method(), c.method) << c.keys.size();
}

TEST(ShortKeyScanner, KeysListedInTheOrderOfTheTextKeepExactAnswers) {
    // The scanner first compares a window with the key after the one found last; each case
    // breaks that order somewhere, and every answer must still be the plain search's.
    struct Case {
        const char* what;
        std::vector<std::string_view> keys;
        std::string_view text;
    };
    const Case cases[] = {
        {"in order", {"111111", "222222", "333333"}, "|111111|222222|333333|"},
        {"a key twice", {"111111", "222222", "111111", "333333"}, "|111111|222222|333333|"},
        {"a key listed twice in the text", {"111111", "222222"}, "|111111|111111|222222|"},
        {"a later key inside an earlier record", {"111111", "222222"}, "|111111 222222|222222|"},
        {"swapped", {"222222", "111111", "333333"}, "|111111|222222|333333|"},
        {"a key missing", {"111111", "999999", "222222"}, "|111111|222222|"},
        {"keys inside longer digits", {"1111", "111111"}, "|11111111|"},
        {"keys of two lengths", {"12345", "123456", "23456"}, "|123456|12345|"},
        {"an empty key", {"", "111111"}, "|111111|"},
    };
    for (const Case& c : cases) {
        const std::vector<std::size_t> expected = literalFirstOccurrences(c.keys, c.text);
        ShortKeyScanner added(c.keys.size());
        for (std::string_view key : c.keys)
            ASSERT_TRUE(added.add(key)) << c.what;
        for (VectorWidth width : {VectorWidth::Widest, VectorWidth::Portable})
            EXPECT_EQ(added.firstOccurrences(c.text, width), expected) << c.what;
    }
}

TEST(ShortKeyScanner, RefusesKeysItIsNotMadeFor) {
    ShortKeyScanner scanner(8);
    EXPECT_FALSE(scanner.add("12345678901234567")); // longer than 16 bytes
    for (std::string_view key : {"1", "12", "123", "1234"})
        EXPECT_TRUE(scanner.add(key));
    EXPECT_FALSE(scanner.add("12345")); // a fifth length
    EXPECT_TRUE(scanner.add("21"));     // a length it has
    EXPECT_TRUE(scanner.add(""));
    // The refused keys were not added: one answer per accepted key, in order.
    EXPECT_EQ(scanner.firstOccurrences("x1234 21"), (std::vector<std::size_t>{1, 1, 1, 1, 6, 0}));
}

TEST(ShortKeyScanner, TakesMoreKeysThanExpected) {
    ShortKeyScanner scanner(1);
    std::string text;
    std::vector<std::string> keys;
    for (int i = 0; i < 200; ++i) {
        keys.push_back(std::to_string(100000 + i * 7));
        text += "|" + keys.back();
    }
    for (const std::string& key : keys)
        ASSERT_TRUE(scanner.add(key));
    const std::vector<std::string_view> views(keys.begin(), keys.end());
    EXPECT_EQ(scanner.firstOccurrences(text), literalFirstOccurrences(views, text));
}

} // namespace
