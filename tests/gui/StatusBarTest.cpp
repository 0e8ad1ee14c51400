#include "ModalBoxWatcher.h"
#include "ProgramUnderTest.h"
#include "StandinScenarios.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTime>

#include <gtest/gtest.h>

using namespace standinScenarios;

namespace {

constexpr int kWait = 15000;

bool refreshEnded(const OperationRequests& requests, MainWindow* mainWindow) {
    return requests.refresh.load() == 0 && mainWindow->refreshButton->isEnabled();
}

QString updatedText(const QTime& time) {
    return QStringLiteral("Updated ") + time.toString(QStringLiteral("HH:mm"));
}

class StatusBar : public ProgramTest {
protected:
    void refresh() {
        mainWindow->requestStatusRefresh();
        // The macro processes events while it waits, so results queued for the window still
        // arrive; a plain sleep would hold them up.
        QTRY_VERIFY_WITH_TIMEOUT(refreshEnded(requests, mainWindow), kWait);
    }

    void loggedIn() {
        ASSERT_NO_FATAL_FAILURE(startStandin(basic()));
        pointAtStandin();
        account.userName.set(kUser);
        account.password.set(kPasswordEncoded);
        openProgram();
        loginDialog->hide();
    }
};

} // namespace

TEST_F(StatusBar, ARefreshShowsWhenTheTableWasUpdatedInAThirdPart) {
    ASSERT_NO_FATAL_FAILURE(loggedIn());
    EXPECT_EQ(mainWindow->statusPanel(2), "") << "nothing refreshed yet";

    // The minute may turn during the refresh: started at 10:59 and ended at 11:00, either text is
    // right.
    const QTime before = QTime::currentTime();
    refresh();
    const QTime after = QTime::currentTime();
    ASSERT_GT(mainWindow->snipeTable().NextRow.load(), 1);
    const QString shown = mainWindow->statusPanel(2);
    EXPECT_TRUE(shown == updatedText(before) || shown == updatedText(after)) << shown.toStdString();

    // Right of the two panels, up to the window's right edge.
    const QRect third = mainWindow->refreshedStatusPanel->geometry();
    // QRect::right() is left + width - 1, so touching panels differ by one.
    EXPECT_EQ(third.left(), mainWindow->operationStatusPanel->geometry().right() + 1);
    EXPECT_EQ(third.right(), mainWindow->statusArea->width() - 1);
    EXPECT_TRUE(mainWindow->refreshedStatusPanel->isVisible());
    EXPECT_GE(third.width(), mainWindow->refreshedStatusPanel->sizeHint().width());
}

// A request that gets no answer ends the refresh: its "Fetching ..." text must not stay behind
// as if the work went on, and the time of the last good refresh stays.
TEST_F(StatusBar, AFailedRefreshLeavesNoProgressTextBehind) {
    ASSERT_NO_FATAL_FAILURE(loggedIn());
    refresh();
    const QString lastUpdate = mainWindow->statusPanel(2);
    ASSERT_FALSE(lastUpdate.isEmpty());

    for (const char* command : {"currenttime", "mainlist", "mirrorlist"}) {
        SCOPED_TRACE(command);
        standin().clearFaults();
        standin().setFault(command, FaultSetting{"drop", 500, 0, -1});
        // Created before the refresh, since the box appears while refresh() is still waiting.
        ModalBoxWatcher boxes;
        refresh();
        EXPECT_EQ(boxes.texts().size(), 1) << "the failure itself is shown";
        EXPECT_EQ(mainWindow->statusPanel(1), "");
        EXPECT_EQ(mainWindow->statusPanel(2), lastUpdate);
    }
}
