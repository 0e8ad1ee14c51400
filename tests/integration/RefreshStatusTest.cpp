#include "service/RefreshStatus.h"
#include "StandinFixture.h"
#include "StandinScenarios.h"
#include "WindowThreadStandIn.h"
#include "table/ServiceClock.h"
#include "table/TimeLeft.h"
#include "text/UrlCoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;
namespace scenarios = standinScenarios;

// The time request carries no login, unlike the two list requests.
const std::string kTimeQuery = "getcurrenttime=1&application=-vkt210&notags=1";
// The password "secret pass&1" appears in its encoded form: the space as "+" and the "&" as "%26".
// A bare "&" would end the parameter and cut the password short.
const std::string kMainQuery =
    "username=alice&password=secret+pass%261&listsnipesmain=1&application=-vkt210&notags=1";
const std::string kMirrorQuery =
    "username=alice&password=secret+pass%261&listsnipesmirror=1&application=-vkt210&notags=1";

// The texts of a refresh in which all three requests are answered, in order. The empty one at the
// end clears the status text.
const std::vector<std::string> kStatusTexts = {
    "Fetching the current time from Vemlo...",
    "Fetching the current time from Vemlo... done",
    "Fetching snipes from Vemlo main...",
    "Fetching snipes from Vemlo main... done",
    "Fetching snipes from Vemlo mirror...",
    "Fetching snipes from Vemlo mirror... done",
    "",
};

// What one refresh showed and did, recorded by its hooks.
struct Observed {
    std::vector<std::string> statuses;
    std::vector<std::string> errors;
    int tablesApplied = 0;
    // Set by the first hook that runs on another thread and not reset, so one check at the end
    // covers the whole refresh.
    bool hookOutsideWindowThread = false;
    // Held by pointer so that a test can pass a filled table on to another Observed without moving
    // the table itself.
    std::unique_ptr<SnipeTable> table = std::make_unique<SnipeTable>();
};

class RefreshStatusTest : public StandinTest {
protected:
    RefreshResult refresh(Observed& observed,
                          Login login = {scenarios::kUser, scenarios::kPasswordEncoded},
                          bool includeComments = false, HandOff handOff = {}) {
        TransportOptions options = transportOptionsFor(endpoints());
        options.connectTimeout = 5s;
        options.answerTimeout = m_answerTimeout;
        // Each refresh has a transport of its own, so its first request goes out on a new
        // connection. The request counts of the fault cases depend on that.
        HttpTransport transport(options);
        WindowThreadStandIn window;
        RefreshHooks hooks;
        hooks.handOff =
            handOff ? handOff : [&](const std::function<void()>& fn) { return window.handOff(fn); };
        // A hand-off given by a test runs the steps on the calling thread, so the thread check is
        // left out in that case.
        auto onWindow = [&] {
            if (!handOff && !window.isCurrent())
                observed.hookOutsideWindowThread = true;
        };
        hooks.setStatus = [&](const std::string& text) {
            onWindow();
            observed.statuses.push_back(text);
        };
        hooks.showError = [&](const std::string& text) {
            onWindow();
            observed.errors.push_back(text);
        };
        // The table is rebuilt while the hook runs, so nothing here holds on to the list
        // afterwards.
        hooks.applyTable = [&](const MergedList& list) {
            onWindow();
            ++observed.tablesApplied;
            observed.table->rebuild(list);
        };
        // The column has to be there before the refresh, because the rebuild during it fills in
        // the comments. The same flag goes into the settings, which makes the request ask for
        // them.
        if (includeComments)
            observed.table->useCommentColumn();
        const RefreshSettings settings{endpoints().serviceUrl, std::move(login), includeComments};
        return RefreshStatus(transport, settings, m_clock, hooks);
    }

    // Short, so that a fault shows as a failure instead of a long wait; a big list may need
    // longer under a sanitizer.
    std::chrono::milliseconds m_answerTimeout = 5s;
    // Kept outside refresh so that a test can set an offset beforehand and see afterwards whether
    // the refresh replaced it.
    ServiceClock m_clock;

