/*
 * Checks the exact request text composed for each service command, the marker and message texts
 * that go with each answer, and the quoting of an answer inside an error message. Requests are
 * compared with whole literal queries, which fixes the order of their parameters, and are also
 * split at their separators, which shows whether a typed value can add or rename a parameter.
 * Quoting is swept over lengths around the buffer limit, with the answer decoder judging whether
 * the result is still complete UTF-8. The tests share a login that is already encoded, so
 * composing must not encode it again.
 */
#include "service/ServiceCommand.h"
#include "text/AnswerText.h"
#include "text/UrlCoding.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The login as the program stores it: URL-encoded once, when the user confirms it.
const std::string kUserNameTyped = "john doe&co=1";
// Holds characters with a meaning in a query: sent as typed, the & would end the parameter early.
const std::string kPasswordTyped = "p@ss word=&";
const Login kLogin{UrlEncode(kUserNameTyped), UrlEncode(kPasswordTyped)};
// Written out in full instead of being built with UrlEncode, so a mistake in the encoder cannot
// cancel out in the comparison. The & of the user name is %26 here; encoding the stored login a
// second time would give %2526 and fail.
const std::string kLoginQuery = "username=john+doe%26co%3D1&password=p%40ss+word%3D%26";

// Splits at each & and then at the first =, leaving names and values encoded. "a=1&b" gives {"a",
// "1"} and {"b", ""}, and "c=y=z" gives {"c", "y=z"}.
std::vector<std::pair<std::string, std::string>> parametersOf(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> parameters;
    std::size_t start = 0;
    // The <= keeps an empty last part: for "a=1&" the second round starts at 4, the size, and adds
    // an empty parameter, so a stray separator shows in the count. After the last part start is
    // size + 1, which ends the loop.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string parameter = query.substr(start, end - start);
        const std::size_t equals = parameter.find('=');
        // Without an = the position is npos, and substr(0, npos) takes the whole part as the name.
        parameters.emplace_back(parameter.substr(0, equals),
                                equals == std::string::npos ? "" : parameter.substr(equals + 1));
        start = end + 1;
    }
    return parameters;
}

// The two offsets differ, 8 and 6, so a query that mixed them up would not match.
CommandValues addValues(std::string itemId = "123456789012", std::string maxBid = "12.50") {
    CommandValues values;
    values.itemId = std::move(itemId);
    values.maxBid = std::move(maxBid);
    values.snipeGroup = 3;
    values.bidOffset = "8";
    values.bidOffsetMirror = "6";
    return values;
}

// Flag and text are separate: the list cases pass nullopt, as only the flag can matter to them,
// while an add sends its text only when the flag is on.
CommandValues withComments(CommandValues values, std::optional<std::string> comment) {
    values.includeComments = true;
    values.comment = std::move(comment);
    return values;
}

struct QueryCase {
    const char* what;
    ServiceCommand command;
    CommandValues values;
    std::string query;
};

TEST(ComposeQueryTest, EveryCommandHasItsParametersInOrder) {
    // Not the end of every query: an add puts its two offsets and the comment after it, and a main
    // list its includecomments.
    const std::string tail = "&application=-vkt210&notags=1";
    const std::string add = kLoginQuery + "&itemid=123456789012&maxbid=12.50&snipegroup=3" + tail +
                            "&bidoffset=8&bidoffsetmirror=6";
    // The comment "a b%20c" goes out as "a%20b%20c": the blank is encoded, but the %20 already
    // there is kept and does not become %2520. An empty comment still sends "&comment=" when
    // comments are on.
    const QueryCase cases[] = {
        {"current time has no login",
         ServiceCommand::CurrentTime,
         {},
         "getcurrenttime=1&application=-vkt210&notags=1"},
        {"main list", ServiceCommand::MainList, {}, kLoginQuery + "&listsnipesmain=1" + tail},
        {"main list with comments ends with includecomments", ServiceCommand::MainList,
         withComments({}, std::nullopt),
         kLoginQuery + "&listsnipesmain=1" + tail + "&includecomments=1"},
        {"mirror list", ServiceCommand::MirrorList, {}, kLoginQuery + "&listsnipesmirror=1" + tail},
        {"mirror list never asks for comments", ServiceCommand::MirrorList,
         withComments({}, std::nullopt), kLoginQuery + "&listsnipesmirror=1" + tail},
        {"delete", ServiceCommand::Delete, addValues(),
         kLoginQuery + "&ditemid=123456789012" + tail},
        {"delete sends no comment", ServiceCommand::Delete, withComments(addValues(), "x"),
         kLoginQuery + "&ditemid=123456789012" + tail},
        {"add without comments", ServiceCommand::Add, addValues(), add},
        {"add with a comment", ServiceCommand::Add, withComments(addValues(), "a b%20c"),
         add + "&comment=a%20b%20c"},
        {"add with comments on and an empty comment", ServiceCommand::Add,
         withComments(addValues(), ""), add + "&comment="},
        {"add ignores a comment when comments are off", ServiceCommand::Add,
         [] {
             // Sets the text without the flag, a state withComments cannot produce because it
             // turns the flag on.
             CommandValues values = addValues();
             values.comment = "ignored";
             return values;
         }(),
         add},
        {"settings has no application",
         ServiceCommand::Settings,
         {},
         kLoginQuery + "&getsettings=1&notags=1"},
        {"purge", ServiceCommand::Purge, {}, kLoginQuery + "&purgecompleted=1" + tail},
        {"import eBay watch list",
         ServiceCommand::ImportEbayWatchlist,
         {},
         kLoginQuery + "&importwatchlist=1" + tail},
        {"import service watch list",
         ServiceCommand::ImportVemloWatchlist,
         {},
         kLoginQuery + "&importvemlolist=1" + tail},
    };
    for (const QueryCase& c : cases) {
        EXPECT_EQ(composeQuery(c.command, kLogin, c.values), c.query) << c.what;
        // The address must be the base, the path and the very query checked above, with nothing
        // encoded again on the way.
        EXPECT_EQ(composeRequest("https://api.vemlo.example:8443", c.command, kLogin, c.values),
                  "https://api.vemlo.example:8443/vkt1.php?" + c.query)
            << c.what;
    }
}

