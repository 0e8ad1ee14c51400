// The price refresh in the running program: the preferences window, the pass the refresh
// thread runs, and passes that must not overlap.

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
    ASSERT_NE(Form5, nullptr);
    EXPECT_EQ(Form5->windowTitle(), "Settings");
    EXPECT_EQ(Form5->Label1->text(), "Price refresh interval: ");
    ASSERT_EQ(Form5->ComboBox1->count(), 10);
    EXPECT_EQ(Form5->ComboBox1->currentText(), "Variable (default)");

    Form1->Preferences1->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Form5->isVisible(), kWait);
    Form5->ComboBox1->setCurrentIndex(1);
    QTest::mouseClick(Form5->Button1, Qt::LeftButton);
    EXPECT_FALSE(Form5->isVisible());
    EXPECT_FALSE(VariableRefresh.load());
    EXPECT_EQ(PriceRefreshInterval.load(), 2);

    // A new choice closed by the close box changes nothing, but the list keeps showing it.
    Form1->Preferences1->trigger();
    Form5->ComboBox1->setCurrentIndex(9);
    Form5->close();
    EXPECT_FALSE(Form5->isVisible());
    EXPECT_EQ(PriceRefreshInterval.load(), 2);
    Form1->Preferences1->trigger();
    EXPECT_EQ(Form5->ComboBox1->currentText(), "1 day");

    // Back to "Variable" with the keyboard: Escape closes without applying, Return applies.
    Form5->ComboBox1->setCurrentIndex(0);
    QTest::keyClick(Form5, Qt::Key_Escape);
    EXPECT_FALSE(VariableRefresh.load());
    Form1->Preferences1->trigger();
    QTest::keyClick(Form5, Qt::Key_Return);
    EXPECT_TRUE(VariableRefresh.load());
    EXPECT_EQ(PriceRefreshInterval.load(), 5);
}

TEST_F(ProgramTest, RefreshIsFollowedByAPriceReadingPass) {
    ASSERT_NO_FATAL_FAILURE(startStandin(basic()));
    pointAtStandin();
    rememberLogin(kUser, kPassword);
    openProgram();
    QTRY_VERIFY_WITH_TIMEOUT(Form1->statusPanel(0) == "Done refreshing prices.", kWait);
    const SnipeTable& table = Form1->snipeTable();
    const int telescope = tableRowOf(table, kTelescope);
    ASSERT_GT(telescope, 0);
    EXPECT_EQ(table.cell(ColHighBid, telescope), "12.50");
    // The pass ran before the refresh thread let the controls go.
    QTRY_VERIFY_WITH_TIMEOUT(RefreshRequested.load() == 0, kWait);
    EXPECT_GT(LastPriceRefresh.load(), 0);
}

TEST_F(ProgramTest, APassAskedForWhileAnotherRunsWaitsForIt) {
    ASSERT_NO_FATAL_FAILURE(startStandin(basic()));
    pointAtStandin();
    rememberLogin(kUser, kPassword);
    // The scheduler stays out of the way: only the refresh thread's pass runs on its own.
    PriceRefreshInterval.store(86400);
    VariableRefresh.store(false);
    openProgram();
    QTRY_VERIFY_WITH_TIMEOUT(Form1->statusPanel(0) == "Done refreshing prices.", kWait);
    QTRY_VERIFY_WITH_TIMEOUT(RefreshRequested.load() == 0, kWait);
    // Every page slowed down, so that passes running side by side would interleave.
    standin().setFault("itempage", FaultSpec{"delay", 200, 150});
    standin().clearLog();

    std::atomic<int> finished{0};
    auto pass = [&finished] {
        Form1->Button2Click();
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