    std::vector<std::string> queries() {
        std::vector<std::string> result;
        for (const LoggedRequest& request : apiRequests(standin()))
            result.push_back(request.query);
        return result;
    }
};

// Returns the cells in column order, so the column constants can serve as indexes into the result.
std::vector<std::string> rowOf(const SnipeTable& table, int row) {
    std::vector<std::string> cells;
    for (int column = 0; column < table.columnCount(); ++column)
        cells.push_back(table.cell(column, row));
    return cells;
}

TEST_F(RefreshStatusTest, AsksForTimeMainAndMirrorAndRebuildsTheTable) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    Observed observed;
    const RefreshResult result = refresh(observed);
    ASSERT_EQ(result.outcome, RefreshOutcome::Done) << result.errorMessage;

    EXPECT_EQ(queries(), (std::vector<std::string>{kTimeQuery, kMainQuery, kMirrorQuery}));
    EXPECT_EQ(observed.statuses, kStatusTexts);
    EXPECT_TRUE(observed.errors.empty());
    EXPECT_EQ(observed.tablesApplied, 1);
    EXPECT_FALSE(observed.hookOutsideWindowThread);

    // The service lists by end time: the ended record first, the watch (a day left) last.
    const SnipeTable& table = *observed.table;
    // NextRow is the row after the last one with data: five snipes fill rows 1 to 5, which gives
    // 6.
    ASSERT_EQ(table.NextRow.load(), 6);
    EXPECT_EQ(table.rowCount(), 6);
    struct Expected {
        const char* id;
        // The time left is missing here because it depends on the moment of the refresh; it is
        // checked by itself below.
        std::vector<std::string> cells; // columns 1 to 5, 7 and 8
        // The numbers behind the offset text: "6/8" is 6 for the main service and 8 for the
        // mirror. A snipe without a mirror, such as the pen with "10", has 0 there and "N/A" as
        // its mirror status.
        std::int32_t mainOffset, mirrorOffset;
    };
    const Expected expected[] = {
        {scenarios::kRecord,
         {"Vinyl record", "Not grouped", "15.00", "10.00", "6/8", "Outbid", "Outbid"},
         6,
         8},
        {scenarios::kTelescope,
         {"Brass telescope, 1890s", "Not grouped", "12.50", "20.00", "6/8", "SCHEDULED",
          "SCHEDULED"},
         6,
         8},
        {scenarios::kPen,
         {"Fountain pen", "Group 2 (left to win 1)", "8.00", "12.00", "10", "SCHEDULED", "N/A"},
         10,
         0},
        {scenarios::kLens,
         {"Camera lens 50mm", "Group 2 (left to win 1)", "60.00", "75.00", "6", "SCHEDULED", "N/A"},
         6,
         0},
        {scenarios::kWatch,
         {"Pocket watch (silver)", "Not grouped", "45.00", "60.00", "6/8", "SCHEDULED",
          "SCHEDULED"},
         6,
         8},
    };
    const std::int64_t now = standin().serviceNow();
    for (int row = 1; row <= 5; ++row) {
        const Expected& e = expected[row - 1];
        const std::vector<std::string> cells = rowOf(table, row);
        EXPECT_EQ(cells[ColItemId], e.id);
        EXPECT_EQ((std::vector<std::string>{cells[1], cells[2], cells[3], cells[4], cells[5],
                                            cells[7], cells[8]}),
                  e.cells)
            << "row " << row;
        EXPECT_EQ(table.MainOffsets[row].load(), e.mainOffset) << "row " << row;
        EXPECT_EQ(table.MirrorOffsets[row].load(), e.mirrorOffset) << "row " << row;
        const std::uint32_t end = table.EndTimes[row].load();
        // The furthest end is a day away, 86400 seconds, so 90000 leaves an hour to spare. The
        // distance counts in both directions, which lets the ended record pass as well.
        EXPECT_NEAR(static_cast<double>(end), static_cast<double>(now), 90000.0);
        // The time-left text was made on the service's clock at the refresh.
        const std::string timeLeft = cells[ColTimeToEnd];
        bool matches = false;
        // The second in which the text was made is not known exactly, so each from five seconds
        // before now up to now is tried, and one match is enough.
        for (std::int64_t at = now - 5; at <= now; ++at)
            matches = matches || timeLeft == FormatTimeLeftAt(static_cast<std::int32_t>(end),
                                                              static_cast<std::int32_t>(at));
        EXPECT_TRUE(matches) << timeLeft;
    }
    EXPECT_EQ(table.cell(ColTimeToEnd, 1), "ENDED");
}

