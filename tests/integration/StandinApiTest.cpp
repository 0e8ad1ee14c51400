// The stand-in's service API, seen from a bare HTTPS client: every command's answer form and
// marker, the login rules, the lists, and how commands change the account.

#include "ListRecords.h"
#include "PlainHttp.h"
#include "StandinFixture.h"
#include "StandinScenarios.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>

namespace sc = standinScenarios;

namespace {

// Fragments that a refused login must not contain. They are searched for as substrings, so
// "PURGED" also finds "COMPLETEDPURGED".
const char* const kMarkers[] = {"OK", "LISTED", "ADDED", "DELETED", "PURGED", "IMPORTED", "STATUS"};

// Expects a password that is already form-encoded and inserts it unchanged. The closing "&" lets a
// command be appended directly, which is why the command strings below start without one.
std::string login(const std::string& user, const std::string& encodedPassword) {
    return "username=" + user + "&password=" + encodedPassword + "&";
}

const std::string kAlice = login(sc::kUser, sc::kPasswordEncoded);
const std::string kBob = login(sc::kPlainUser, sc::kPlainPassword);

const std::string kMainList = "listsnipesmain=1&application=-vkt210&notags=1";
const std::string kMainListWithComments = kMainList + "&includecomments=1";
const std::string kMirrorList = "listsnipesmirror=1&application=-vkt210&notags=1";

// The id goes in as given, so an empty item yields "itemid=&..." and reaches the service as an
// empty value.
std::string addQuery(const std::string& item, const std::string& rest) {
    return "itemid=" + item + "&" + rest;
}

// Takes field 0 of each record. A set drops duplicates and order, so tests that care about the
// number of records count listRecords instead.
std::set<std::string> idsOf(const std::string& answer) {
    std::set<std::string> ids;
    for (const auto& record : listRecords(answer))
        ids.insert(record.at(0));
    return ids;
}

} // namespace

class StandinApiTest : public StandinTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startStandin(sc::basic())); }

    // Hands back the whole reply unchecked, for tests that look at the status or content type
    // themselves.
    PlainReply api(const std::string& query) {
        return plainGet(standin().serviceUrl() + "/vkt1.php?" + query, standin().caFile());
    }
    // For requests that must succeed at HTTP level. Refusals such as a wrong login pass here too,
    // since they also come with status 200 and differ only in their text. The checks do not stop
    // the test, so the body is returned even after a failure.
    std::string body(const std::string& query) {
        PlainReply reply = api(query);
        EXPECT_EQ(reply.curlCode, 0) << query;
        EXPECT_EQ(reply.status, 200) << query;
        return reply.body;
    }
    // Skews the service clock so that its time is `target`.
    void setServiceTime(std::int64_t target) {
        // The offset is taken from the real clock and not from serviceNow(), so a second call does
        // not build on the first one's skew. With the real time at 1000 and a target of 700 the
        // skew is -300.
        standin().setClockSkew(static_cast<int>(target - std::time(nullptr)));
    }
};

// The cases run in order on one account with no reload between them, so the add, delete, purge and
// imports each change the account that the next case meets.
TEST_F(StandinApiTest, EveryCommandAnswersWithItsMarker) {
    struct Case {
        const char* command;
        std::string query;
        const char* marker;
    };
    const Case cases[] = {
        {"current time", "getcurrenttime=1&application=-vkt210&notags=1", "|#!#|"},
        {"main list", kAlice + kMainList, "OK MAIN LISTED"},
        {"mirror list", kAlice + kMirrorList, "OK MIRROR LISTED"},
        {"settings", kAlice + "getsettings=1&notags=1", "OK "},
        {"add",
         kAlice + addQuery(sc::kFreeItem, "maxbid=35.00&snipegroup=0&application=-vkt210&notags=1"
                                          "&bidoffset=6&bidoffsetmirror=8&comment=nice%20one"),
         "ADDED"},
        {"delete", kAlice + "ditemid=" + sc::kTelescope + "&application=-vkt210&notags=1",
         "DELETED"},
        {"purge", kAlice + "purgecompleted=1&application=-vkt210&notags=1", "COMPLETEDPURGED"},
        {"eBay watch list", kAlice + "importwatchlist=1&application=-vkt210&notags=1",
         "OK WATCHLIST IMPORTED"},
        {"Vemlo watch list", kAlice + "importvemlolist=1&application=-vkt210&notags=1",
         "OK WATCHLIST IMPORTED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        PlainReply reply = api(c.query);
        // Without a completed transfer there is no status, type or body worth checking, so this
        // one stops the test.
        ASSERT_EQ(reply.curlCode, 0);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.contentType, "text/plain; charset=UTF-8");
        EXPECT_NE(reply.body.find(c.marker), std::string::npos) << reply.body;
    }
}

