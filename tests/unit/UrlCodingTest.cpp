/*
 * Checks the URL text functions against tables of input and expected output, then against
 * properties that tables cannot cover. Encoding followed by decoding must give back every byte
 * value, and making an address wire-safe a second time must change nothing. The last argument of
 * each check prints the failing input, since a loop reports the same source line for all its
 * cases.
 */
#include "text/UrlCoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Inputs holding a zero byte need the `s` literal suffix: built from a plain literal, a
// std::string ends at the first zero, so "a\0b" would test only "a".
struct CodingCase {
    std::string input;
    std::string expected;
};

TEST(UrlEncodeTest, EncodesEveryByteButTheUnreservedOnes) {
    const CodingCase cases[] = {
        {"", ""},
        {"ABCXYZabcxyz0189-._", "ABCXYZabcxyz0189-._"},
        {" ", "+"},
        {"john doe", "john+doe"},
        {"a&b=c", "a%26b%3Dc"},
        {"+%#?/", "%2B%25%23%3F%2F"},
        {"~*!'()", "%7E%2A%21%27%28%29"},
        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
        {"\x01\x7F\x80\xFF", "%01%7F%80%FF"},
        {"a\0b"s, "a%00b"},
        {"\n\t", "%0A%09"},
    };
    for (const CodingCase& c : cases)
        EXPECT_EQ(UrlEncode(c.input), c.expected) << "input: " << c.input;
}

TEST(UrlDecodeTest, DecodesPlusAndHexPairsAndKeepsEverythingElse) {
    // Malformed escapes stay as they are and use up only the percent sign: in "%%41" the first %
    // has no hex pair after it and is kept, then "%41" becomes A.
    const CodingCase cases[] = {
        {"", ""},
        {"john+doe", "john doe"},
        {"a%26b%3Dc", "a&b=c"},
        {"%2b%2B", "++"},
        {"%c3%A9", "\xC3\xA9"},
        {"%00x", "\0x"s},
        {"%", "%"},
        {"abc%", "abc%"},
        {"%4", "%4"},
        {"%4g", "%4g"},
        {"%zz%41", "%zzA"},
        {"%%41", "%A"},
        {"100%", "100%"},
        {"plain-text_1.0", "plain-text_1.0"},
    };
    for (const CodingCase& c : cases)
        EXPECT_EQ(UrlDecode(c.input), c.expected) << "input: " << c.input;
}

TEST(UrlCodingTest, DecodeUndoesEncodeForEveryByte) {
    std::string allBytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int byte = 0; byte < 256; ++byte)
        allBytes += static_cast<char>(byte);
    const std::string encoded = UrlEncode(allBytes);
    EXPECT_EQ(UrlDecode(encoded), allBytes);
    // The encoded form is plain ASCII without blanks or query separators.
    for (char c : encoded) {
        // Plain char may be signed, and a byte from 0x80 up would then compare as negative.
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte > 0x20 && byte < 0x7F) << int(byte);
        EXPECT_NE(c, '&');
        EXPECT_NE(c, '=');
        EXPECT_NE(c, '#');
    }
}

TEST(WireSafeAddressTest, EncodesOnlyBlanksControlsAndHighBytes) {
    // The percent sign passes unchanged, so an address that is already encoded is not encoded
    // twice.
    const CodingCase cases[] = {
        {"https://h.example/vkt1.php?a=1&b=x+y%20z", "https://h.example/vkt1.php?a=1&b=x+y%20z"},
        {"a b", "a%20b"},
        {"a  b", "a%20%20b"},
        {"x\x01y\x1F", "x%01y%1F"},
        {"\t\r\n", "%09%0D%0A"},
        {"\x7F", "%7F"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"\xFF", "%FF"},
        {"a\0b"s, "a%00b"},
        {"!$()*,-./:;@~'", "!$()*,-./:;@~'"},
    };
    for (const CodingCase& c : cases)
        EXPECT_EQ(wireSafeAddress(c.input), c.expected) << "input: " << c.input;
}

TEST(WireSafeAddressTest, IsIdempotent) {
    const std::string once = wireSafeAddress("a b\x01\xC3\xA9%20");
    EXPECT_EQ(wireSafeAddress(once), once);
}

} // namespace
