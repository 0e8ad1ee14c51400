// Purge and the two watch-list imports from the main window's Tools menu, against the stand-in.

#include "ModalBoxWatcher.h"
#include "ProgramUnderTest.h"
#include "StandinScenarios.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace standinScenarios;

namespace {

// The login part shared by the purge, import and list queries; the clock query in kCurrentTime
// goes without it. The tests compare whole query strings, so parameter order counts. It has to
// stay above the constants built from it, since these are initialised in order of definition.
const std::string kLogin = std::string("username=alice&password=") + kPasswordEncoded;
const std::string kCurrentTime = "getcurrenttime=1&application=-vkt210&notags=1";
const std::string kMainList = kLogin + "&listsnipesmain=1&application=-vkt210&notags=1";
const std::string kMirrorList = kLogin + "&listsnipesmirror=1&application=-vkt210&notags=1";

} // namespace

class WholeListCommandsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // An ASSERT inside a helper only leaves that helper; this wrapper makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(openAsBasicUser());
    }
};

// Each round triggers the purge, waits for the controls to come back, then reads the request log
// and the boxes. The log is cleared between rounds, but the boxes pile up, so round three looks at
// box 1.
TEST_F(WholeListCommandsTest, PurgeRemovesEndedSnipesAndRefreshesWhateverTheAnswer) {
    ModalBoxWatcher boxes;
    mainWindow->purgeAction->trigger();
    // Read straight after the trigger: the request is counted as pending and the input row is
    // locked until it has been dealt with.
    EXPECT_EQ(requests.purge.load(), 1);
    EXPECT_FALSE(inputRowEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(requests.purge.load() == 0 && inputRowEnabled(), kWait);
    // The purge comes first, then the three requests of a refresh: clock, main list, mirror list.
    const std::vector<std::string> expected = {kLogin +
                                                   "&purgecompleted=1&application=-vkt210&notags=1",
                                               kCurrentTime, kMainList, kMirrorList};
    EXPECT_EQ(apiQueries(), expected);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
    EXPECT_GT(tableRowOf(mainWindow->snipeTable(), kTelescope), 0);
    // tableRowOf gives -1 for an item that is not in the table, so the ended snipe has gone while
    // the running one above is still listed.
    EXPECT_EQ(tableRowOf(mainWindow->snipeTable(), kRecord), -1);

    // An answer without the marker is quoted; the refresh follows all the same.
    standin().clearLog();
    standin().setFault("purge", FaultSetting{"error-page", 502, 0, 1});
    mainWindow->purgeAction->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(requests.purge.load() == 0 && inputRowEnabled(), kWait);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].startsWith("Could not purge completed items, API returned: <"));
    // Four again, counted from the cleared log: the failed purge and the three refresh requests.
    EXPECT_EQ(apiQueries().size(), 4u);

    standin().clearLog();
    standin().setFault("purge", FaultSetting{"unknown-charset", 500, 0, 1});
    mainWindow->purgeAction->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(requests.purge.load() == 0 && inputRowEnabled(), kWait);
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_EQ(boxes.texts()[1], "Could not purge completed items: error code 237");
    EXPECT_EQ(apiQueries().size(), 4u);
}