TEST_F(StandinApiTest, WrongLoginIsAnsweredWithoutAnyMarkerAndChangesNothing) {
    // Taken with comments so that a changed comment would show as well. End times are listed as
    // absolute seconds, so this text still matches at the end although time has passed.
    const std::string before = body(kAlice + kMainListWithComments);
    // In the third login the service sees the password "secret pass", because the bare "&" turns
    // the final "1" into a parameter of its own.
    const std::string logins[] = {
        login(sc::kUser, "secret+pass%262"),         // wrong password
        login("mallory", sc::kPasswordEncoded),      // unknown user
        login(sc::kUser, "secret%20pass&1"),         // a bare "&" ends the password
        login(sc::kUser, ""),                        // empty password
        "",                                          // no login at all
        login(sc::kPlainUser, sc::kPasswordEncoded), // another account's password
    };
    const std::string commands[] = {
        kMainList,
        kMirrorList,
        "getsettings=1&notags=1",
        addQuery(sc::kFreeItem, "maxbid=35.00&snipegroup=0&application=-vkt210&notags=1"
                                "&bidoffset=6&bidoffsetmirror=8"),
        std::string("ditemid=") + sc::kTelescope + "&application=-vkt210&notags=1",
        "purgecompleted=1&application=-vkt210&notags=1",
        "importwatchlist=1&application=-vkt210&notags=1",
        "importvemlolist=1&application=-vkt210&notags=1",
    };
    // Six logins times eight commands make 48 requests, including those that would change the
    // account if the login were accepted.
    for (const std::string& who : logins) {
        for (const std::string& command : commands) {
            SCOPED_TRACE(who + command);
            const std::string answer = body(who + command);
            // The text is the same for an unknown user as for a wrong password, so the answer does
            // not tell which of the two was wrong.
            EXPECT_EQ(answer, "ERROR: invalid login");
            for (const char* marker : kMarkers)
                EXPECT_EQ(answer.find(marker), std::string::npos) << marker;
        }
    }
    EXPECT_EQ(body(kAlice + kMainListWithComments), before);
}

TEST_F(StandinApiTest, PasswordIsFormDecoded) {
    // All three decode to "secret pass&1": "+" and "%20" both give a blank, "%26" gives "&" and
    // "%31" gives "1".
    for (const char* encoded : {"secret+pass%261", "secret%20pass%261", "secret%20pass%26%31"}) {
        SCOPED_TRACE(encoded);
        // rfind with position 0 can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(body(login(sc::kUser, encoded) + "getsettings=1&notags=1").rfind("OK ", 0), 0u);
    }
}

TEST_F(StandinApiTest, CurrentTimeIsTheSkewedServiceClockBetweenTheFirstTwoSeparators) {
    // Covers no skew, one hour ahead, 90 seconds back and 400 days back.
    for (int skew : {0, 3600, -90, -86400 * 400}) {
        SCOPED_TRACE(skew);
        standin().setClockSkew(skew);
        // The service clock is read before and after the request, so the time told must lie
        // between the two readings however long the request takes.
        const std::int64_t before = standin().serviceNow();
        const std::string answer = body("getcurrenttime=1&application=-vkt210&notags=1");
        const std::int64_t after = standin().serviceNow();
        const std::size_t first = answer.find("|#!#|");
        const std::size_t second = answer.find("|#!#|", first + 5);
        ASSERT_NE(second, std::string::npos) << answer;
        // The separator is five characters long. In "|#!#|1800000000|#!#|" first is 0 and second
        // is 15, so the ten characters from position 5 are the time.
        const std::int64_t told = std::stoll(answer.substr(first + 5, second - first - 5));
        EXPECT_LE(before, told);
        EXPECT_LE(told, after);
        // The real clock is read later than the service clock and may have ticked on in between,
        // hence the two seconds of slack.
        EXPECT_GE(before, static_cast<std::int64_t>(std::time(nullptr)) + skew - 2);
    }
}