TEST_F(RefreshStatusTest, CommentsAreAskedForAndKept) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    Observed observed;
    const RefreshResult result = refresh(observed, {scenarios::kUser, scenarios::kPasswordEncoded},
                                         /*includeComments=*/true);
    ASSERT_EQ(result.outcome, RefreshOutcome::Done) << result.errorMessage;
    ASSERT_EQ(queries().size(), 3u);
    // Entry 1 is the main list request, as the time request comes first. The comment flag is added
    // at its end.
    EXPECT_EQ(queries()[1], kMainQuery + "&includecomments=1");
    const SnipeTable& table = *observed.table;
    ASSERT_EQ(table.NextRow.load(), 6);
    EXPECT_EQ(table.cell(ColItemId, 5), scenarios::kWatch);
    EXPECT_EQ(table.cell(ColComment, 5), scenarios::kWatchComment);
    // The comment is stored beside the cells too, and both places have to agree.
    EXPECT_EQ(table.Comments[5], scenarios::kWatchComment);
    EXPECT_EQ(table.cell(ColComment, 1), "");
    // The offset must still be found under its own column once the comment column is in use.
    EXPECT_EQ(table.cell(ColOffset, 5), "6/8");
}

TEST_F(RefreshStatusTest, ClockOffsetFollowsTheServiceClock) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::emptyAccount()));
    struct Case {
        int skew;
        std::int32_t offset;
    };
    // The offset is the local time minus the service's: a service 2 seconds ahead gives -2. A
    // difference of one second in either direction counts as none, so 1 and -1 give 0.
    const Case cases[] = {{0, 0}, {1, 0}, {-1, 0}, {2, -2}, {-2, 2}, {3600, -3600}};
    for (const Case& c : cases) {
        standin().setClockSkew(c.skew);
        // The service and the client read the same system clock; a refresh that stays within
        // one second of it sees exactly the skew.
        bool measured = false;
        for (int attempt = 0; attempt < 10 && !measured; ++attempt) {
            // A value that no case expects. If the refresh did not set the offset, even the cases
            // that expect 0 would fail.
            m_clock.setOffset(12345);
            Observed observed;
            const std::int64_t before = localClockSeconds();
            ASSERT_EQ(refresh(observed).outcome, RefreshOutcome::Done);
            // If the local second is the same before and after, it cannot have changed during the
            // measurement. Otherwise the offset might be off by one, so the attempt is dropped and
            // another made, up to ten.
            measured = localClockSeconds() == before;
            if (measured) {
                EXPECT_EQ(m_clock.offset(), c.offset) << "skew " << c.skew;
            }
        }
        EXPECT_TRUE(measured) << "no refresh stayed within one second";
    }
}

TEST_F(RefreshStatusTest, AWrongPasswordShowsBothAnswersAndEmptiesTheTable) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    Observed observed;
    // The table is filled by a good refresh first, so the second one has old rows to remove.
    ASSERT_EQ(refresh(observed).outcome, RefreshOutcome::Done);
    ASSERT_EQ(observed.table->NextRow.load(), 6);

    Observed wrong;
    // From here on observed.table is null, and the table must be reached through wrong.
    wrong.table = std::move(observed.table);
    // The login holds the password in encoded form, so the wrong one is encoded as well.
    const RefreshResult result = refresh(wrong, {scenarios::kUser, UrlEncode("not it")});
    // A refused login is still an answer from the service, so the refresh runs to its end and
    // reports Done. The refusals show up as messages, one for the main list and one for the
    // mirror.
    ASSERT_EQ(result.outcome, RefreshOutcome::Done);
    ASSERT_EQ(wrong.errors.size(), 2u);
    for (const std::string& error : wrong.errors) {
        EXPECT_EQ(error.rfind("Could not get item list, API returned: ", 0), 0u) << error;
        // The message quotes the service's answer but must not show the password that was tried.
        EXPECT_EQ(error.find("not it"), std::string::npos);
    }
    EXPECT_EQ(wrong.statuses, kStatusTexts);
    const SnipeTable& table = *wrong.table;
    EXPECT_EQ(table.NextRow.load(), 1);
    // An empty table keeps one blank row below the header, so the count is 2 although NextRow is
    // 1.
    EXPECT_EQ(table.rowCount(), 2);
    // The rows filled before are read cell by cell, because a lower NextRow alone would not prove
    // that their old texts are gone.
    for (int row = 1; row <= 5; ++row) {
        for (int column = 0; column <= ColStatusMirror; ++column)
            EXPECT_EQ(table.cell(column, row), "");
    }
}