// Tries every pairing of the seven texts, so a separator in the user name is also seen next to one
// in the password. Decoding once must give back what was typed, which fails if composing encodes
// the login again.
TEST(ComposeQueryTest, StoredLoginReachesTheServiceIntact) {
    const char* const typed[] = {"john doe", "a&b", "x=y", "100%", "pl+us", "caf\xC3\xA9 #1", ""};
    for (const char* userName : typed) {
        for (const char* password : typed) {
            const Login login{UrlEncode(userName), UrlEncode(password)};
            const auto parameters = parametersOf(composeQuery(ServiceCommand::Purge, login));
            // The five are username, password, purgecompleted, application and notags. A bare &
            // from "a&b" would make a sixth. This has to be an ASSERT, since the lines below index
            // the vector.
            ASSERT_EQ(parameters.size(), 5u) << userName << " / " << password;
            EXPECT_EQ(parameters[0].first, "username");
            EXPECT_EQ(UrlDecode(parameters[0].second), userName);
            EXPECT_EQ(parameters[1].first, "password");
            EXPECT_EQ(UrlDecode(parameters[1].second), password);
        }
    }
}

// Each text must stay inside its own parameter. Unlike a comment, these values turn a blank into +
// and a percent sign into %25, so "50%" is sent as "50%25".
TEST(ComposeQueryTest, TypedOrListedValuesCannotChangeTheRequest) {
    const struct {
        std::string typed;
        std::string encoded;
    } cases[] = {
        {"123456789012", "123456789012"},
        {"12.50", "12.50"},
        {"12&maxbid=999", "12%26maxbid%3D999"},
        {"1#frag", "1%23frag"},
        {"1+2", "1%2B2"},
        {"50%", "50%25"},
        {"1 2", "1+2"},
        {"\xE9", "%E9"},
        {"a\nb", "a%0Ab"},
    };
    for (const auto& c : cases) {
        const auto del =
            parametersOf(composeQuery(ServiceCommand::Delete, kLogin, addValues(c.typed)));
        // If the & of "12&maxbid=999" got through, a sixth parameter would appear here.
        ASSERT_EQ(del.size(), 5u) << c.typed;
        EXPECT_EQ(del[2], (std::pair<std::string, std::string>{"ditemid", c.encoded}));
        EXPECT_EQ(UrlDecode(del[2].second), c.typed);

        // All four text values carry the same typed text, so one add covers each place it could
        // break out of. The snipe group is a number and keeps its 3.
        CommandValues values = addValues(c.typed, c.typed);
        values.bidOffset = c.typed;
        values.bidOffsetMirror = c.typed;
        const auto add = parametersOf(composeQuery(ServiceCommand::Add, kLogin, values));
        ASSERT_EQ(add.size(), 9u) << c.typed;
        const char* const names[] = {"username", "password",   "itemid",
                                     "maxbid",   "snipegroup", "application",
                                     "notags",   "bidoffset",  "bidoffsetmirror"};
        for (std::size_t i = 0; i < add.size(); ++i)
            EXPECT_EQ(add[i].first, names[i]) << c.typed;
        // Positions of itemid, maxbid, bidoffset and bidoffsetmirror in the list of names above.
        for (std::size_t i : {2u, 3u, 7u, 8u})
            EXPECT_EQ(add[i].second, c.encoded) << c.typed;
    }
}