TEST_F(StandinApiTest, AHeldClockStandsStillUntilLetGo) {
    constexpr std::int64_t kHeld = 1800000000;
    standin().holdClock(kHeld);
    const std::string answer = body("getcurrenttime=1&application=-vkt210&notags=1");
    EXPECT_NE(answer.find("|#!#|" + std::to_string(kHeld) + "|#!#|"), std::string::npos) << answer;
    // Longer than one second, so a clock that counts whole seconds and was still running would
    // have moved on.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(standin().serviceNow(), kHeld);
    // Zero lets the clock go; it does not hold it at time zero.
    standin().holdClock(0);
    EXPECT_GE(standin().serviceNow(), static_cast<std::int64_t>(std::time(nullptr)) - 2);
}

TEST_F(StandinApiTest, MainRecordsHoldTenFieldsAndTheCommentOnlyWhenAsked) {
    const std::string plain = body(kAlice + kMainList);
    const std::string withComments = body(kAlice + kMainListWithComments);
    ASSERT_EQ(plain.rfind("OK MAIN LISTED", 0), 0u);
    // Also keeps the loops below from passing on an empty list.
    ASSERT_EQ(listRecords(plain).size(), 5u);
    for (const auto& record : listRecords(plain))
        EXPECT_EQ(record.size(), 10u) << record.at(0);
    for (const auto& record : listRecords(withComments))
        EXPECT_EQ(record.size(), 11u) << record.at(0);

    const auto watch = recordOf(withComments, sc::kWatch);
    ASSERT_EQ(watch.size(), 11u);
    EXPECT_EQ(watch[10], sc::kWatchComment);
    // A snipe without a comment still has the eleventh field, only empty, so the record length
    // depends on the request and not on the snipe.
    EXPECT_EQ(recordOf(withComments, sc::kTelescope).at(10), "");

    const auto telescope = recordOf(plain, sc::kTelescope);
    // Field 1 is an absolute end time. The telescope has 7200 seconds to run when the scenario is
    // loaded, and the lower bound allows for up to 200 seconds of test time.
    const std::int64_t left = std::stoll(telescope.at(1)) - standin().serviceNow();
    EXPECT_GT(left, 7000);
    EXPECT_LE(left, 7200);
    // The end time is copied from the record itself because it was checked above. The last two
    // fields are the mirror's bid offset and then the main one, the reverse of their order in an
    // add query.
    const std::vector<std::string> expected = {sc::kTelescope,
                                               telescope.at(1),
                                               "12.50",
                                               "20.00",
                                               "N",
                                               "",
                                               "Brass telescope, 1890s",
                                               "0",
                                               "8",
                                               "6"};
    EXPECT_EQ(telescope, expected);

    const auto pen = recordOf(plain, sc::kPen);
    // Group 2 with one win left. An ungrouped snipe shows "0" here.
    EXPECT_EQ(pen.at(7), "2/1");
    EXPECT_EQ(pen.at(9), "10");
    const auto ended = recordOf(plain, sc::kRecord);
    EXPECT_EQ(ended.at(4), "Y");
    EXPECT_EQ(ended.at(5), "Outbid");
    // Listed by end time: the ended auction comes first.
    EXPECT_EQ(listRecords(plain).front().at(0), sc::kRecord);
}

