// The user never waits for eBay: the price pass that follows a refresh runs after the controls
// have come back, and an operation asked for meanwhile waits for no page.

#include "LoggedInProgram.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace standinScenarios;

namespace {

bool anyPageAsked(const StandinServer& standin) {
    for (const LoggedRequest& request : standin.requestLog()) {
        if (request.server.rfind("ebay", 0) == 0)
            return true;
    }
    return false;
}

bool addArrived(const StandinServer& standin, const std::string& itemId) {
    for (const LoggedRequest& request : standin.requestLog()) {
        if (request.server == "api" && request.query.find("itemid=" + itemId) != std::string::npos)
            return true;
    }
    return false;
}

std::uint64_t pagesAnswered(const StandinServer& standin) {
    std::uint64_t answered = 0;
    for (const char* site : {"ebay-us", "ebay-motors", "ebay-de"})
        answered += standin.traffic(site).answers;
    return answered;
}

} // namespace

TEST_F(LoggedInProgramTest, AnAddDuringASlowPriceRefreshWaitsForNoPage) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    // The pass that followed the log-in reads its pages unhindered; this test's own pass starts
    // after it, so every page it counts is one of its own.
    QTRY_COMPARE_WITH_TIMEOUT(mainWindow->statusPanel(0), QStringLiteral("Done refreshing prices."),
                              kWait);
    standin().clearLog();
    // Every page answers long after the test's waits; fixed intervals make the pass read every
    // page, however recently it was read.
    standin().setFault("itempage", FaultSetting{"delay", 500, 60000, -1});
    prices.variableRefresh.store(false);
    mainWindow->requestStatusRefresh();
    QTRY_VERIFY_WITH_TIMEOUT(anyPageAsked(standin()), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(requests.refresh.load() == 0 && inputRowEnabled(), kWait);

    mainWindow->itemIdEdit->setText(QString::fromUtf8(kFreeItem));
    mainWindow->maxBidEdit->setText(QStringLiteral("35.00"));
    QuestionAnswerer boxes(QMessageBox::Yes);
    mainWindow->addSnipeFromInputRow();
    QTRY_VERIFY_WITH_TIMEOUT(addArrived(standin(), kFreeItem), kWait);
    waitForControls(requests.add);
    EXPECT_GT(rowOf(kFreeItem), 0);
    EXPECT_EQ(pagesAnswered(standin()), 0u) << "the add waited for a page";
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();

    // Closing still ends the pass that waits for its page.
    closeProgram();
    EXPECT_TRUE(m_workersStopped);
}