struct FaultCase {
    const char* command;
    const char* kind;
    RefreshOutcome outcome;
    std::size_t requests;        // requests the service saw
    // Covers what the showError hook received. A transport failure puts its message into the
    // result instead, so those cases have an empty text here.
    const char* error;           // start of the one message shown, or empty for none
    int rows;                    // data rows after the refresh, -1: table not applied
    const char* telescopeMirror; // "Status (Mirror)" of the telescope when rows were made
};

// Lets GoogleTest name a failing case readably, for example "mainlist/drop".
std::ostream& operator<<(std::ostream& out, const FaultCase& c) {
    return out << c.command << "/" << c.kind;
}

class RefreshFaults : public RefreshStatusTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RefreshFaults, EndCleanly) {
    const FaultCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    FaultSetting fault;
    fault.kind = c.kind;
    // Far below the 5 seconds allowed for an answer, so a delayed answer still arrives and the
    // refresh succeeds.
    fault.delayMs = 300;
    standin().setFault(c.command, fault);
    // A recognisable start value: if it is still there afterwards, the refresh did not set the
    // offset.
    m_clock.setOffset(777);

    Observed observed;
    // Marks the table, so the cases without a rebuild can show that it was left untouched.
    observed.table->setCell(ColTitle, 1, "before the refresh");
    const RefreshResult result = refresh(observed);
    EXPECT_EQ(result.outcome, c.outcome) << result.errorMessage;
    EXPECT_EQ(apiRequests(standin()).size(), c.requests);
    EXPECT_FALSE(observed.hookOutsideWindowThread);
    if (c.outcome == RefreshOutcome::TransportFailed) {
        EXPECT_FALSE(result.errorMessage.empty());
        // The request address carries the login, so an error text that quoted it would contain the
        // parameter name "password" or the start of the password, "secret".
        EXPECT_EQ(result.errorMessage.find("password"), std::string::npos) << result.errorMessage;
        EXPECT_EQ(result.errorMessage.find("secret"), std::string::npos) << result.errorMessage;
    }
    if (*c.error == '\0') {
        // The text after the check is evaluated if the check fails, and then the list has at least
        // one element, so front() is valid.
        EXPECT_TRUE(observed.errors.empty()) << observed.errors.front();
    } else {
        ASSERT_EQ(observed.errors.size(), 1u);
        EXPECT_EQ(observed.errors[0].rfind(c.error, 0), 0u) << observed.errors[0];
    }
    if (c.rows < 0) {
        EXPECT_EQ(observed.tablesApplied, 0);
        EXPECT_EQ(observed.table->cell(ColTitle, 1), "before the refresh");
        return;
    }
    EXPECT_EQ(observed.tablesApplied, 1);
    EXPECT_EQ(observed.table->NextRow.load(), c.rows + 1);
    if (c.rows > 0) {
        // Row 1 is the record that has already ended; the telescope follows it by end time.
        EXPECT_EQ(observed.table->cell(ColItemId, 2), scenarios::kTelescope);
        EXPECT_EQ(observed.table->cell(ColStatusMirror, 2), c.telescopeMirror);
    }
    // Only an answer with the service's time changes the offset.
    if (std::string(c.command) == "currenttime" && std::string(c.kind) != "delay") {
        // Cases for the two lists are left out, since their time request is answered normally and
        // replaces the 777.
        EXPECT_EQ(m_clock.offset(), 777);
    }
}

