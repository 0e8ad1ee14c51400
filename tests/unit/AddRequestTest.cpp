/*
 * Checks both ends of adding and deleting a snipe: the query string that goes out and the verdict
 * on the answer that comes back. On the way out, addRequestValues() or deleteRequestValues()
 * prepares the values and composeQuery() joins them with the login; the tests compare the whole
 * string, so order and encoding count as well as content. On the way back, judgeChangeAnswer()
 * turns a response into a confirmed flag and a message for the user. Two tables drive most of the
 * cases, and single tests cover oversized text.
 */
#include "service/AddRequest.h"
#include "service/ChangeAnswer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The password is already form-encoded here and appears unchanged in kHead, so composing the query
// must not encode it a second time.
const Login kLogin{"alice", "secret+pass%261"};
const std::string kHead = "username=alice&password=secret+pass%261";
// Ends a delete query, but stands in the middle of an add query, where the offsets and the comment
// follow it.
const std::string kTail = "&application=-vkt210&notags=1";

// The defaults are chosen so that mistakes show: the two offsets differ from each other and from
// the 6 sent for a non-subscriber, and a comment is filled in even for the cases that must leave
// it out.
AddInput typed(std::string itemId = "110000000008", std::string maxBid = "35.00") {
    AddInput input;
    input.itemId = std::move(itemId);
    input.maxBid = std::move(maxBid);
    input.groupPosition = 0;
    input.mainOffset = "8";
    input.mirrorOffset = "12";
    input.comment = "gift";
    return input;
}

// This helper and the next two take the input by value and return the changed copy, so a table row
// can wrap typed() in a single expression.
AddInput grouped(AddInput input, int group) {
    input.groupPosition = group;
    return input;
}

AddInput withMainOffset(AddInput input, std::string offset) {
    input.mainOffset = std::move(offset);
    return input;
}

AddInput withComment(AddInput input, std::string comment) {
    input.comment = std::move(comment);
    return input;
}

struct AddCase {
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique there and made of letters and digits only.
    const char* name;
    AddInput input;
    // Whether the account has comments on; when false, the query has no comment parameter at all.
    bool comments;
    // Whether the account has the mirror; when false, the mirror offset goes out as 6 although
    // typed() says 12.
    bool subscriber;
    std::string query;
};

class AddQueryTest : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddQueryTest, ComposesTheAddInTheServicesOrder) {
    const AddCase& c = GetParam();
    EXPECT_EQ(composeQuery(ServiceCommand::Add, kLogin,
                           addRequestValues(c.input, c.comments, c.subscriber)),
              c.query);
}

// The itemid and maxbid values are form-encoded, with a blank as + and an ampersand as %26, so
// "5&x=y" travels as 5%26x%3Dy and stays one value. The comment follows other rules: its blanks
// are %20 and its separator symbols are replaced rather than encoded. "&&=#" shrinks to a single
// blank, and "a |#!#| b" keeps its letters and the "!" with two blanks on each side.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddQueryTest,
    ::testing::Values(
        AddCase{"CommentsOffEndWithTheMirrorOffset", typed(), false, true,
                kHead + "&itemid=110000000008&maxbid=35.00&snipegroup=0" + kTail +
                    "&bidoffset=8&bidoffsetmirror=12"},
        AddCase{"CommentIsLastWhenCommentsAreOn", typed(), true, true,
                kHead + "&itemid=110000000008&maxbid=35.00&snipegroup=0" + kTail +
                    "&bidoffset=8&bidoffsetmirror=12&comment=gift"},
        AddCase{"NonSubscriberSendsMirrorSixWhateverTheBoxShows", typed(), false, false,
                kHead + "&itemid=110000000008&maxbid=35.00&snipegroup=0" + kTail +
                    "&bidoffset=8&bidoffsetmirror=6"},
        AddCase{"GroupedSubscriberStillSendsTheMirrorBox", grouped(typed(), 4), false, true,
                kHead + "&itemid=110000000008&maxbid=35.00&snipegroup=4" + kTail +
                    "&bidoffset=8&bidoffsetmirror=12"},
        AddCase{"NoMainOffsetChosenSendsItEmpty", withMainOffset(typed(), ""), false, true,
                kHead + "&itemid=110000000008&maxbid=35.00&snipegroup=0" + kTail +
                    "&bidoffset=&bidoffsetmirror=12"},
        AddCase{"TypedValuesCannotStartAParameter", typed("11 0&maxbid=1#\"\xC3\xA9", "5&x=y"),
                false, true,
                kHead + "&itemid=11+0%26maxbid%3D1%23%22%C3%A9&maxbid=5%26x%3Dy&snipegroup=0" +
                    kTail + "&bidoffset=8&bidoffsetmirror=12"},
        AddCase{"CommentOfSymbolsIsOneBlankOnTheWire", withComment(typed(), "&&=#"), true, true,
                kHead + "&itemid=110000000008&maxbid=35.00&snipegroup=0" + kTail +
                    "&bidoffset=8&bidoffsetmirror=12&comment=%20"},
        AddCase{"CommentWithSeparatorAndBlanks", withComment(typed(), "a |#!#| b"), true, true,
                kHead + "&itemid=110000000008&maxbid=35.00&snipegroup=0" + kTail +
                    "&bidoffset=8&bidoffsetmirror=12&comment=a%20%20!%20%20b"}),
    [](const auto& info) { return info.param.name; });

