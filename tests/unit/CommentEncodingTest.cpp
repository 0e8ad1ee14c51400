#include "text/CommentEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CommentCase {
    const char* name;
    std::string comment;
    std::string encoded;
};

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

class EncodeCommentTest : public ::testing::TestWithParam<CommentCase> {};

TEST_P(EncodeCommentTest, GivesTheServicesForm) {
    EXPECT_EQ(EncodeComment(GetParam().comment), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeCommentTest,
    ::testing::Values(
        CommentCase{"Empty", "", ""},
        CommentCase{"KeptCharacters", "Az09()*+,-./!$", "Az09()*+,-./!$"},
        CommentCase{"RunOfOthersIsOneBlank", "a&&b c", "a b%20c"},
        CommentCase{"BlanksInsideARunKeepTheirCode", "a& &b", "a %20b"},
        CommentCase{"OnlySymbols", "&=#?'\"<>", " "},
        CommentCase{"AccentedLetterIsOneRun", "Caf\xC3\xA9 table", "Caf %20table"},
        CommentCase{"RecordSeparatorCannotSurvive", "a|#!#|b", "a ! b"},
        CommentCase{"OnlyTheFirst256CharactersCount", repeated("x", 300), repeated("x", 255)},
        CommentCase{"MultiByteCharactersCountOnce", repeated("\xC3\xA9", 255) + "ab", " a"},
        CommentCase{"BlankCodeNeverCut", repeated("x", 253) + " y", repeated("x", 253)},
        CommentCase{"ResultStopsAt255Bytes", repeated("a ", 200), repeated("a%20", 63) + "a"}),
    [](const auto& info) { return info.param.name; });

TEST(EncodeCommentLimitTest, LongCommentsStayWithinTheBuffer) {
    for (const std::string& comment :
         {repeated(" ", 5000), repeated("x", 5000), repeated("\xE2\x82\xAC ", 3000)}) {
        const std::string encoded = EncodeComment(comment);
        EXPECT_LE(encoded.size(), kEncodedCommentMaxBytes);
        EXPECT_EQ(encoded.find_first_of("&#=?"), std::string::npos);
    }
}

} // namespace