using O = RefreshOutcome;
// The request counts follow from the order time, main, mirror, in which a broken exchange ends the
// refresh. A dropped main list gives 1 + 2 = 3 and a dropped mirror list 1 + 1 + 2 = 4. The
// dropped time request counts once, being the first on its connection. A truncated answer is not
// asked for again, as part of it had arrived. An error answer to the main list leaves no rows; one
// to the mirror list keeps the main rows with "N/A" as mirror status.
const FaultCase kFaults[] = {
    {"currenttime", "error-page", O::Done, 3, "", 5, "SCHEDULED"},
    {"currenttime", "status", O::Done, 3, "", 5, "SCHEDULED"},
    {"currenttime", "delay", O::Done, 3, "", 5, "SCHEDULED"},
    {"currenttime", "drop", O::TransportFailed, 1, "", -1, ""},
    {"currenttime", "truncate", O::TransportFailed, 1, "", -1, ""},
    {"currenttime", "unknown-charset", O::Done, 3, "", 5, "SCHEDULED"},
    {"mainlist", "error-page", O::Done, 3, "Could not get item list, API returned: ", 0, ""},
    {"mainlist", "status", O::Done, 3, "Could not get item list, API returned: ", 0, ""},
    {"mainlist", "delay", O::Done, 3, "", 5, "SCHEDULED"},
    // A list is a read on the kept-alive connection, which libcurl asks once more on a fresh
    // one when the connection dies without an answer: the dropped list is seen twice.
    {"mainlist", "drop", O::TransportFailed, 3, "", -1, ""},
    {"mainlist", "truncate", O::TransportFailed, 2, "", -1, ""},
    {"mainlist", "unknown-charset", O::Done, 3, "Could not list items: error code 411", 0, ""},
    {"mirrorlist", "error-page", O::Done, 3, "Could not get item list, API returned: ", 5, "N/A"},
    {"mirrorlist", "status", O::Done, 3, "Could not get item list, API returned: ", 5, "N/A"},
    {"mirrorlist", "delay", O::Done, 3, "", 5, "SCHEDULED"},
    {"mirrorlist", "drop", O::TransportFailed, 4, "", -1, ""},
    {"mirrorlist", "truncate", O::TransportFailed, 3, "", -1, ""},
    {"mirrorlist", "unknown-charset", O::Done, 3, "Could not list items: error code 331", 5, "N/A"},
};

INSTANTIATE_TEST_SUITE_P(EachRequest, RefreshFaults, ::testing::ValuesIn(kFaults));

TEST_F(RefreshStatusTest, AnUnreadableTimeAnswerIsShownInTheStatusBar) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    standin().setFault("currenttime", FaultSetting{"unknown-charset"});
    Observed observed;
    ASSERT_EQ(refresh(observed).outcome, RefreshOutcome::Done);
    std::vector<std::string> expected = kStatusTexts;
    // Index 2 lies between the "done" of the time request and the first text about the main list,
    // so the message has to appear as soon as the time answer has been read.
    expected.insert(expected.begin() + 2, "Could not connect to Vemlo (4).");
    EXPECT_EQ(observed.statuses, expected);
}

TEST_F(RefreshStatusTest, AGroupThatIsNotANumberLeavesTheTableAlone) {
    // A fixed answer for the main list with a single snipe for item 42, whose group field is "x/1"
    // where a number should stand before the slash.
    const std::string scenario = R"json({"accounts": [{"user": "alice",
      "password": "secret pass&1", "answers": {"mainlist":
      "OK MAIN LISTED\n|#!#|42|#!#|1|#!#|1.00|#!#|2.00|#!#|N|#!#||#!#|t|#!#|x/1|#!#|-|#!#|6|#!#|"}}]})json";
    ASSERT_NO_FATAL_FAILURE(startStandin(scenario));
    Observed observed;
    observed.table->setCell(ColTitle, 1, "before the refresh");
    const RefreshResult result = refresh(observed);
    ASSERT_EQ(result.outcome, RefreshOutcome::ConversionError);
    // The message has to name both the bad value and the item it belongs to.
    EXPECT_NE(result.errorMessage.find("\"x/1\""), std::string::npos) << result.errorMessage;
    EXPECT_NE(result.errorMessage.find("\"42\""), std::string::npos) << result.errorMessage;
    EXPECT_EQ(observed.tablesApplied, 0);
    EXPECT_EQ(observed.table->cell(ColTitle, 1), "before the refresh");
    // Both lists were fetched before the bad group ended the refresh, so it is not the download
    // that stops at the conversion.
    EXPECT_EQ(apiRequests(standin()).size(), 3u);
}

