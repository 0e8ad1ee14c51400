#include "text/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CutCase {
    std::string text;
    std::size_t maxBytes;
    std::string expected;
};

// "é" is 2 bytes, "€" 3 bytes, "😀" 4 bytes.
const std::string kE = "\xC3\xA9";
const std::string kEuro = "\xE2\x82\xAC";
const std::string kSmile = "\xF0\x9F\x98\x80";

TEST(CutUtf8Test, CutsOnCharacterBoundaries) {
    const CutCase cases[] = {
        {"", 0, ""},
        {"", 5, ""},
        {"abc", 0, ""},
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"abc", 100, "abc"},
        {kE, 1, ""},
        {"a" + kE, 2, "a"},
        {"a" + kE, 3, "a" + kE},
        {kEuro, 1, ""},
        {kEuro, 2, ""},
        {kEuro + "x", 3, kEuro},
        {"x" + kSmile + "y", 1, "x"},
        {"x" + kSmile + "y", 2, "x"},
        {"x" + kSmile + "y", 4, "x"},
        {"x" + kSmile + "y", 5, "x" + kSmile},
        {kE + kEuro + kSmile, 5, kE + kEuro},
        {kE + kEuro + kSmile, 8, kE + kEuro},
        {kE + kEuro + kSmile, 9, kE + kEuro + kSmile},
        // Broken text: stray continuation bytes belong to no sequence and may be cut anywhere.
        {"\x80\x80\x80\x80\x80", 2, "\x80\x80"},
        {"a\x80\x80\x80\x80", 3, "a\x80\x80"},
        // A complete sequence followed by an extra continuation byte stays whole.
        {kE + "\xA9\xA9", 2, kE},
        // A lead byte whose sequence the text does not complete is dropped at the cut.
        {"ab\xE2\x82", 3, "ab"},
    };
    for (const CutCase& c : cases)
        EXPECT_EQ(std::string(cutUtf8(c.text, c.maxBytes)), c.expected)
            << "max " << c.maxBytes << " of " << c.text;
}

TEST(CutUtf8Test, GivesTheLongestWholeCharacterPrefixAtEveryLimit) {
    const std::string text = "a" + kE + kEuro + "b" + kSmile + kSmile + "c" + kEuro;
    for (std::size_t limit = 0; limit <= text.size() + 1; ++limit) {
        const std::string_view cut = cutUtf8(text, limit);
        std::size_t longest = std::min(limit, text.size());
        while (longest > 0 && longest < text.size() &&
               (static_cast<unsigned char>(text[longest]) & 0xC0) == 0x80)
            --longest;
        EXPECT_EQ(cut.data(), text.data()) << "a prefix of the text itself";
        EXPECT_EQ(cut.size(), longest) << "limit " << limit;
    }
}

} // namespace
