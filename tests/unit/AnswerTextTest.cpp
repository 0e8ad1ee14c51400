/*
 * Checks how the body of an HTTP answer becomes UTF-8 text: charsetOfContentType() finds the
 * charset name in the header value, and decodeAnswerBody() converts the body by it or reports an
 * error. Tables fix the exact bytes for small inputs. Loops then shift a sequence through many
 * offsets, compare Windows-1252 with iconv byte by byte, and feed bodies of 20 MiB whose output
 * sizes can be worked out by hand. One test compares buffer addresses to show that unchanged text
 * is not copied.
 */
#include "text/AnswerText.h"
#include "text/Iconv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// U+FFFD in UTF-8. It takes three bytes, which the size checks on large bodies rely on.
const std::string kReplacement = "\xEF\xBF\xBD";

// The parameter name matches in any case and with blanks around the equals sign, and quotes of
// either kind are taken off. It must match as a whole, so xcharset does not count. A missing,
// empty or valueless charset gives an empty string.
TEST(CharsetOfContentTypeTest, FindsTheDeclaredCharset) {
    const struct {
        std::string contentType;
        std::string charset;
    } cases[] = {
        {"", ""},
        {"text/plain", ""},
        {"text/plain; charset=ISO-8859-1", "ISO-8859-1"},
        {"text/html;charset=utf-8", "utf-8"},
        {"text/plain; charset=\"windows-1252\"", "windows-1252"},
        {"text/plain; charset='koi8-r'", "koi8-r"},
        {"text/plain; CharSet = UTF-8 ", "UTF-8"},
        {"text/plain; format=flowed; charset=us-ascii; delsp=yes", "us-ascii"},
        {"text/plain; xcharset=latin1", ""},
        {"text/plain; charset=", ""},
        {"text/plain; charset=\"\"", ""},
        {"text/plain; charset", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(charsetOfContentType(c.contentType), c.charset) << c.contentType;
}

struct DecodeCase {
    const char* what;
    std::string body;
    std::string contentType;
    std::string expected;
};

TEST(DecodeAnswerBodyTest, DecodesToUtf8) {
    // Some literals are split because a hex escape takes in every hex digit that follows: written
    // in one piece, \x81 and b would be read as one number. The s suffix keeps the zero bytes of
    // the UTF-16 bodies, which a plain literal would be cut at: six bytes give the three
    // characters "OK ", and three bytes give "O" and half a character, which becomes one
    // replacement.
    const DecodeCase cases[] = {
        {"no charset means UTF-8", "OK MAIN LISTED caf\xC3\xA9", "text/plain",
         "OK MAIN LISTED caf\xC3\xA9"},
        {"no content type at all", "ADDED", "", "ADDED"},
        {"empty body", "", "text/plain; charset=ISO-8859-1", ""},
        {"empty body, no charset", "", "", ""},
        {"latin-1", "caf\xE9 \xFF", "text/plain; charset=ISO-8859-1", "caf\xC3\xA9 \xC3\xBF"},
        {"latin-1 quoted", "\xE9", "text/plain; charset=\"iso-8859-1\"", "\xC3\xA9"},
        {"windows-1252 letters", "\x80 \x9F \xE9", "text/html; charset=windows-1252",
         "\xE2\x82\xAC \xC5\xB8 \xC3\xA9"},
        {"windows-1252 undefined bytes as browsers read them", "\x81\x8D\x8F\x90\x9D",
         "text/plain; charset=windows-1252", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"cp1252 alias with an undefined byte inside text",
         "a\x81"
         "b",
         "text/plain; charset=CP1252",
         "a\xC2\x81"
         "b"},
        {"us-ascii with a byte it does not have",
         "a\xE9"
         "b",
         "text/plain; charset=us-ascii", "a" + kReplacement + "b"},
        {"utf-16le", "O\0K\0 \0"s, "text/plain; charset=UTF-16LE", "OK "},
        {"utf-16le cut inside a character", "O\0K"s, "text/plain; charset=UTF-16LE",
         "O" + kReplacement},
        {"declared utf-8 with a byte order mark", "\xEF\xBB\xBFOK ", "text/plain; charset=UTF-8",
         "OK "},
    };
    for (const DecodeCase& c : cases) {
        const Result<std::string> decoded = decodeAnswerBody(c.body, c.contentType);
        // The assertion must come before value() is read, as a failed result holds an error
        // instead.
        ASSERT_TRUE(decoded.ok()) << c.what << ": " << decoded.error().message;
        EXPECT_EQ(decoded.value(), c.expected) << c.what;
    }
}

TEST(DecodeAnswerBodyTest, ReplacesBrokenUtf8LikeBrowsers) {
    const std::string r = kReplacement;
    // A sequence that began well and was cut short gives one replacement: E2 82 before "x" yields
    // one. Where the second byte can never follow the first, each byte gives its own: ED allows no
    // A0 after it, so the surrogate half yields three, and F4 allows no 90, so the value beyond
    // U+10FFFF yields four.
    const DecodeCase cases[] = {
        {"stray byte",
         "a\xFF"
         "b",
         "", "a" + r + "b"},
        {"lone continuation",
         "a\x80"
         "b",
         "", "a" + r + "b"},
        {"sequence cut at the end", "ab\xC3", "", "ab" + r},
        {"three-byte sequence cut short gives one replacement", "\xE2\x82x", "", r + "x"},
        {"overlong slash", "\xC0\xAF", "", r + r},
        {"surrogate half", "\xED\xA0\x80", "", r + r + r},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "", r + r + r + r},
        {"valid four-byte sequence kept", "\xF0\x9F\x98\x80", "text/plain; charset=utf8",
         "\xF0\x9F\x98\x80"},
        {"NUL byte kept", "a\0b"s, "", "a\0b"s},
    };
    for (const DecodeCase& c : cases) {
        const Result<std::string> decoded = decodeAnswerBody(c.body, c.contentType);
        ASSERT_TRUE(decoded.ok()) << c.what;
        EXPECT_EQ(decoded.value(), c.expected) << c.what;
    }
}

TEST(DecodeAnswerBodyTest, FindsABrokenSequenceWhereverItStands) {
    // ASCII is read eight bytes at a time: a broken or a multi-byte sequence at any offset of
    // those steps, and at the very end, must be seen there.
    const std::string r = kReplacement;
    // Zero to 17 letters in front cover two full steps of eight and one byte more, so the sequence
    // falls on each position within a step and across the border between steps.
    for (std::size_t before = 0; before <= 17; ++before) {
        const std::string ascii(before, 'a');
        const struct {
            std::string body;
            std::string expected;
        } cases[] = {
            {ascii + "\xFF" + "bcdefghijk", ascii + r + "bcdefghijk"},
            {ascii + "\xC3\xA9" + "bcdefghijk", ascii + "\xC3\xA9" + "bcdefghijk"},
            {ascii + "\xE2\x82", ascii + r},
            {ascii + "\x80", ascii + r},
        };
        for (const auto& c : cases) {
            for (const char* contentType : {"text/plain", "text/plain; charset=windows-1252"}) {
                const Result<std::string> decoded = decodeAnswerBody(c.body, contentType);
                ASSERT_TRUE(decoded.ok());
                // As Windows-1252, each of these bodies holds a byte above 0x7F that grows to two
                // or three bytes in UTF-8. A result equal to the input would mean that the byte
                // was overlooked.
                if (std::string_view(contentType) == "text/plain")
                    EXPECT_EQ(decoded.value(), c.expected) << before << " bytes before";
                else
                    EXPECT_NE(decoded.value(), c.body) << before << " bytes before";
            }
        }
    }
}

TEST(DecodeAnswerBodyTest, HandsBackABodyThatNeedsNoChangeWithoutCopyingIt) {
    // List answers run to several hundred kilobytes; one that is already the program's text
    // is taken as it is.
    std::string answer = "OK MAIN LISTED\n";
    // Far longer than a string can keep inside its own object, so the text lies on the heap and
    // its address survives a move. The address check below depends on that.
    while (answer.size() < 700'000)
        answer += "|#!#|123456789012|#!#|Caf\xC3\xA9 M\xC3\xA4rklin lens|#!#|\n";
    const struct {
        const char* contentType;
        std::string body;
    } cases[] = {
        {"text/plain; charset=UTF-8", answer},
        {"text/plain", answer},
        {"text/plain; charset=windows-1252", std::string(700'000, 'a')},
    };
    for (const auto& c : cases) {
        // A copy is given away, so that c.body is still there to compare with. The address is
        // taken before the move.
        std::string body = c.body;
        const char* const bytes = body.data();
        const Result<std::string> decoded = decodeAnswerBody(std::move(body), c.contentType);
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.value(), c.body) << c.contentType;
        EXPECT_EQ(decoded.value().data(), bytes) << c.contentType;
    }
}

TEST(DecodeAnswerBodyTest, UnknownOrUnsafeCharsetMakesTheBodyUnreadable) {
    // The body is plain ASCII in this test, so a refusal can come only from the charset name.
    // Besides unknown names there are ones with path characters, with iconv's // suffix, with a
    // blank inside, and a very long one.
    const char* const contentTypes[] = {
        "text/plain; charset=x-no-such-charset",
        "text/plain; charset=\"klingon\"",
        "text/plain; charset=../../../tmp/evil",
        "text/plain; charset=UTF-16//IGNORE",
        "text/plain; charset=ISO-8859-1 ISO-8859-2",
        "text/plain; charset=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    };
    for (const char* contentType : contentTypes) {
        const Result<std::string> decoded = decodeAnswerBody("OK MAIN LISTED", contentType);
        ASSERT_FALSE(decoded.ok()) << contentType;
        EXPECT_FALSE(decoded.error().message.empty());
    }
}

TEST(DecodeAnswerBodyTest, Windows1252AgreesWithIconvOnEveryDefinedByte) {
    Iconv reference("UTF-8", "WINDOWS-1252");
    ASSERT_TRUE(reference.isOpen());
    for (int value = 0; value < 256; ++value) {
        // These five bytes have no character in Windows-1252, so iconv is no reference for them;
        // the table in DecodesToUtf8 fixes their results.
        if (value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D)
            continue;
        char byte = static_cast<char>(value);
        // iconv moves both pointers as it works, so afterwards out marks the end of what was
        // written and the range from converted to out is the result. Eight bytes are ample, as
        // these characters need at most three in UTF-8.
        char* in = &byte;
        std::size_t inLeft = 1;
        char converted[8];
        char* out = converted;
        std::size_t outLeft = sizeof converted;
        ASSERT_NE(iconv(reference.get(), &in, &inLeft, &out, &outLeft),
                  static_cast<std::size_t>(-1));
        const Result<std::string> decoded =
            decodeAnswerBody(std::string(1, byte), "text/plain; charset=windows-1252");
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.value(), std::string(converted, out)) << "byte " << value;
    }
}

TEST(DecodeAnswerBodyTest, MultibyteSequencesSurviveLongBodies) {
    // Long enough that sequences straddle the converter's internal steps at every offset.
    for (std::size_t lead = 0; lead < 3; ++lead) {
        // Each round adds two characters, four bytes in Shift_JIS and six in UTF-8, so 20000 bytes
        // become 30000 when lead is 0. The last byte, 0x7B, is "{" in ASCII; a converter that lost
        // its place between two steps would show it.
        std::string shiftJis(lead, 'a');
        std::string expected(lead, 'a');
        while (shiftJis.size() < 20000) {
            shiftJis += "\x93\xFA\x96\x7B"; // "Japan" in Shift_JIS
            expected += "\xE6\x97\xA5\xE6\x9C\xAC";
        }
        const Result<std::string> decoded =
            decodeAnswerBody(shiftJis, "text/plain; charset=Shift_JIS");
        ASSERT_TRUE(decoded.ok()) << decoded.error().message;
        // A plain truth check, since EXPECT_EQ would print both long strings on a failure.
        EXPECT_TRUE(decoded.value() == expected) << "lead " << lead;
    }
}

TEST(DecodeAnswerBodyTest, HandlesTwentyMegabyteBodies) {
    constexpr std::size_t kSize = 20 * 1024 * 1024;

    std::string utf8;
    utf8.reserve(kSize);
    // The piece is 8 bytes long: two letters, a two-byte and a three-byte character, and the bar.
    // The size divides evenly by 8, so the loop fills the reserved space exactly.
    while (utf8.size() + 8 <= kSize)
        utf8 += "ab\xC3\xA9\xE2\x82\xAC|";
    const Result<std::string> sameUtf8 = decodeAnswerBody(utf8, "text/plain; charset=utf-8");
    ASSERT_TRUE(sameUtf8.ok());
    EXPECT_EQ(sameUtf8.value(), utf8);

    std::string latin1(kSize, '\xE9');
    // One ASCII letter in the middle shows that the order is kept. The kSize / 2 characters before
    // it take two bytes each, which puts the X at index kSize, and the total is one byte short of
    // double.
    latin1[kSize / 2] = 'X';
    const Result<std::string> fromLatin1 =
        decodeAnswerBody(latin1, "text/plain; charset=ISO-8859-1");
    ASSERT_TRUE(fromLatin1.ok());
    ASSERT_EQ(fromLatin1.value().size(), 2 * kSize - 1);
    EXPECT_EQ(fromLatin1.value().substr(0, 4), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(fromLatin1.value()[kSize], 'X');

    // Every byte undefined in Windows-1252 is a slow path through the converter.
    const std::string cp1252(kSize, '\x81');
    const Result<std::string> from1252 =
        decodeAnswerBody(cp1252, "text/plain; charset=windows-1252");
    ASSERT_TRUE(from1252.ok());
    // Each 0x81 becomes the two bytes C2 81, so the size doubles exactly.
    ASSERT_EQ(from1252.value().size(), 2 * kSize);
    EXPECT_EQ(from1252.value().substr(2 * kSize - 2), "\xC2\x81");

    // Every byte one that the charset lacks: the converter stops at each of them.
    const std::string highAscii(kSize, '\xE9');
    const Result<std::string> fromAscii =
        decodeAnswerBody(highAscii, "text/plain; charset=us-ascii");
    ASSERT_TRUE(fromAscii.ok());
    // One three-byte replacement for each input byte: 20971520 bytes grow to 62914560.
    EXPECT_EQ(fromAscii.value().size(), 3 * kSize);

    // Every byte broken is the slow path of the UTF-8 reader.
    const std::string broken(kSize, '\xFF');
    const Result<std::string> fromBroken = decodeAnswerBody(broken, "");
    ASSERT_TRUE(fromBroken.ok());
    // FF can neither start nor continue a sequence, so neighbouring ones are not merged and each
    // gets its own replacement.
    EXPECT_EQ(fromBroken.value().size(), 3 * kSize);
}

} // namespace