TEST_F(RefreshStatusTest, SnipesBeyondTheTableAreDroppedAndCounted) {
    std::string items;
    std::string snipes;
    // The end times rise with i, so sorting by end keeps the order of the ids. The last snipe that
    // fits is therefore number kMaxSnipes - 1, counted from 0, and it stands in row kMaxSnipes.
    for (int i = 0; i < kMaxSnipes + 5; ++i) {
        const std::string id = std::to_string(200000000000LL + i);
        // The comma goes in front of each entry except the first, because JSON allows none after
        // the last.
        items += std::string(i ? "," : "") + R"({"id": ")" + id +
                 R"(", "title": "Item", "endsIn": )" + std::to_string(3600 + i) +
                 R"(, "price": "1.00"})";
        snipes += std::string(i ? "," : "") + R"({"item": ")" + id + R"(", "maxBid": "2.00"})";
    }
    ASSERT_NO_FATAL_FAILURE(startStandin(R"({"items": [)" + items +
                                         R"(], "accounts": [{"user": "alice", "password": )"
                                         R"("secret pass&1", "mirror": true, "snipes": [)" +
                                         snipes + "]}]}"));
    // Must be set before refresh, which copies it into the options of its transport.
    m_answerTimeout = 120s;
    Observed observed;
    ASSERT_EQ(refresh(observed).outcome, RefreshOutcome::Done);
    EXPECT_EQ(observed.table->NextRow.load(), kSnipeTableRows);
    EXPECT_EQ(observed.table->cell(ColItemId, kMaxSnipes),
              std::to_string(200000000000LL + kMaxSnipes - 1));
    // The scenario gives no offsets, so both services show their default of 6.
    EXPECT_EQ(observed.table->cell(ColOffset, kMaxSnipes), "6/6");
    ASSERT_EQ(observed.errors.size(), 1u);
    // The snipes are on the mirror as well, yet the five too many are counted once and not as 10.
    EXPECT_NE(observed.errors[0].find("5 snipes were left out"), std::string::npos)
        << observed.errors[0];
}

TEST_F(RefreshStatusTest, AClosingProgramEndsTheRefreshWithoutTouchingTheTable) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    // The hand-off refuses from its n-th use on, as it does once the window is closing.
    for (int refuseFrom = 0;; ++refuseFrom) {
        int uses = 0;
        Observed observed;
        const RefreshResult result =
            refresh(observed, {scenarios::kUser, scenarios::kPasswordEncoded}, false,
                    [&](const std::function<void()>& fn) {
                        // Refused calls are counted too. With refuseFrom at 2, two steps run and
                        // the third is refused, which leaves uses at 3 if the refresh then stops
                        // as it should.
                        if (uses++ >= refuseFrom)
                            return false;
                        fn();
                        return true;
                    });
        if (result.outcome == RefreshOutcome::Done) {
            EXPECT_EQ(observed.tablesApplied, 1);
            // A complete refresh uses the hand-off at least six times, so the refusals before it
            // covered at least that many different points.
            EXPECT_GE(refuseFrom, 6);
            break;
        }
        ASSERT_EQ(result.outcome, RefreshOutcome::Abandoned) << "refusing from " << refuseFrom;
        EXPECT_EQ(observed.tablesApplied, 0);
        EXPECT_EQ(uses, refuseFrom + 1) << "nothing is handed off after a refusal";
        // Keeps the loop from running on for ever if the refresh never reached Done.
        ASSERT_LT(refuseFrom, 20);
    }
}

} // namespace