TEST_F(StandinApiTest, MirrorHoldsOnlyTheUngroupedSnipesOfSubscribers) {
    const std::string alice = body(kAlice + kMirrorList);
    ASSERT_EQ(alice.rfind("OK MIRROR LISTED", 0), 0u);
    // Alice has five snipes; the pen and the lens belong to group 2 and so are left out.
    EXPECT_EQ(idsOf(alice), (std::set<std::string>{sc::kTelescope, sc::kWatch, sc::kRecord}));
    for (const auto& record : listRecords(alice)) {
        // Mirror records have nine fields in a layout of their own: the done flag is field 3, the
        // status text field 4 and the offset field 8, against 4, 5 and 9 for the main offset in a
        // main record.
        ASSERT_EQ(record.size(), 9u);
        EXPECT_EQ(record[8], "8") << record[0];
        EXPECT_EQ(record[3], record[0] == sc::kRecord ? "Y" : "N") << record[0];
    }
    EXPECT_EQ(recordOf(alice, sc::kRecord).at(4), "Outbid");

    // Bob is no subscriber, yet his answer carries the marker like alice's. An empty mirror list
    // is a success, and his two snipes still show in the main list.
    const std::string bob = body(kBob + kMirrorList);
    EXPECT_NE(bob.find("OK MIRROR LISTED"), std::string::npos);
    EXPECT_TRUE(listRecords(bob).empty()) << bob;
    EXPECT_EQ(listRecords(body(kBob + kMainList)).size(), 2u);
}

