#include "ModalBoxWatcher.h"
#include "ProgramUnderTest.h"
#include "StandinScenarios.h"
#include "grid/SnipeTableModel.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace standinScenarios;

namespace {

// Builds the JSON by plain joining: `answer` goes in unescaped, so a quote or backslash in it
// would break the scenario. The one account is zoe with password pw, and a test using this must
// log in with exactly these.
std::string settingsAnswerScenario(const std::string& answer) {
    return std::string(R"({"accounts":[{"user":"zoe","password":"pw","answers":{"settings":)") +
           "\"" + answer + "\"}}]}";
}

} // namespace

TEST_F(ProgramTest, StartWithoutCredentialsShowsTheDialogAndRequestsNothing) {
    ASSERT_NO_FATAL_FAILURE(startStandin(basic()));
    pointAtStandin();
    openProgram();
    // The dialog is awaited because it need not be up yet when openProgram returns.
    QTRY_VERIFY_WITH_TIMEOUT(loginDialog->isVisible(), kWait);
    // The workers poll meanwhile; none of them may talk to the service without a login.
    QTest::qWait(1500);
    EXPECT_TRUE(apiQueries().empty());
    // With no refresh done the table keeps its start shape: two rows, with NextRow at 1.
    EXPECT_EQ(mainWindow->snipeTable().rowCount(), 2);
    EXPECT_EQ(mainWindow->snipeTable().NextRow.load(), 1);
}

TEST_F(ProgramTest, RememberedLoginFetchesSettingsThenRefreshes) {
    ASSERT_NO_FATAL_FAILURE(startStandin(basic()));
    pointAtStandin();
    // The plain password is remembered here, while the queries below must carry kPasswordEncoded.
    // This has to happen before openProgram, since the start itself acts on the remembered login.
    rememberLogin(kUser, kPassword);
    // Created before the program opens, so that a box raised during the start is recorded too.
    ModalBoxWatcher boxes;
    openProgram();
    // The settings come first, on the window thread, and the refresh is asked for right after:
    // the input row is disabled until the refresh thread has finished.
    QTRY_VERIFY_WITH_TIMEOUT(!apiQueries().empty(), kWait);
    // The refresh may begin and end between two polls, so having seen all four requests counts as
    // well as seeing the flag at 1. Without this wait the next one could pass too early, as the
    // flag is also 0 before the refresh is asked for.
    QTRY_VERIFY_WITH_TIMEOUT(requests.refresh.load() == 1 || apiQueries().size() >= 4, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(requests.refresh.load() == 0 && inputRowEnabled(), kWait);

    const std::string login = std::string("username=alice&password=") + kPasswordEncoded;
    // The lists are compared whole, so an extra, repeated or reordered request fails the test. The
    // time request is the one that goes out without the login.
    const std::vector<std::string> expected = {
        login + "&getsettings=1&notags=1",
        "getcurrenttime=1&application=-vkt210&notags=1",
        login + "&listsnipesmain=1&application=-vkt210&notags=1&includecomments=1",
        login + "&listsnipesmirror=1&application=-vkt210&notags=1",
    };
    EXPECT_EQ(apiQueries(), expected);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();

    const SnipeTable& table = mainWindow->snipeTable();
    EXPECT_EQ(table.columnCount(), 10);
    const int telescope = tableRowOf(table, kTelescope);
    // Snipes start at table row 1, so a result of 0 or less means the row was not found. Asserting
    // here ends the test before a cell is read with a bad row number.
    ASSERT_GT(telescope, 0);
    EXPECT_EQ(table.cell(ColOffset, telescope), "6/8");
    EXPECT_EQ(table.cell(ColStatusMirror, telescope), "SCHEDULED");
    const int watch = tableRowOf(table, kWatch);
    ASSERT_GT(watch, 0);
    EXPECT_EQ(table.cell(ColComment, watch), kWatchComment);
    const int pen = tableRowOf(table, kPen);
    ASSERT_GT(pen, 0);
    // The pen is in a group, and a grouped snipe has no mirror: hence the N/A below, where the
    // ungrouped telescope shows SCHEDULED.
    EXPECT_EQ(table.cell(ColGroup, pen), "Group 2 (left to win 1)");
    EXPECT_EQ(table.cell(ColStatusMirror, pen), "N/A");
    EXPECT_TRUE(mainWindow->commentEdit->isVisible());
    EXPECT_TRUE(mainWindow->mirrorOffsetList->isEnabled());
    EXPECT_EQ(mainWindow->mainOffsetList->currentText(), "6");
    EXPECT_EQ(mainWindow->mirrorOffsetList->currentText(), "8");
    // Table row 0 is not shown by the model, so the model has one row less and its row r is table
    // row r + 1.
    EXPECT_EQ(mainWindow->snipeTableModel()->rowCount(), table.rowCount() - 1);
}

TEST_F(ProgramTest, NonSubscriberSeesTheOfferBeforeTheControlsComeBack) {
    ASSERT_NO_FATAL_FAILURE(startStandin(basic()));
    pointAtStandin();
    account.userName.set(kPlainUser);
    account.password.set(kPlainPassword);
    openProgram();
    loginDialog->hide();

    QString statusWhileOffered;
    // Starts as true, the value the test rejects, so an offer that never shows cannot pass for
    // disabled controls.
    bool inputEnabledWhileOffered = true;
    bool offered = false;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // The `offered` guard records the state at the first sight of the dialog and calls
        // continueToAccount just once, even if the timer fires again before the dialog is gone.
        if (QApplication::activeModalWidget() == subscriptionDialog && !offered) {
            offered = true;
            statusWhileOffered = mainWindow->statusPanel(1);
            inputEnabledWhileOffered = mainWindow->addButton->isEnabled();
            subscriptionDialog->continueToAccount();
        }
    });
    watcher.start();
    // Returns after the offer has been closed by the timer above, so the checks that follow see
    // the final state of the controls.
    mainWindow->fetchSettings();

    EXPECT_TRUE(offered);
    EXPECT_EQ(statusWhileOffered, "Got user settings.");
    EXPECT_FALSE(inputEnabledWhileOffered);
    EXPECT_TRUE(mainWindow->addButton->isEnabled());
    EXPECT_FALSE(account.mirrorSubscriber.load());
    // A non-subscriber is left with a single main offset, 6, instead of the six choices the box
    // starts with.
    EXPECT_EQ(mainWindow->mainOffsetList->count(), 1);
    EXPECT_EQ(mainWindow->mainOffsetList->currentText(), "6");
    EXPECT_EQ(mainWindow->mirrorOffsetList->currentText(), "N/A");
    EXPECT_FALSE(mainWindow->mirrorOffsetList->isEnabled());
    EXPECT_FALSE(mainWindow->mirrorOffsetLabel->isEnabled());
    EXPECT_EQ(editDialog->mirrorOffsetList->currentText(), "N/A");
    EXPECT_FALSE(editDialog->mirrorOffsetList->isEnabled());
    // Choosing "Not grouped" again never gives a non-subscriber the mirror offset.
    mainWindow->groupList->setCurrentIndex(1);
    mainWindow->groupList->setCurrentIndex(0);
    EXPECT_FALSE(mainWindow->mirrorOffsetList->isEnabled());
}

