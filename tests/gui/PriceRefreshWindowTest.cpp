// The price refresh in the running program: the preferences window, the pass the refresh
// thread runs, and passes that must not overlap.

#include "ModalBoxWatcher.h"
#include "ProgramUnderTest.h"
#include "StandinScenarios.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace standinScenarios;

TEST_F(ProgramTest, PreferencesApplyOnlyWithOkAndKeepTheEntryLastSelected) {
    ASSERT_NO_FATAL_FAILURE(startStandin(basic()));
    pointAtStandin();
    openProgram();
    ASSERT_NE(preferencesDialog, nullptr);
    EXPECT_EQ(preferencesDialog->windowTitle(), "Settings");
    EXPECT_EQ(preferencesDialog->intervalLabel->text(), "Price refresh interval: ");
    ASSERT_EQ(preferencesDialog->intervalList->count(), 10);
    EXPECT_EQ(preferencesDialog->intervalList->currentText(), "Variable (default)");

    mainWindow->preferencesAction->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(preferencesDialog->isVisible(), kWait);
    preferencesDialog->intervalList->setCurrentIndex(1);
    QTest::mouseClick(preferencesDialog->okButton, Qt::LeftButton);
    EXPECT_FALSE(preferencesDialog->isVisible());
    EXPECT_FALSE(prices.variableRefresh.load());
    EXPECT_EQ(prices.intervalSeconds.load(), 2);

    // A new choice closed by the close box changes nothing, but the list keeps showing it.
    mainWindow->preferencesAction->trigger();
    preferencesDialog->intervalList->setCurrentIndex(9);
    preferencesDialog->close();
    EXPECT_FALSE(preferencesDialog->isVisible());
    EXPECT_EQ(prices.intervalSeconds.load(), 2);
    mainWindow->preferencesAction->trigger();
    EXPECT_EQ(preferencesDialog->intervalList->currentText(), "1 day");

    // Back to "Variable" with the keyboard: Escape closes without applying, Return applies.
    preferencesDialog->intervalList->setCurrentIndex(0);
    QTest::keyClick(preferencesDialog, Qt::Key_Escape);
    EXPECT_FALSE(prices.variableRefresh.load());
    mainWindow->preferencesAction->trigger();
    QTest::keyClick(preferencesDialog, Qt::Key_Return);
    EXPECT_TRUE(prices.variableRefresh.load());
    EXPECT_EQ(prices.intervalSeconds.load(), 5);
}

TEST_F(ProgramTest, RefreshIsFollowedByAPriceReadingPass) {
    ASSERT_NO_FATAL_FAILURE(startStandin(basic()));
    pointAtStandin();
    rememberLogin(kUser, kPassword);
    openProgram();
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow->statusPanel(0) == "Done refreshing prices.", kWait);
    const SnipeTable& table = mainWindow->snipeTable();
    const int telescope = tableRowOf(table, kTelescope);
    ASSERT_GT(telescope, 0);
    EXPECT_EQ(table.cell(ColHighBid, telescope), "12.50");
    // The pass ran before the refresh thread let the controls go.
    QTRY_VERIFY_WITH_TIMEOUT(requests.refresh.load() == 0, kWait);
    EXPECT_GT(prices.lastPriceRefresh.load(), 0);
}

TEST_F(ProgramTest, APassAskedForWhileAnotherRunsWaitsForIt) {
    ASSERT_NO_FATAL_FAILURE(startStandin(basic()));
    pointAtStandin();
    rememberLogin(kUser, kPassword);
    // The scheduler stays out of the way: only the refresh thread's pass runs on its own.
    prices.intervalSeconds.store(86400);
    prices.variableRefresh.store(false);
    openProgram();
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow->statusPanel(0) == "Done refreshing prices.", kWait);
    QTRY_VERIFY_WITH_TIMEOUT(requests.refresh.load() == 0, kWait);
    // Every page slowed down, so that passes running side by side would interleave.
    standin().setFault("itempage", FaultSetting{"delay", 200, 150});
    standin().clearLog();

    std::atomic<int> finished{0};
    auto pass = [this, &finished] {
        mainWindow->operations().refreshPrices();
        ++finished;
    };
    std::thread first(pass);
    std::thread second(pass);
    // The window thread keeps running the passes' window steps meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(finished.load() == 2, kWait);
    first.join();
    second.join();
    std::vector<std::string> items;
    for (const LoggedRequest& request : standin().requestLog())
        items.push_back(request.query);
    ASSERT_EQ(items.size() % 2, 0u);
    const std::size_t half = items.size() / 2;
    // One pass after the other: the second repeats the first's requests in the same order.
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + half),
              std::vector<std::string>(items.begin() + half, items.end()));
}