TEST_F(StandinApiTest, SettingsAreFiveFieldsEachFollowedByOneBlank) {
    const std::string motorsHost = standin().ebayMotorsUrl().substr(std::string("http://").size());
    struct Case {
        std::string login;
        std::string expected;
    };
    // The whole body is compared, so the blank after the fifth field counts: a client that splits
    // at blanks has to expect it.
    const Case cases[] = {
        {kAlice, "OK www.ebay.com 6 8 t 1 "},
        {kBob, "OK www.ebay.de 6 6 f 0 "},
        {login(sc::kLatinUser, sc::kLatinPassword), "OK " + motorsHost + " 6 6 f 0 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(body(c.login + "getsettings=1&notags=1"), c.expected);
}

TEST_F(StandinApiTest, AddIsCheckedLikeTheServiceAndRefusalsCarryNoMarker) {
    // Starts with "&" and has none at its end, because it is placed between the group and the
    // offsets.
    const std::string common = "&application=-vkt210&notags=1";
    struct Case {
        const char* name;
        std::string query;
        bool added;
    };
    // The first case is the accepted query and each later one changes a single thing in it, so a
    // refusal can be traced to that change.
    const Case cases[] = {
        {"a running item",
         addQuery(sc::kFreeItem,
                  "maxbid=35&snipegroup=0" + common + "&bidoffset=6&bidoffsetmirror=8"),
         true},
        {"an unknown item",
         addQuery("999", "maxbid=35&snipegroup=0" + common + "&bidoffset=6&bidoffsetmirror=8"),
         false},
        {"an empty item id",
         addQuery("", "maxbid=35&snipegroup=0" + common + "&bidoffset=6&bidoffsetmirror=8"), false},
        {"an ended auction",
         addQuery(sc::kEndedItem,
                  "maxbid=35&snipegroup=0" + common + "&bidoffset=6&bidoffsetmirror=8"),
         false},
        {"a removed listing",
         addQuery(sc::kRemovedItem,
                  "maxbid=35&snipegroup=0" + common + "&bidoffset=6&bidoffsetmirror=8"),
         false},
        {"a bid that is no number",
         addQuery(sc::kFreeItem,
                  "maxbid=abc&snipegroup=0" + common + "&bidoffset=6&bidoffsetmirror=8"),
         false},
        {"a zero bid",
         addQuery(sc::kFreeItem,
                  "maxbid=0.00&snipegroup=0" + common + "&bidoffset=6&bidoffsetmirror=8"),
         false},
        {"no main offset",
         addQuery(sc::kFreeItem,
                  "maxbid=35&snipegroup=0" + common + "&bidoffset=&bidoffsetmirror=8"),
         false},
        {"an offset not offered",
         addQuery(sc::kFreeItem,
                  "maxbid=35&snipegroup=0" + common + "&bidoffset=7&bidoffsetmirror=8"),
         false},
        {"group 11",
         addQuery(sc::kFreeItem,
                  "maxbid=35&snipegroup=11" + common + "&bidoffset=6&bidoffsetmirror=8"),
         false},
        {"a second snipe for an item",
         addQuery(sc::kTelescope,
                  "maxbid=35&snipegroup=0" + common + "&bidoffset=6&bidoffsetmirror=8"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reload, the item added by the first case would make the later queries for
        // the same item fail as duplicates, whatever else they test.
        ASSERT_TRUE(standin().loadScenario(sc::basic()).ok());
        const std::string answer = body(kAlice + c.query);
        EXPECT_EQ(answer.find("ADDED") != std::string::npos, c.added) << answer;
        // Counting the records shows that a refusal left the list at its five snipes and that a
        // success added exactly one.
        EXPECT_EQ(listRecords(body(kAlice + kMainList)).size(), c.added ? 6u : 5u);
    }
}

TEST_F(StandinApiTest, AddedSnipeIsListedWithWhatWasSent) {
    const std::string common = "&application=-vkt210&notags=1";
    // The answers to these adds are not looked at; the lists read afterwards show whether they
    // worked. The bid of 35.5 comes back as "35.50", and the comment with its "%20" turned into
    // blanks.
    body(kAlice + addQuery(sc::kFreeItem, "maxbid=35.5&snipegroup=0" + common +
                                              "&bidoffset=12&bidoffsetmirror=3&comment=a%20b%20c"));
    // The comma in the bid is taken as a thousands separator and dropped, so 1,234.56 is listed as
    // "1234.56".
    body(kAlice + addQuery(sc::kMovingItem, "maxbid=1,234.56&snipegroup=3" + common +
                                                "&bidoffset=6&bidoffsetmirror=8"));
    // The same item as in alice's first add: the limit of one snipe for an item holds within an
    // account, not across accounts.
    body(kBob + addQuery(sc::kFreeItem,
                         "maxbid=31&snipegroup=0" + common + "&bidoffset=6&bidoffsetmirror=6"));

    const std::string main = body(kAlice + kMainListWithComments);
    const auto free = recordOf(main, sc::kFreeItem);
    // Stops the test on a short record, since the lines below index it without bounds checks.
    ASSERT_EQ(free.size(), 11u) << main;
    EXPECT_EQ(free[3], "35.50");
    EXPECT_EQ(free[4], "N");
    EXPECT_EQ(free[7], "0");
    EXPECT_EQ(free[9], "12");
    EXPECT_EQ(free[10], "a b c");
    const auto grouped = recordOf(main, sc::kMovingItem);
    EXPECT_EQ(grouped.at(3), "1234.56");
    EXPECT_EQ(grouped.at(7), "3"); // group 3 has no "left to win" count

    // Only ungrouped snipes of subscribers reach the mirror.
    const std::string mirror = body(kAlice + kMirrorList);
    // The mirror lists its own offset of 3, while the main record of the same snipe shows 12.
    EXPECT_EQ(recordOf(mirror, sc::kFreeItem).at(8), "3");
    EXPECT_TRUE(recordOf(mirror, sc::kMovingItem).empty());
    EXPECT_TRUE(listRecords(body(kBob + kMirrorList)).empty());
    EXPECT_EQ(recordOf(body(kBob + kMainList), sc::kFreeItem).at(3), "31.00");
}

TEST_F(StandinApiTest, DeleteRemovesOnlyTheNamedSnipeOfThatAccount) {
    struct Case {
        std::string login;
        std::string id;
        bool deleted;
    };
    const Case cases[] = {
        {kAlice, sc::kTelescope, true},
        {kAlice, "999", false},
        {kAlice, "", false},
        {kBob, sc::kWatch, false}, // alice's snipe, asked for by bob
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login + c.id);
        // The first case deletes a snipe, so without a reload the later cases would start from
        // four records instead of five.
        ASSERT_TRUE(standin().loadScenario(sc::basic()).ok());
        const std::string answer =
            body(c.login + "ditemid=" + c.id + "&application=-vkt210&notags=1");
        EXPECT_EQ(answer.find("DELETED") != std::string::npos, c.deleted) << answer;
        // Read for alice in every case, also when bob asks, because the snipe he names is hers and
        // must still be there.
        const std::string main = body(kAlice + kMainList);
        EXPECT_EQ(listRecords(main).size(), c.deleted ? 4u : 5u);
        if (c.deleted) {
            EXPECT_TRUE(recordOf(main, c.id).empty());
            EXPECT_TRUE(recordOf(body(kAlice + kMirrorList), c.id).empty());
        }
    }
}

TEST_F(StandinApiTest, PurgeRemovesTheEndedSnipesOnly) {
    const std::string purge = "purgecompleted=1&application=-vkt210&notags=1";
    // The number is the count of snipes removed; the ended record is alice's only one.
    EXPECT_EQ(body(kAlice + purge), "OK COMPLETEDPURGED 1");
    EXPECT_EQ(idsOf(body(kAlice + kMainList)),
              (std::set<std::string>{sc::kTelescope, sc::kWatch, sc::kPen, sc::kLens}));
    // Purging again with nothing left to remove is a success with a count of 0, not an error.
    EXPECT_EQ(body(kAlice + purge), "OK COMPLETEDPURGED 0");
    EXPECT_EQ(listRecords(body(kBob + kMainList)).size(), 2u) << "another account's snipes stay";
}

TEST_F(StandinApiTest, ImportsMoveTheWatchListsIntoSnipes) {
    struct Case {
        const char* query;
        const char* item;
        const char* maxBid;
    };
    const Case cases[] = {
        {"importwatchlist=1&application=-vkt210&notags=1", sc::kOnEbayWatchlist, "0.01"},
        {"importvemlolist=1&application=-vkt210&notags=1", sc::kOnVemloWatchlist, "7.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // Each import starts from the same five snipes, so the final count of six means one new
        // snipe per case.
        ASSERT_TRUE(standin().loadScenario(sc::basic()).ok());
        EXPECT_EQ(body(kAlice + c.query), "OK WATCHLIST IMPORTED 1");
        const auto record = recordOf(body(kAlice + kMainList), c.item);
        ASSERT_EQ(record.size(), 10u);
        // The two lists differ in the bid they bring: the eBay one ends up with 0.01, the Vemlo
        // one with 7.50.
        EXPECT_EQ(record[3], c.maxBid);
        // The import query carries no offsets. The snipe gets 6 here and 8 on the mirror, the same
        // pair that alice's settings answer shows.
        EXPECT_EQ(record[9], "6");
        EXPECT_EQ(recordOf(body(kAlice + kMirrorList), c.item).at(8), "8");
        // The list was moved, so a second import finds nothing more.
        EXPECT_EQ(body(kAlice + c.query), "OK WATCHLIST IMPORTED 0");
        // Five snipes plus the one imported: the second import must not have added it again.
        EXPECT_EQ(listRecords(body(kAlice + kMainList)).size(), 6u);
    }
}

TEST_F(StandinApiTest, SnipeStatusesMoveAsTheAuctionEnds) {
    body(kAlice + addQuery(sc::kFreeItem, "maxbid=35&snipegroup=0&application=-vkt210&notags=1"
                                          "&bidoffset=15&bidoffsetmirror=3"));
    body(kBob + addQuery(sc::kTelescope, "maxbid=5&snipegroup=0&application=-vkt210&notags=1"
                                         "&bidoffset=6&bidoffsetmirror=6"));
    // Both end times are read before the clock is moved, and the service times set below are
    // counted from them.
    const std::int64_t end = std::stoll(recordOf(body(kAlice + kMainList), sc::kFreeItem).at(1));
    const std::int64_t telescopeEnd =
        std::stoll(recordOf(body(kBob + kMainList), sc::kTelescope).at(1));
    struct Case {
        // Seconds until the end of the auction; a negative value lies after it, so -5 sets the
        // clock to end + 5.
        std::int64_t secondsLeft;
        const char* mainFlag;
        const char* mainText;
        const char* mirrorFlag;
        const char* mirrorText;
    };
    // Main bids 15 s before the end, the mirror 3 s before; 35.00 covers the high bid of 30.00.
    const Case cases[] = {
        {600, "N", "", "N", ""},
        {9, "Y", "Bid placed", "N", ""},
        {-5, "Y", "Won", "Y", "Won"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsLeft);
        setServiceTime(end - c.secondsLeft);
        const auto main = recordOf(body(kAlice + kMainList), sc::kFreeItem);
        EXPECT_EQ(main.at(4), c.mainFlag);
        EXPECT_EQ(main.at(5), c.mainText);
        const auto mirror = recordOf(body(kAlice + kMirrorList), sc::kFreeItem);
        EXPECT_EQ(mirror.at(3), c.mirrorFlag);
        EXPECT_EQ(mirror.at(4), c.mirrorText);
    }
    // Bob's 5.00 does not cover the telescope's 12.50.
    setServiceTime(telescopeEnd + 1);
    const auto outbid = recordOf(body(kBob + kMainList), sc::kTelescope);
    EXPECT_EQ(outbid.at(4), "Y");
    EXPECT_EQ(outbid.at(5), "Outbid");
}

// No command is sent between the two lists; moving the clock alone is enough to change the results
// and the group count.
TEST_F(StandinApiTest, GroupCountsDownItsWinsAndCancelsTheRest) {
    const std::string before = body(kAlice + kMainList);
    const std::int64_t penEnd = std::stoll(recordOf(before, sc::kPen).at(1));
    EXPECT_EQ(recordOf(before, sc::kPen).at(7), "2/1");
    EXPECT_EQ(recordOf(before, sc::kLens).at(7), "2/1");

    setServiceTime(penEnd + 60); // the pen is won, the lens is still running
    const std::string after = body(kAlice + kMainList);
    const auto pen = recordOf(after, sc::kPen);
    const auto lens = recordOf(after, sc::kLens);
    EXPECT_EQ(pen.at(5), "Won");
    // The pen's win has used up the group's single win, and each member of the group shows the new
    // count.
    EXPECT_EQ(pen.at(7), "2/0");
    EXPECT_EQ(lens.at(7), "2/0");
    // The lens is flagged as done although its auction still runs, since its group has nothing
    // left to win.
    EXPECT_EQ(lens.at(4), "Y");
    EXPECT_EQ(lens.at(5), "Cancelled");
}

TEST_F(StandinApiTest, AnswersAreSentInTheAccountsCharset) {
    PlainReply reply = api(login(sc::kLatinUser, sc::kLatinPassword) + kMainList);
    EXPECT_EQ(reply.contentType, "text/plain; charset=ISO-8859-1");
    // The same letter is the single byte E9 in ISO-8859-1 and the two bytes C3 A9 in UTF-8.
    // Checking for both shows that the body really was converted and not just labelled.
    EXPECT_NE(reply.body.find("Caf\xE9 table"), std::string::npos) << reply.body;
    EXPECT_EQ(reply.body.find("Caf\xC3\xA9"), std::string::npos);
}

TEST_F(StandinApiTest, ScenarioMistakesAreReportedAndKeepTheWorld) {
    // Pairs a faulty scenario with the text its error message must contain, mostly the path to the
    // faulty place. Indexes count from zero, so the second account with a repeated user is
    // accounts[1]. A title holding the field separator is refused because it would split its
    // record.
    const std::pair<const char*, const char*> cases[] = {
        {"not json", "not valid JSON"},
        {R"({"items": 5})", "items"},
        {R"({"items": [{"id": "1", "title": "x"}]})", "items[0]"},
        {R"({"items": [{"id": "1", "endsIn": 5, "title": "a|#!#|b"}]})", "items[0].title"},
        {R"({"items": [{"id": "1", "endsIn": 5, "price": "ten"}]})", "items[0].price"},
        {R"({"accounts": [{"user": "a", "snipes": [{"item": "404"}]}]})", "accounts[0].snipes[0]"},
        {R"({"accounts": [{"user": "a"}, {"user": "a"}]})", "accounts[1]"},
        {R"({"accounts": [{"user": "a", "charset": "NO-SUCH-SET"}]})", "accounts[0].charset"},
        {R"({"accounts": [{"user": "a", "groups": {"11": 1}}]})", "accounts[0].groups.11"},
    };
    for (const auto& [json, place] : cases) {
        SCOPED_TRACE(json);
        Status loaded = standin().loadScenario(json);
        // Must stop the test, because the next line reads the error, which a successful load does
        // not have.
        ASSERT_FALSE(loaded.ok());
        EXPECT_NE(loaded.error().message.find(place), std::string::npos) << loaded.error().message;
    }
    // Alice's five snipes come from the scenario loaded in SetUp, so none of the failed loads
    // replaced it, not even in part.
    EXPECT_EQ(listRecords(body(kAlice + kMainList)).size(), 5u);
}

TEST_F(StandinApiTest, VerbatimAnswersReplaceTheComputedOnes) {
    // The time answer stands at the top level because that command needs no login, while the add
    // answer belongs to one account. The password is written here in plain form, and kAlice sends
    // the same one form-encoded.
    ASSERT_TRUE(standin()
                    .loadScenario(R"({"answers": {"currenttime": "no time today"},
        "items": [{"id": "1", "endsIn": 600}],
        "accounts": [{"user": "alice", "password": "secret pass&1",
                      "answers": {"add": "Refused: item was not ADDED to the list"}}]})")
                    .ok());
    EXPECT_EQ(body("getcurrenttime=1&application=-vkt210&notags=1"), "no time today");
    // The refusal contains the word ADDED, so a client that only searches for the marker would
    // take it for a success.
    EXPECT_EQ(body(kAlice + addQuery("1", "maxbid=5&snipegroup=0&bidoffset=6&bidoffsetmirror=6")),
              "Refused: item was not ADDED to the list");
    // A verbatim answer replaces the command's work too: the item exists and the query is
    // complete, yet no snipe is listed.
    EXPECT_TRUE(listRecords(body(kAlice + kMainList)).empty());
    // The login is checked first, so the account's own answer does not show without the right
    // password.
    EXPECT_EQ(body("username=alice&password=x&itemid=1"), "ERROR: invalid login");
}

TEST_F(StandinApiTest, LogKeepsEveryRequestWithItsRawQuery) {
    standin().clearLog();
    // The odd parameter mixes a lower-case escape, a "+" and an escaped plus. Decoding and
    // encoding it again could change its spelling, so an exact match in the log shows that the
    // query was kept raw.
    const std::string query = kAlice + "getsettings=1&notags=1&odd=%7e+%2B";
    body(query);
    body("no-command=1");
    // Goes past body(), which expects status 200, because an unknown path is answered with 404.
    // The request is logged all the same.
    plainGet(standin().serviceUrl() + "/other.php?x=1", standin().caFile());
    const auto log = apiRequests(standin());
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].path, "/vkt1.php");
    EXPECT_EQ(log[0].query, query);
    EXPECT_EQ(log[0].bodySize, 0u);
    EXPECT_EQ(log[1].query, "no-command=1");
    EXPECT_EQ(log[2].path, "/other.php");
    // Each plain request above came on a connection of its own.
    EXPECT_NE(log[0].connection, 0u);
    EXPECT_NE(log[0].connection, log[1].connection);
    // A log line holds the channel, method, path, query, body size and connection number,
    // separated by tabs.
    EXPECT_EQ(formatLogLine(log[0]),
              "api\tGET\t/vkt1.php\t" + query + "\t0\t" + std::to_string(log[0].connection));
}

TEST_F(StandinApiTest, UnknownCommandsAndPathsGetPlainRefusals) {
    // An unknown command is refused in the text with status 200, an unknown path with status 404.
    // The name used here is only the beginning of a real command, so names must match in full.
    EXPECT_EQ(body(kAlice + "listsnipes=1"), "ERROR: unknown command");
    PlainReply other = plainGet(standin().serviceUrl() + "/other.php", standin().caFile());
    EXPECT_EQ(other.status, 404);
}