struct SettingsCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and made of
    // letters and digits.
    const char* name;
    const char* answer;
    bool comments;
    bool subscriber;
    const char* ebaySite; // nullptr: keeps the start value
    // What the box shows afterwards, which may differ from what was sent: a 7 is no choice and
    // ends as 6. Empty means nothing is selected.
    const char* mainOffset;
    const char* mirrorOffset;
    // Texts of the message boxes in the order shown. A case that lists any is also expected to
    // bring the login dialog back and to skip the subscription offer.
    QStringList boxes;
};

class SettingsAnswerTest : public ProgramTest,
                           public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsAnswerTest, ReshapesTheWindowsAsTheAnswerSays) {
    const SettingsCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startStandin(settingsAnswerScenario(c.answer)));
    pointAtStandin();
    account.userName.set("zoe");
    account.password.set("pw");
    openProgram();
    // No login is remembered, so the start shows the dialog; it is out of the way before the
    // answer is handled.
    QTRY_VERIFY_WITH_TIMEOUT(loginDialog->isVisible(), kWait);
    loginDialog->hide();
    // Read before the fetch, because cases with a null site expect exactly this value to survive
    // the answer.
    const std::string startSite = account.ebaySite.get();
    ModalBoxWatcher boxes;
    QTimer offerCloser;
    offerCloser.setInterval(20);
    bool offered = false;
    // The offer is modal and would hold fetchSettings for ever, so this timer closes it from
    // within the dialog's own loop.
    QObject::connect(&offerCloser, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() == subscriptionDialog) {
            offered = true;
            subscriptionDialog->continueToAccount();
        }
    });
    offerCloser.start();

    mainWindow->fetchSettings();

    EXPECT_EQ(account.includeComments.load(), c.comments);
    EXPECT_EQ(mainWindow->snipeTable().columnCount(), c.comments ? 10 : 9);
    EXPECT_EQ(mainWindow->commentEdit->isVisible(), c.comments);
    EXPECT_EQ(account.mirrorSubscriber.load(), c.subscriber);
    EXPECT_EQ(account.ebaySite.get(), c.ebaySite != nullptr ? std::string(c.ebaySite) : startSite);
    EXPECT_EQ(mainWindow->mainOffsetList->currentText().toStdString(), c.mainOffset);
    EXPECT_EQ(mainWindow->mirrorOffsetList->currentText().toStdString(), c.mirrorOffset);
    EXPECT_EQ(boxes.texts(), c.boxes);
    // The offer goes to an account known not to subscribe. An answer without the marker says
    // nothing about that, so it brings boxes and no offer.
    EXPECT_EQ(offered, !c.subscriber && c.boxes.isEmpty());
    // An answer without its marker is taken as a refused login: the dialog asks again.
    EXPECT_EQ(loginDialog->isVisible(), !c.boxes.isEmpty());
    EXPECT_TRUE(mainWindow->addButton->isEnabled());
}