TEST(ComposeQueryTest, AddressIsValidOnTheWire) {
    const struct {
        std::string comment;
        std::string wire;
    } cases[] = {
        // The comment form keeps a single blank for a run of other characters.
        {"a b", "a%20b"},
        {"a%20b c", "a%20b%20c"},
        {"(1),+-./!$*", "(1),+-./!$*"},
        // Not a comment form, but still kept inside the comment parameter.
        {"x&y=z#w", "x%26y=z%23w"},
        {"\xC3\xA9\x01", "%C3%A9%01"},
    };
    for (const auto& c : cases) {
        const std::string address = composeRequest("https://h.example", ServiceCommand::Add, kLogin,
                                                   withComments(addValues(), c.comment));
        // The limits leave out blanks, control characters and bytes from 0x7F up. The cast
        // compares bytes as 0 to 255 whether or not char is signed.
        for (char byte : address)
            EXPECT_TRUE(static_cast<unsigned char>(byte) > 0x20 &&
                        static_cast<unsigned char>(byte) < 0x7F)
                << c.comment;
        // The base holds no ?, so the first one found starts the query.
        const auto parameters = parametersOf(address.substr(address.find('?') + 1));
        // The nine parameters of an add plus the comment, which comes last. The & in "x&y=z#w"
        // must be encoded to keep this count, while its = may stay, because only the first = of a
        // part separates name from value.
        ASSERT_EQ(parameters.size(), 10u) << c.comment;
        EXPECT_EQ(parameters.back().first, "comment");
        EXPECT_EQ(parameters.back().second, c.wire);
    }
}

// The %s in a text is the slot that quoteAnswer fills. The two imports share marker, texts and the
// larger 4096 buffer; the main and mirror lists differ in marker and error code, so their rules
// cannot be merged.
TEST(AnswerRulesTest, EveryCommandHasItsMarkerAndMessages) {
    const struct {
        ServiceCommand command;
        const char* marker;
        const char* missing;
        const char* unreadable;
        std::size_t buffer;
    } cases[] = {
        {ServiceCommand::CurrentTime, "", "", "Could not connect to Vemlo (4).", 1024},
        {ServiceCommand::MainList, "OK MAIN LISTED", "Could not get item list, API returned: %s",
         "Could not list items: error code 411", 1024},
        {ServiceCommand::MirrorList, "OK MIRROR LISTED",
         "Could not get item list, API returned: %s", "Could not list items: error code 331", 1024},
        {ServiceCommand::Delete, "DELETED", "Could not delete item, API returned: %s",
         "Could not delete: error code 237", 1024},
        {ServiceCommand::Add, "ADDED", "Could not add item, API returned: %s",
         "Could not add: error code 231", 1024},
        {ServiceCommand::Settings, "OK ", "", "Could not get user country: error code 449", 1024},
        {ServiceCommand::Purge, "COMPLETEDPURGED",
         "Could not purge completed items, API returned: %s",
         "Could not purge completed items: error code 237", 1024},
        {ServiceCommand::ImportEbayWatchlist, "OK WATCHLIST IMPORTED",
         "Could not get item list, error returned: %s", "Could not import items: error code 412",
         4096},
        {ServiceCommand::ImportVemloWatchlist, "OK WATCHLIST IMPORTED",
         "Could not get item list, error returned: %s", "Could not import items: error code 412",
         4096},
    };
    for (const auto& c : cases) {
        const CommandAnswerRules& rules = answerRulesFor(c.command);
        EXPECT_EQ(rules.successMarker, c.marker);
        EXPECT_EQ(rules.missingMarkerText, c.missing);
        EXPECT_EQ(rules.unreadableText, c.unreadable);
        EXPECT_EQ(rules.messageBuffer, c.buffer) << c.marker;
    }
}