TEST(DeleteQueryTest, TheItemIdIsTheOnlyValue) {
    EXPECT_EQ(composeQuery(ServiceCommand::Delete, kLogin, deleteRequestValues("12 3&x=#")),
              kHead + "&ditemid=12+3%26x%3D%23" + kTail);
    // An empty id still sends the parameter name, with nothing after the equals sign.
    EXPECT_EQ(composeQuery(ServiceCommand::Delete, kLogin, deleteRequestValues("")),
              kHead + "&ditemid=" + kTail);
}

TEST(LongCommentTest, OnlyWhatFitsTheServicesFieldIsSent) {
    // Comments are switched on in the call below, since the length can only be checked on a
    // comment that is sent. Of the 5000 letters typed, the first 255 remain.
    AddInput input = withComment(typed(), std::string(5000, 'z'));
    const CommandValues values = addRequestValues(input, true, true);
    EXPECT_EQ(values.comment, std::string(255, 'z'));
}

struct AnswerCase {
    const char* name;
    ServiceCommand command;
    HttpResponse response;
    bool confirmed;
    // The exact text for the user; empty when the change is confirmed.
    std::string message;
};

class ChangeAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ChangeAnswerTest, ConfirmsOrSaysWhy) {
    const AnswerCase& c = GetParam();
    const ChangeAnswer answer = judgeChangeAnswer(c.command, c.response);
    EXPECT_EQ(answer.confirmed, c.confirmed);
    EXPECT_EQ(answer.message, c.message);
}

// Wraps a body as an HTTP 200 answer, so the verdicts in the table differ by body, charset or body
// problem and not by status.
HttpResponse answer(std::string body, std::string contentType = "text/plain") {
    return HttpResponse{200, std::move(contentType), std::move(body)};
}

// Three outcomes per command. A confirming word makes the change count, even inside a text that
// starts with ERROR; a readable text without it is quoted after "API returned:"; and a body that
// cannot be read gives a fixed code, 231 for an add and 237 for a delete. The unknown charset
// x-unknown-9 and both body problems lead to that third outcome.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeAnswerTest,
    ::testing::Values(
        AnswerCase{"Added", ServiceCommand::Add, answer("OK ITEM ADDED"), true, ""},
        AnswerCase{"AddedInsideARefusalCounts", ServiceCommand::Add,
                   answer("ERROR: NOT ADDED, try later"), true, ""},
        AnswerCase{"AddRefused", ServiceCommand::Add, answer("ERROR: Auction has already ended"),
                   false, "Could not add item, API returned: ERROR: Auction has already ended"},
        AnswerCase{"AddUnreadable", ServiceCommand::Add,
                   answer("x", "text/plain; charset=x-unknown-9"), false,
                   "Could not add: error code 231"},
        AnswerCase{"Deleted", ServiceCommand::Delete, answer("OK ITEM DELETED"), true, ""},
        AnswerCase{"DeleteRefused", ServiceCommand::Delete, answer("ERROR: No snipe"), false,
                   "Could not delete item, API returned: ERROR: No snipe"},
        AnswerCase{"DeleteUnreadable", ServiceCommand::Delete,
                   answer("x", "text/plain; charset=x-unknown-9"), false,
                   "Could not delete: error code 237"},
        // The transport hands such an answer over empty: nothing to quote, nothing to read.
        AnswerCase{"AddTooLarge", ServiceCommand::Add,
                   HttpResponse{200, "text/plain", "", BodyProblem::TooLarge}, false,
                   "Could not add: error code 231"},
        AnswerCase{"AddNotDecompressible", ServiceCommand::Add,
                   HttpResponse{200, "text/plain", "", BodyProblem::NotDecompressible}, false,
                   "Could not add: error code 231"},
        AnswerCase{"DeleteTooLarge", ServiceCommand::Delete,
                   HttpResponse{200, "text/plain", "", BodyProblem::TooLarge}, false,
                   "Could not delete: error code 237"},
        AnswerCase{"DeleteNotDecompressible", ServiceCommand::Delete,
                   HttpResponse{200, "text/plain", "", BodyProblem::NotDecompressible}, false,
                   "Could not delete: error code 237"}),
    [](const auto& info) { return info.param.name; });

TEST(ChangeAnswerLongTest, AHugeAnswerIsQuotedWithinTheMessagesRoom) {
    // The answer is 102400 bytes long. The lead-in takes 34 characters and the closing dots 3, so
    // at most 986 letters of it fit into a message of 1023.
    const ChangeAnswer result =
        judgeChangeAnswer(ServiceCommand::Add, answer(std::string(100 * 1024, 'e')));
    EXPECT_FALSE(result.confirmed);
    EXPECT_LE(result.message.size(), 1023u);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(result.message.rfind("Could not add item, API returned: eee", 0), 0u);
    EXPECT_EQ(result.message.substr(result.message.size() - 3), "...");
}

} // namespace