// Flags count by place and exact letter: T is not t, and "1 t" in place of "t 1" turns both off. A
// site with a path or a user part leaves the old site, yet the rest of the answer still applies.
// In MarkerAfterOtherText the fields are taken from the fourth character on, wherever the marker
// stands: "Hello OK ..." yields the site "lo", then "OK" as the main offset, which is no choice
// and becomes 6, and 6 for both flags, which turns them off.
INSTANTIATE_TEST_SUITE_P(
    Answers, SettingsAnswerTest,
    ::testing::Values(SettingsCase{"CommentsAndMirror",
                                   "OK www.ebay.de 8 10 t 1 ",
                                   true,
                                   true,
                                   "www.ebay.de",
                                   "8",
                                   "10",
                                   {}},
                      SettingsCase{"OffsetNotAChoice",
                                   "OK www.ebay.de 7 10 f 1 ",
                                   false,
                                   true,
                                   "www.ebay.de",
                                   "6",
                                   "10",
                                   {}},
                      SettingsCase{"UpperCaseTIsNotComments",
                                   "OK www.ebay.de 6 6 T 1 ",
                                   false,
                                   true,
                                   "www.ebay.de",
                                   "6",
                                   "6",
                                   {}},
                      SettingsCase{"NotSubscriber",
                                   "OK www.ebay.de 8 10 1 t ",
                                   false,
                                   false,
                                   "www.ebay.de",
                                   "6",
                                   "N/A",
                                   {}},
                      SettingsCase{"SiteWithPathIsRefused",
                                   "OK evil.example/x 6 6 f 1 ",
                                   false,
                                   true,
                                   nullptr,
                                   "6",
                                   "6",
                                   {}},
                      SettingsCase{"SiteWithUserIsRefused",
                                   "OK user@evil.example 6 6 f 1 ",
                                   false,
                                   true,
                                   nullptr,
                                   "6",
                                   "6",
                                   {}},
                      SettingsCase{"LastFieldWithoutSpace",
                                   "OK www.ebay.com 12 15 t 1",
                                   true,
                                   true,
                                   "www.ebay.com",
                                   "12",
                                   "15",
                                   {}},
                      SettingsCase{"MarkerAfterOtherText",
                                   "Hello OK www.ebay.com 6 6 f 1 ",
                                   false,
                                   false,
                                   "lo",
                                   "6",
                                   "N/A",
                                   {}},
                      SettingsCase{
                          "NoMarker",
                          "Service unavailable",
                          false,
                          false,
                          nullptr,
                          "",
                          "",
                          {"Could not get user country, using default", "Service unavailable"}}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

TEST_F(ProgramTest, SettingsFailureShowsTheStatusAndGivesTheControlsBack) {
    ASSERT_NO_FATAL_FAILURE(startStandin(settingsAnswerScenario("nothing here")));
    pointAtStandin();
    account.userName.set("zoe");
    account.password.set("pw");
    openProgram();
    loginDialog->hide();
    ModalBoxWatcher boxes;
    mainWindow->fetchSettings();
    EXPECT_EQ(mainWindow->statusPanel(1), "Could not fetch user country, using default.");
    // Start values stay: the design's six choices with nothing selected; the mirror box comes
    // back only for a subscriber, which the account is not known to be.
    EXPECT_EQ(mainWindow->mainOffsetList->count(), 6);
    EXPECT_EQ(mainWindow->mainOffsetList->currentIndex(), -1);
    EXPECT_FALSE(mainWindow->mirrorOffsetList->isEnabled());
    EXPECT_TRUE(mainWindow->addButton->isEnabled());

    // No answer at all: the error is shown and the controls come back all the same.
    standin().setFault("settings", FaultSetting{"drop", 500, 0, -1});
    mainWindow->fetchSettings();
    // The first fetch already showed two boxes, the notice and the answer's text, so a third must
    // come from the dropped request. The assertion also protects the calls to last() from an empty
    // list.
    ASSERT_GE(boxes.texts().size(), 3);
    EXPECT_FALSE(boxes.texts().last().isEmpty());
    // The error names the address without its query, which carries the password.
    EXPECT_FALSE(boxes.texts().last().contains("pw"));
    EXPECT_FALSE(boxes.texts().last().contains("getsettings"));
    EXPECT_TRUE(mainWindow->addButton->isEnabled());
}

TEST_F(ProgramTest, ClockCountsDownAndLeavesEndedEmptyAndUntimedCellsAlone) {
    openProgram();
    loginDialog->hide();
    MergedList list;
    // Makes a row with just the cells the clock works on. An endTime of 0 stands for a snipe
    // without a known end.
    auto row = [](const char* id, std::uint32_t endTime, const char* timeText) {
        MergedRow merged;
        merged.cells[ColItemId] = id;
        merged.cells[ColTimeToEnd] = timeText;
        merged.endTime = endTime;
        return merged;
    };
    const std::uint32_t now = static_cast<std::uint32_t>(clock.now());
    // Two seconds leave room to see the countdown pass through "1 seconds" before it reaches
    // ENDED.
    list.rows.push_back(row("1", now + 2, "counting"));
    list.rows.push_back(row("2", 0, "kept as listed"));
    list.rows.push_back(row("3", now + 100, ""));
    list.rows.push_back(row("4", now + 100, "ENDED"));
    SnipeTable& table = mainWindow->snipeTable();
    table.rebuild(list);
    // The model is told after the rebuild, so that the view takes up the new rows and not the old
    // ones.
    mainWindow->snipeTableModel()->tableReplaced();

    // This wait must come before the one for ENDED: the text "1 seconds" stands for about a second
    // and does not come back.
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(table.cell(ColTimeToEnd, 1)),
                              QString("1 seconds"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(table.cell(ColTimeToEnd, 1)), QString("ENDED"),
                              kWait);
    // Checked once row 1 has reached ENDED, which proves the clock has been at work. Rows 3 and 4
    // have about 100 seconds left, so a clock that went by the end time alone would have
    // overwritten both.
    EXPECT_EQ(table.cell(ColTimeToEnd, 2), "kept as listed");
    EXPECT_EQ(table.cell(ColTimeToEnd, 3), "");
    EXPECT_EQ(table.cell(ColTimeToEnd, 4), "ENDED");
    // The view shows what the table holds.
    const QModelIndex shown = mainWindow->snipeTableModel()->index(0, ColTimeToEnd);
    EXPECT_EQ(shown.data().toString(), "ENDED");
}

TEST_F(ProgramTest, ControlsFollowTheOperationOrder) {
    openProgram();
    loginDialog->hide();
    mainWindow->disableControls();
    for (QWidget* w : std::initializer_list<QWidget*>{
             mainWindow->itemIdEdit, mainWindow->maxBidEdit, mainWindow->commentEdit,
             mainWindow->groupList, mainWindow->mainOffsetList, mainWindow->mirrorOffsetList,
             mainWindow->addButton, mainWindow->refreshButton, mainWindow->deleteButton,
             mainWindow->editButton, mainWindow->itemIdLabel, mainWindow->maxBidLabel,
             mainWindow->mainOffsetLabel, mainWindow->mirrorOffsetLabel, mainWindow->commentLabel})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The grid is left out of the locking, so the list stays usable during an operation.
    EXPECT_TRUE(mainWindow->grid->isEnabled());
    // The subscriber flag decides whether enableControls gives the mirror box and its label back,
    // so it is set before each call.
    account.mirrorSubscriber.store(false);
    mainWindow->enableControls();
    EXPECT_TRUE(mainWindow->addButton->isEnabled());
    EXPECT_TRUE(mainWindow->commentLabel->isEnabled());
    EXPECT_FALSE(mainWindow->mirrorOffsetList->isEnabled());
    EXPECT_FALSE(mainWindow->mirrorOffsetLabel->isEnabled());
    account.mirrorSubscriber.store(true);
    mainWindow->enableControls();
    EXPECT_TRUE(mainWindow->mirrorOffsetList->isEnabled());
    EXPECT_TRUE(mainWindow->mirrorOffsetLabel->isEnabled());
    // Any index but 0 is a group, and a grouped snipe takes no mirror offset. Going back to 0
    // restores the box here because the account is a subscriber.
    mainWindow->groupList->setCurrentIndex(3);
    EXPECT_FALSE(mainWindow->mirrorOffsetList->isEnabled());
    mainWindow->groupList->setCurrentIndex(0);
    EXPECT_TRUE(mainWindow->mirrorOffsetList->isEnabled());
}

// Width asked for and column widths expected. Asking for 1200 gives a grid of 1184 and a title of
// 1184 - 712 = 472. Asking for 700 would leave the title at -28, but the window stops at 934, so
// the title gets 918 - 712 = 206.
struct ResizeCase {
    int clientWidth;
    int titleWidth;
    int groupWidth;
};

class ResizeTest : public ProgramTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeTest, TitleTakesTheRestOfTheWidth) {
    openProgram();
    loginDialog->hide();
    const ResizeCase& c = GetParam();
    mainWindow->resize(c.clientWidth, mainWindow->height());
    // Lets the pending resize and layout events run before the column widths are read.
    QApplication::processEvents();
    EXPECT_EQ(mainWindow->grid->columnWidth(ColTitle), c.titleWidth);
    EXPECT_EQ(mainWindow->grid->columnWidth(ColGroup), c.groupWidth);
    EXPECT_EQ(mainWindow->grid->columnWidth(ColTimeToEnd), 110);
}

// Client width w gives a grid of w + 4 - 20 pixels; the title gets that less 712. A window is
// never narrower than its input row, which ends where the design's 934 pixels do.
INSTANTIATE_TEST_SUITE_P(Widths, ResizeTest,
                         ::testing::Values(ResizeCase{934, 206, 80}, ResizeCase{1200, 472, 80},
                                           ResizeCase{700, 206, 80}));

TEST_F(ProgramTest, CloseEndsTheWorkersWhileTheServiceHoldsARequest) {
    ASSERT_NO_FATAL_FAILURE(startStandin(basic()));
    pointAtStandin();
    account.userName.set(kUser);
    account.password.set(kPasswordEncoded);
    // Set before the refresh is requested, so that the main list is already held back when the
    // worker asks for it.
    standin().setFault("mainlist", FaultSetting{"delay", 500, 30000, -1});
    openProgram();
    loginDialog->hide();
    mainWindow->requestStatusRefresh();
    // A refresh asks for the time first and the main list second, so two logged queries mean the
    // worker is now inside the delayed request.
    QTRY_VERIFY_WITH_TIMEOUT(apiQueries().size() >= 2, kWait);
    closeProgram();
    EXPECT_TRUE(m_workersStopped);
}

TEST_F(ProgramTest, CloseReleasesAWorkerWaitingOnAnOpenBox) {
    ASSERT_NO_FATAL_FAILURE(startStandin(basic()));
    pointAtStandin();
    account.userName.set(kUser);
    account.password.set("wrong");
    openProgram();
    loginDialog->hide();
    // The wrong password makes the refresh show a box from the refresh thread, which then
    // waits on the window thread until the box is closed; closing the program must not wait.
    // The box runs its own loop, so a timer (not a polling wait) notices it.
    bool closedWhileBoxUp = false;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // The cast lets message boxes alone count, not another modal dialog, and the flag keeps
        // close() from being called again on later ticks.
        if (!closedWhileBoxUp &&
            qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr) {
            closedWhileBoxUp = true;
            mainWindow->close();
        }
    });
    closer.start();
    mainWindow->requestStatusRefresh();
    // Both parts matter: the window was closed while the box was up, and the box then went away
    // without anyone pressing its button.
    QTRY_VERIFY_WITH_TIMEOUT(closedWhileBoxUp && QApplication::activeModalWidget() == nullptr,
                             kWait);
    closeProgram();
    EXPECT_TRUE(m_workersStopped);
}

TEST_F(ProgramTest, CloseWhileIdleEndsTheWorkers) {
    openProgram();
    loginDialog->hide();
    // Gives the workers time to settle into their idle polling, so that the close meets them there
    // and not while starting.
    QTest::qWait(300);
    closeProgram();
    EXPECT_TRUE(m_workersStopped);
}