TEST_F(WholeListCommandsTest, ImportsTakeTheWatchListsInAndEndWithTheirDoneText) {
    ModalBoxWatcher boxes;
    // One import: the menu action, the query it has to send first, an item that must be in the
    // table afterwards, and the closing status text.
    struct Case {
        QAction* action;
        std::string query;
        const char* item;
        QString done;
    };
    const Case cases[] = {
        {mainWindow->importEbayWatchlistAction,
         kLogin + "&importwatchlist=1&application=-vkt210&notags=1", kOnEbayWatchlist,
         "Importing eBay watchlist... done"},
        {mainWindow->importVemloWatchlistAction,
         kLogin + "&importvemlolist=1&application=-vkt210&notags=1", kOnVemloWatchlist,
         "Importing Vemlo list... done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.done.toStdString());
        standin().clearLog();
        // The import runs to its end inside the menu's handler, the window painting meanwhile.
        int ticks = 0;
        // A timer fires only while events are processed, so ticks counted during trigger() prove
        // that the handler keeps the event loop turning. At 10 ms apart, more than 5 ticks means
        // upwards of 50 ms of it.
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        // Both delays are set on each pass, whichever import runs. Without one the answer could
        // arrive before the ticker has fired often enough.
        standin().setFault("importwatchlist", FaultSetting{"delay", 500, 300, 1});
        standin().setFault("importvemlolist", FaultSetting{"delay", 500, 300, 1});
        c.action->trigger();
        ticker.stop();
        EXPECT_GT(ticks, 5);
        // Checked without waiting: when trigger() returns, the import and the refresh after it
        // have both been sent and answered.
        EXPECT_EQ(apiQueries(),
                  (std::vector<std::string>{c.query, kCurrentTime, kMainList, kMirrorList}));
        EXPECT_EQ(mainWindow->statusPanel(1), c.done);
        EXPECT_TRUE(inputRowEnabled());
        EXPECT_GT(tableRowOf(mainWindow->snipeTable(), c.item), 0);
    }
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
}

// A dropped connection differs from a bad answer: the user gets one box, and the status panel ends
// empty instead of keeping the text of a purge under way.
TEST_F(WholeListCommandsTest, APurgeWithoutAnAnswerLeavesNoProgressTextBehind) {
    ModalBoxWatcher boxes;
    standin().setFault("purge", FaultSetting{"drop", 500, 0, 1});
    mainWindow->purgeAction->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(requests.purge.load() == 0 && inputRowEnabled(), kWait);
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(mainWindow->statusPanel(1), "");
}

// Runs three failures in a row. An error page and an unreadable charset still count as answers, so
// the status ends in "done"; a dropped connection does not, and the panel is emptied. The box
// count grows from 1 to 3 across them.
TEST_F(WholeListCommandsTest, AFailedImportShowsWhyAndStillEndsDone) {
    ModalBoxWatcher boxes;
    standin().setFault("importwatchlist", FaultSetting{"error-page", 500, 0, 1});
    mainWindow->importEbayWatchlistAction->trigger();
    // Has to be an ASSERT, because the next line indexes the list.
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].startsWith("Could not get item list, error returned: <"));
    EXPECT_EQ(mainWindow->statusPanel(1), "Importing eBay watchlist... done");
    EXPECT_TRUE(inputRowEnabled());

    standin().setFault("importvemlolist", FaultSetting{"unknown-charset", 500, 0, 1});
    mainWindow->importVemloWatchlistAction->trigger();
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_EQ(boxes.texts()[1], "Could not import items: error code 412");
    EXPECT_EQ(mainWindow->statusPanel(1), "Importing Vemlo list... done");

    // No answer at all: the error is shown, the controls come back, and the import does not
    // claim to be done, nor still under way.
    standin().clearLog();
    standin().setFault("importvemlolist", FaultSetting{"drop", 500, 0, 1});
    mainWindow->importVemloWatchlistAction->trigger();
    ASSERT_EQ(boxes.texts().size(), 3);
    EXPECT_TRUE(inputRowEnabled());
    // Only the import itself went out: without an answer no refresh follows it.
    EXPECT_EQ(apiQueries().size(), 1u);
    EXPECT_EQ(mainWindow->statusPanel(1), "");
}

TEST_F(WholeListCommandsTest, AnImportAskedForDuringARefreshWaitsForIt) {
    ModalBoxWatcher boxes;
    // Slows the main list so that the refresh is still busy when the import is asked for.
    standin().setFault("mainlist", FaultSetting{"delay", 500, 1500, 1});
    mainWindow->requestStatusRefresh();
    // The refresh is held at its main list, its status text already written.
    QTRY_VERIFY_WITH_TIMEOUT(apiQueries().size() >= 2, kWait);
    QString waitingText;
    // trigger() does not return until the import is over, so the text shown during the wait can
    // only be caught by a timer that fires inside it.
    QTimer::singleShot(200, [&] { waitingText = mainWindow->statusPanel(1); });
    mainWindow->importEbayWatchlistAction->trigger();
    EXPECT_EQ(waitingText, "Importing eBay watchlist...");
    const std::vector<std::string> queries = apiQueries();
    // Seven requests: the held refresh completes with its mirror list, then the import goes out,
    // then a second full refresh. An import that cut in would appear before the first mirror list.
    const std::vector<std::string> expected = {
        kCurrentTime, kMainList,
        kMirrorList,  kLogin + "&importwatchlist=1&application=-vkt210&notags=1",
        kCurrentTime, kMainList,
        kMirrorList};
    EXPECT_EQ(queries, expected);
    EXPECT_EQ(mainWindow->statusPanel(1), "Importing eBay watchlist... done");
    QTRY_VERIFY_WITH_TIMEOUT(requests.refresh.load() == 0 && inputRowEnabled(), kWait);
}