// A marker is matched as a case-sensitive substring, not as a word or a prefix: "ITEM ADDED TO
// LIST" counts for "ADDED". Its trailing blank counts too, so "OK" alone does not satisfy "OK ".
TEST(HasMarkerTest, FindsTheMarkerAnywhereExactly) {
    const struct {
        const char* answer;
        const char* marker;
        bool found;
    } cases[] = {
        {"OK MAIN LISTED", "OK MAIN LISTED", true},
        {"<html>OK MAIN LISTED|#!#|1</html>", "OK MAIN LISTED", true},
        {"ITEM ADDED TO LIST", "ADDED", true},
        {"OK MAIN LISTE", "OK MAIN LISTED", false},
        {"ok main listed", "OK MAIN LISTED", false},
        {"OK", "OK ", false},
        {"", "DELETED", false},
        {"NOT DELETED", "DELETED", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hasMarker(c.answer, c.marker), c.found) << c.answer << " / " << c.marker;
}

// Text passes when it decodes without an error and comes back unchanged; a character cut in half
// would fail one or the other.
bool isWholeUtf8(const std::string& text) {
    const Result<std::string> decoded = decodeAnswerBody(text, "");
    return decoded.ok() && decoded.value() == text;
}

// Only the slot of the format is filled. Percent signs in the answer are plain text, so "100% %s
// %d" is quoted as it stands, and a format without a slot drops the answer.
TEST(QuoteAnswerTest, QuotesShortAnswersWhole) {
    const struct {
        std::string format;
        std::string answer;
        std::string message;
    } cases[] = {
        {"Could not add item, API returned: %s", "ERROR no such item",
         "Could not add item, API returned: ERROR no such item"},
        {"Could not add item, API returned: %s", "", "Could not add item, API returned: "},
        {"[%s] end", "100% %s %d", "[100% %s %d] end"},
        {"no slot", "ignored", "no slot"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quoteAnswer(c.format, c.answer, 1024), c.message);
}

TEST(QuoteAnswerTest, FitsItsBufferAtEveryLengthWithoutSplittingCharacters) {
    const std::string format = "Could not purge completed items, API returned: %s";
    // The two bytes of "%s" are not part of the message. The slot ends this format, so the fixed
    // text is one prefix of 47 bytes.
    const std::size_t fixed = format.size() - 2;
    const std::string pieces[] = {"x", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (std::size_t buffer : {std::size_t{1024}, std::size_t{4096}}) {
        // The message may use one byte less than the buffer. For 1024 that leaves 1024 - 1 - 47 =
        // 976 bytes for the answer.
        const std::size_t room = buffer - 1 - fixed;
        for (const std::string& piece : pieces) {
            // Answers from just fitting to a little too long, with the multibyte character at
            // every position across the cut.
            for (std::size_t length = room - 8; length <= room + 8; ++length) {
                // Up to three leading bytes move a four-byte character through each alignment to
                // the cut.
                for (std::size_t shift = 0; shift < 4; ++shift) {
                    std::string answer(shift, 'a');
                    // Adds whole characters only and fills up with b, so the answer has exactly
                    // the wanted length and is itself valid. With length 968, shift 1 and a
                    // four-byte piece, 241 pieces reach 965 and three b follow.
                    while (answer.size() + piece.size() <= length)
                        answer += piece;
                    answer.append(length - answer.size(), 'b');
                    const std::string message = quoteAnswer(format, answer, buffer);
                    ASSERT_LE(message.size(), buffer - 1);
                    ASSERT_TRUE(isWholeUtf8(message));
                    ASSERT_EQ(message.substr(0, fixed), format.substr(0, fixed));
                    const std::string quoted = message.substr(fixed);
                    // An answer of exactly room bytes still fits and must not get the dots.
                    if (answer.size() <= room) {
                        EXPECT_EQ(quoted, answer);
                        continue;
                    }
                    ASSERT_GE(quoted.size(), 3u);
                    EXPECT_EQ(quoted.substr(quoted.size() - 3), "...");
                    // The size check above keeps this at room - 3 bytes or fewer, so the unsigned
                    // subtraction below cannot wrap. With room 976 and a four-byte piece, between
                    // 970 and 973 bytes must be kept.
                    const std::string kept = quoted.substr(0, quoted.size() - 3);
                    EXPECT_EQ(answer.compare(0, kept.size(), kept), 0) << "a prefix";
                    // Only what a partial character needs is given up.
                    EXPECT_LT(room - 3 - kept.size(), piece.size());
                }
            }
        }
    }
}

TEST(QuoteAnswerTest, KeepsTextAfterTheSlotAndSurvivesTinyBuffers) {
    const std::string longAnswer(5000, 'z');
    // The fixed text takes 7 of the 63 usable bytes, leaving 56 for the answer: 53 z and the three
    // dots.
    const std::string message = quoteAnswer("<%s> tail", longAnswer, 64);
    EXPECT_EQ(message.size(), 63u);
    EXPECT_EQ(message.substr(message.size() - 9), "...> tail");
    // The text before the slot is 8 bytes long. Buffer 9 just holds it, 10 and 11 leave one or two
    // bytes, too few for the dots, and the smaller ones cut into the text itself. Zero needs its
    // own limit below, as buffer - 1 would wrap.
    for (std::size_t buffer : {0, 1, 2, 5, 9, 10, 11}) {
        const std::string tiny = quoteAnswer("Err \xC3\xA9: %s", longAnswer, buffer);
        EXPECT_LE(tiny.size(), buffer == 0 ? 0 : buffer - 1);
        EXPECT_TRUE(isWholeUtf8(tiny)) << buffer;
    }
}

} // namespace