namespace {

// One record of a main list answer as the service writes it: not grouped, offsets 6.
std::string mainListRecord(const std::string& item, std::int64_t endTime,
                           const std::string& highBid, const std::string& title) {
    std::string record;
    for (const std::string& field :
         {item, std::to_string(endTime), highBid, std::string("20.00"), std::string("N"),
          std::string(), title, std::string("0"), std::string("6"), std::string("6")})
        record += "|#!#|" + field;
    return record + "|#!#|\\n";
}

int itemPageRequests(const StandinServer& standin) {
    int count = 0;
    for (const LoggedRequest& request : standin.requestLog())
        count += request.server == "api" ? 0 : 1;
    return count;
}

} // namespace

// What the item pages said outlives the table's rebuilds: a page read without a price does not
// keep every pass due, and a refresh does not put the service's older high bid back.
TEST_F(ProgramTest, WhatThePagesSaidOutlivesARefresh) {
    ASSERT_NO_FATAL_FAILURE(startStandin("{}"));
    const std::int64_t end = standin().serviceNow() + 86'400;
    // The service lists an older high bid for the globe, and none for the withdrawn painting,
    // whose page says it was removed.
    const std::string mainList = "OK MAIN LISTED\\n" + mainListRecord("301", end, "1.00", "Globe") +
                                 mainListRecord("302", end, "", "Withdrawn painting");
    ASSERT_TRUE(standin()
                    .loadScenario(R"({"items": [
        {"id": "301", "title": "Globe", "endsIn": 86400, "price": "12.50", "bids": 2},
        {"id": "302", "title": "Withdrawn painting", "endsIn": 86400, "price": "9.00",
         "bids": 1, "removed": true}],
      "accounts": [{"user": "alice", "password": "secret pass&1", "mirror": true,
        "snipes": [{"item": "301", "maxBid": "20.00"}, {"item": "302", "maxBid": "20.00"}],
        "answers": {"mainlist": ")" +
                                  mainList + "\"}}]}")
                    .ok());
    pointAtStandin();
    rememberLogin(kUser, kPassword);
    // Only the refresh thread's passes run; each is due or not by the "Variable" rules.
    prices.intervalSeconds.store(86400);
    const ModalBoxWatcher boxes;
    openProgram();
    QTRY_VERIFY_WITH_TIMEOUT(
        mainWindow->statusPanel(0) == "Done refreshing prices." || !boxes.texts().isEmpty(), kWait);
    ASSERT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(requests.refresh.load() == 0 && inputRowEnabled(), kWait);
    const SnipeTable& table = mainWindow->snipeTable();
    ASSERT_GT(rowOf("301"), 0);
    ASSERT_GT(rowOf("302"), 0);
    EXPECT_EQ(table.cell(ColHighBid, rowOf("301")), "12.50");
    EXPECT_EQ(table.cell(ColHighBid, rowOf("302")), "");

    // Moments after that pass nothing is due: both pages were read, both auctions a day away.
    standin().clearLog();
    ASSERT_NO_FATAL_FAILURE(runPricePassOnWorker());
    EXPECT_EQ(itemPageRequests(standin()), 0);

    // Pages that show no price from now on, so that only the rebuild could change a cell.
    standin().setFault("itempage", FaultSetting{"error-page", 503});
    mainWindow->requestStatusRefresh();
    QTRY_VERIFY_WITH_TIMEOUT(requests.refresh.load() == 0 && inputRowEnabled(), kWait);
    ASSERT_FALSE(apiQueries().empty());
    EXPECT_EQ(table.cell(ColHighBid, rowOf("301")), "12.50");
    EXPECT_EQ(table.cell(ColHighBid, rowOf("302")), "");
    // The pass after the refresh had nothing due either.
    EXPECT_EQ(itemPageRequests(standin()), 0);
}
