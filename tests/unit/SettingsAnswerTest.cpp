/*
 * Checks how a settings answer is cut into its five fields, and how two of the texts are judged
 * afterwards: whether a site is a bare host name, and which place in the offset choice a text
 * selects. Parsing runs as a parameterized suite, one named test per answer, comparing the result
 * field by field. The answers cover missing, empty, overlong and shifted fields, for which the
 * parser still returns a result. The other two functions are plain tables of text and expected
 * value.
 */
#include "service/SettingsAnswer.h"

#include <gtest/gtest.h>

namespace {

// The expected fields are given in the order they have in the answer: site, main offset, mirror
// offset, comments, mirror subscriber.
struct AnswerCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits or underscores.
    const char* name;
    std::string answer;
    SettingsAnswer expected;
};

// GoogleTest finds this through the namespace of AnswerCase when it prints a parameter, so it has
// to stay in the same namespace as the type.
void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsAnswerParse : public ::testing::TestWithParam<AnswerCase> {};

// The longest field the parser keeps; one byte more is cut off.
const std::string k127(127, 'h');
// 126 ASCII bytes then a two-byte character: the character would end at byte 128.
const std::string kCrossing = std::string(126, 'h') + "\xC3\xA9" + "tail";

} // namespace

// Fields start after three bytes whatever those are: "xxOK h 6 6 t 1 " starts at the K, which
// becomes the site and shifts the others by one place.
TEST_P(SettingsAnswerParse, TakesTheFieldsFromTheFourthByte) {
    const AnswerCase& c = GetParam();
    const SettingsAnswer got = parseSettingsAnswer(c.answer);
    EXPECT_EQ(got.ebaySite, c.expected.ebaySite);
    EXPECT_EQ(got.defaultOffsetMain, c.expected.defaultOffsetMain);
    EXPECT_EQ(got.defaultOffsetMirror, c.expected.defaultOffsetMirror);
    EXPECT_EQ(got.includeComments, c.expected.includeComments);
    EXPECT_EQ(got.mirrorSubscriber, c.expected.mirrorSubscriber);
}

// The comments field is true only for exactly "t" and the subscriber field only for exactly "1",
// so "T", "tt", "10" and "1" with a line end are all false. The limit of 127 bytes never splits a
// character: where a two-byte one would end at byte 128, only the 126 bytes before it stay. A last
// field of 500 ones is cut to 127 and so is still not "1".
INSTANTIATE_TEST_SUITE_P(
    Answers, SettingsAnswerParse,
    ::testing::Values(
        AnswerCase{
            "Subscriber", "OK cgi.ebay.de 8 10 t 1 ", {"cgi.ebay.de", "8", "10", true, true}},
        AnswerCase{
            "NotSubscriber", "OK cgi.ebay.com 6 6 f 0 ", {"cgi.ebay.com", "6", "6", false, false}},
        AnswerCase{
            "TrailingTextIgnored", "OK h 3 15 t 1 and more text\n", {"h", "3", "15", true, true}},
        AnswerCase{"WholeTextCompare", "OK h 6 6 tt 10 ", {"h", "6", "6", false, false}},
        AnswerCase{"UpperCaseTAndDigitOne", "OK h 6 6 T t ", {"h", "6", "6", false, false}},
        AnswerCase{"DigitOneAsComments", "OK h 6 6 1 1 ", {"h", "6", "6", false, true}},
        // The last field with no space after it runs to the end of the answer.
        AnswerCase{"NoTrailingSpace", "OK h 6 8 t 1", {"h", "6", "8", true, true}},
        AnswerCase{"NoTrailingSpaceWithLineEnd", "OK h 6 8 t 1\n", {"h", "6", "8", true, false}},
        // A field that runs to the end leaves the fields after it empty.
        AnswerCase{"ShortAnswer", "OK cgi.ebay.com 8", {"cgi.ebay.com", "8", "", false, false}},
        AnswerCase{"OnlyPrefix", "OK ", {"", "", "", false, false}},
        AnswerCase{"ShorterThanPrefix", "OK", {"", "", "", false, false}},
        AnswerCase{"Empty", "", {"", "", "", false, false}},
        // Two spaces in a row make an empty field and shift the rest.
        AnswerCase{"DoubleSpace", "OK h  6 t 1 ", {"h", "", "6", true, true}},
        // "OK " after other text is accepted by the caller; fields still start at byte 4.
        AnswerCase{"OkAfterOtherText", "xxOK h 6 6 t 1 ", {"K", "h", "6", false, false}},
        AnswerCase{"FieldOf127Bytes", "OK " + k127 + " 8 10 t 1 ", {k127, "8", "10", true, true}},
        // An overlong field is cut and its rest is not taken for the next field.
        AnswerCase{"FieldCutAt127",
                   "OK " + std::string(300, 'h') + " 8 10 t 1 ",
                   {k127, "8", "10", true, true}},
        AnswerCase{"CutOnCharacterBoundary",
                   "OK " + kCrossing + " 8 10 t 1 ",
                   {std::string(126, 'h'), "8", "10", true, true}},
        AnswerCase{"OverlongLastField",
                   "OK h 6 6 t " + std::string(500, '1'),
                   {"h", "6", "6", true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// At most one colon is accepted, with a host before it and a decimal port from 1 to 65535 after
// it. This also turns away bracketed IPv6 addresses.
TEST(IsPlainHostName, AcceptsOnlyABareHostWithAnOptionalPort) {
    struct Case {
        std::string text;
        bool plain;
    };
    // The text with a zero byte is built with its length, 9; from the literal alone the string
    // would end at "host", which is a plain name.
    const std::vector<Case> cases = {
        {"cgi.ebay.com", true},
        {"cgi.ebay.de", true},
        {"my-host.example", true},
        {"127.0.0.1:8081", true},
        {"localhost", true},
        {"host:1", true},
        {"host:65535", true},
        {"", false},
        {":8080", false},
        {"host:", false},
        {"host:0", false},
        {"host:65536", false},
        {"host:123456", false},
        {"host:80a", false},
        {"host:80:81", false},
        {"evil.example/path", false},
        {"cgi.ebay.com/ws?x=1", false},
        {"user@evil.example", false},
        {"cgi.ebay.com@evil.example", false},
        {"cgi.ebay.com evil", false},
        {"host\n", false},
        {"host\t", false},
        {"ho%73t", false},
        {"host#frag", false},
        {"host?q", false},
        {"[::1]", false},
        {"h\xC3\xA9st", false},
        {std::string("host\0evil", 9), false},
        {"javascript:alert(1)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isPlainHostName(c.text), c.plain);
    }
}

// Texts are compared, not numbers, so "03" and "10.0" do not match. Position 1 is the place of "6"
// and also the answer for anything unknown, so a caller cannot tell the two apart.
TEST(OffsetChoicePosition, ExactTextsMapToTheirPlaceAndAllElseToSix) {
    struct Case {
        std::string text;
        int position;
    };
    const std::vector<Case> cases = {
        {"3", 0},  {"6", 1},  {"8", 2},  {"10", 3},   {"12", 4},  {"15", 5},  {"7", 1},  {"", 1},
        {"03", 1}, {"3 ", 1}, {" 8", 1}, {"10.0", 1}, {"15x", 1}, {"N/A", 1}, {"-3", 1}, {"150", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(offsetChoicePosition(c.text), c.position);
    }
}
