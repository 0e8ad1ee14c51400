// Desktop notifications of status changes and the status refresh of the program's own accord,
// against the stand-in over HTTPS and a notification service of the test's own on a private
// D-Bus session bus.

#include "ModalBoxWatcher.h"
#include "NotificationSession.h"
#include "PrivateBus.h"
#include "ProgramUnderTest.h"
#include "RecordingNotificationService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ns = notificationSession;
using namespace std::chrono_literals;

namespace {

// How long a test waits after the last expected notification for one that should not come: the
// notifier's two calls are a few milliseconds on loopback.
constexpr int kQuietMs = 400;

class Notifications : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_FALSE(m_bus.address().isEmpty()) << "dbus-daemon did not start";
        m_programBus = std::make_unique<QDBusConnection>(m_bus.connect("vemlo-program"));
        m_serviceBus = std::make_unique<QDBusConnection>(m_bus.connect("notification-service"));
        ASSERT_TRUE(m_programBus->isConnected());
        ASSERT_TRUE(m_serviceBus->isConnected());
        m_service = std::make_unique<RecordingNotificationService>(*m_serviceBus);
        ASSERT_TRUE(m_service->registerOnBus());
    }

    void TearDown() override {
        ProgramTest::TearDown();
        m_service.reset();
    }

    // The program open on the first world, its notifications on the private bus, with the
    // login set as if typed; nothing sent to the service yet.
    void openOnFirstWorld() {
        m_start = static_cast<std::int64_t>(std::time(nullptr));
        ASSERT_NO_FATAL_FAILURE(startStandin(ns::world(m_start, false)));
        standin().holdClock(m_start);
        pointAtStandin();
        account.userName.set(ns::kUser);
        account.password.set(ns::kPasswordEncoded);
        openProgram();
        mainWindow->setNotificationBus(*m_programBus);
        loginDialog->hide();
    }

    // Logged in (the service accepted the login) and refreshed once.
    void logIn() {
        ASSERT_NO_FATAL_FAILURE(openOnFirstWorld());
        mainWindow->fetchSettings();
        ASSERT_NO_FATAL_FAILURE(refresh());
    }

    void refresh() {
        mainWindow->requestStatusRefresh();
        QTRY_VERIFY_WITH_TIMEOUT(!requests.refresh.load() && inputRowEnabled(), kWait);
    }

    // Moves the stand-in to `step` and refreshes; then waits until the notifications it should
    // raise have come, and a little longer for any that should not.
    void play(const ns::Step& step, bool refreshHere = true) {
        SCOPED_TRACE(step.what);
        if (step.secondWorld && !m_secondWorld) {
            ASSERT_TRUE(standin().loadScenario(ns::world(m_start, true)));
            m_secondWorld = true;
        }
        standin().holdClock(m_start + step.clockSeconds);
        if (refreshHere) {
            ASSERT_NO_FATAL_FAILURE(refresh());
        }
    }

    // Waits for `count` notifications in all, then kQuietMs more for one too many.
    std::size_t settledCount(std::size_t count) {
        // Too few is for the caller to report, with what did come.
        (void)QTest::qWaitFor([&] { return m_service->notifications().size() >= count; }, kWait);
        QTest::qWait(kQuietMs);
        return m_service->notifications().size();
    }

    int mainListRequests() {
        int count = 0;
        for (const LoggedRequest& request : apiRequests(standin()))
            count += request.query.find("listsnipesmain=1") != std::string::npos;
        return count;
    }

    void choosePreferences(bool notifications, int refreshChoice) {
        preferencesDialog->notificationsCheck->setChecked(notifications);
        preferencesDialog->statusRefreshList->setCurrentIndex(refreshChoice);
        QTest::mouseClick(preferencesDialog->okButton, Qt::LeftButton);
    }

    PrivateBus m_bus;
    std::unique_ptr<QDBusConnection> m_programBus;
    std::unique_ptr<QDBusConnection> m_serviceBus;
    std::unique_ptr<RecordingNotificationService> m_service;
    std::int64_t m_start = 0;
    bool m_secondWorld = false;
};

const ns::Step& stepNamed(const std::vector<ns::Step>& steps, const std::string& what) {
    for (const ns::Step& step : steps) {
        if (what == step.what)
            return step;
    }
    throw std::logic_error("no step " + what);
}

} // namespace

TEST_F(Notifications, EachStatusChangeRaisesOneNotificationAndTheFirstRefreshNone) {
    ASSERT_NO_FATAL_FAILURE(openOnFirstWorld());
    mainWindow->fetchSettings();
    std::size_t expectedSoFar = 0;
    for (const ns::Step& step : ns::steps()) {
        SCOPED_TRACE(step.what);
        ASSERT_NO_FATAL_FAILURE(play(step));
        const std::size_t before = expectedSoFar;
        expectedSoFar += step.expected.size();
        ASSERT_EQ(settledCount(expectedSoFar), expectedSoFar);
        for (std::size_t i = 0; i < step.expected.size(); ++i) {
            const auto& got = m_service->notifications()[before + i];
            const ns::Notice& want = step.expected[i];
            EXPECT_EQ(got.appName, "Vemlo Desktop Manager");
            EXPECT_EQ(got.summary.toStdString(), "Snipe: " + want.status);
            const std::string body = got.body.toStdString();
            EXPECT_NE(body.find(want.itemId), std::string::npos) << body;
            EXPECT_NE(body.find("Status: " + want.status), std::string::npos) << body;
            EXPECT_EQ(got.actions.value(0), "default") << "clicking it shows the snipe";
        }
    }
    // The title with markup in it arrives escaped, so the server shows it as typed.
    const auto& clock = m_service->notifications().back();
    EXPECT_TRUE(clock.body.contains("&lt;b&gt;&amp;amp; Sons mantel clock"))
        << clock.body.toStdString();
    EXPECT_FALSE(clock.body.contains("<b>"));
    // The telescope's win replaced the notice of its bid, which was still on the screen.
    const auto& notices = m_service->notifications();
    EXPECT_EQ(notices[0].replacesId, 0u);
    EXPECT_EQ(notices[1].replacesId, notices[0].id);
}

TEST_F(Notifications, AServerThatReadsNoMarkupGetsTheTitleAsTyped) {
    m_service->setCapabilities({QStringLiteral("actions"), QStringLiteral("body")});
    ASSERT_NO_FATAL_FAILURE(logIn());
    // Straight from the start to the end of three auctions: three changes in one refresh.
    ASSERT_NO_FATAL_FAILURE(play(stepNamed(ns::steps(), "outbid and an error at once")));
    ASSERT_EQ(settledCount(3), 3u);
    const QString body = m_service->notifications()[2].body;
    EXPECT_TRUE(body.contains(ns::kClockTitle)) << body.toStdString();
}

TEST_F(Notifications, AClickShowsTheRowOfItsSnipeFoundAgainAfterARebuild) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    const int rowBefore = rowOf(ns::kTelescope);
    const std::vector<ns::Step> steps = ns::steps();
    ASSERT_NO_FATAL_FAILURE(play(stepNamed(steps, "won")));
    ASSERT_NO_FATAL_FAILURE(play(stepNamed(steps, "outbid and an error at once")));
    ASSERT_EQ(settledCount(3), 3u);
    const uint telescopeNotice = m_service->notifications()[0].id;
    const uint watchNotice = m_service->notifications()[1].id;

    // The rebuild moves the telescope down; the user has chosen another row meanwhile.
    ASSERT_NO_FATAL_FAILURE(play(stepNamed(steps, "a snipe gone, one new, the rows moved")));
    const int rowAfter = rowOf(ns::kTelescope);
    ASSERT_GT(rowAfter, 0);
    ASSERT_NE(rowAfter, rowBefore);
    mainWindow->selectRow(rowAfter == 1 ? 2 : 1);
    mainWindow->showMinimized();

    m_service->click(telescopeNotice);
    QTRY_COMPARE_WITH_TIMEOUT(mainWindow->selectedRow(), rowAfter, kWait);
    EXPECT_EQ(mainWindow->currentSnipeRow(), rowAfter) << "what Edit and Delete now act on";
    EXPECT_FALSE(mainWindow->isMinimized());

    // A notice whose snipe has left the list chooses no row for it: the user's stays.
    ASSERT_TRUE(standin().loadScenario(ns::world(m_start, true, ns::kWatch)));
    ASSERT_NO_FATAL_FAILURE(refresh());
    ASSERT_EQ(rowOf(ns::kWatch), -1);
    mainWindow->selectRow(2);
    m_service->click(watchNotice);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow->statusPanel(1).contains("no longer in the list"), kWait);
    EXPECT_EQ(mainWindow->selectedRow(), 2);

    // Another action than the default one, or a notice of another program, does nothing.
    mainWindow->selectRow(2);
    m_service->click(telescopeNotice, QStringLiteral("other"));
    m_service->click(9999);
    QTest::qWait(kQuietMs);
    EXPECT_EQ(mainWindow->selectedRow(), 2);
}

TEST_F(Notifications, WithThePreferenceOffNoneIsRaisedAndThereIsNoTrayIcon) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    EXPECT_TRUE(preferencesDialog->notificationsCheck->isChecked()) << "on by default";
    choosePreferences(false, 0);
    EXPECT_FALSE(m_session.desktop.notifications);
    EXPECT_EQ(mainWindow->trayIcon(), nullptr);

    ASSERT_NO_FATAL_FAILURE(play(stepNamed(ns::steps(), "a bid placed")));
    EXPECT_EQ(settledCount(0), 0u);

    // Back on: the next change is told, the one that came while it was off is not.
    choosePreferences(true, 0);
    ASSERT_NO_FATAL_FAILURE(play(stepNamed(ns::steps(), "won")));
    ASSERT_EQ(settledCount(1), 1u);
    EXPECT_EQ(m_service->notifications()[0].summary, "Snipe: Won");
    // Where the desktop has a tray the icon is back; this platform has none.
    EXPECT_EQ(mainWindow->trayIcon() != nullptr, QSystemTrayIcon::isSystemTrayAvailable());
}

TEST_F(Notifications, WithoutANotificationServiceNothingWaitsAndNothingIsLost) {
    m_service->unregister();
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(play(stepNamed(ns::steps(), "a bid placed")));
    // The program goes on: another refresh runs and ends as usual.
    ASSERT_NO_FATAL_FAILURE(refresh());
    ASSERT_TRUE(m_service->registerOnBus());
    ASSERT_NO_FATAL_FAILURE(play(stepNamed(ns::steps(), "won")));
    ASSERT_EQ(settledCount(1), 1u);
    EXPECT_EQ(m_service->notifications()[0].summary, "Snipe: Won");
}

// ---- The status refresh of the program's own accord ----------------------------------------

TEST_F(Notifications, ThePeriodicRefreshIsOffByDefault) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    EXPECT_EQ(preferencesDialog->statusRefreshList->currentText(), "Off");
    mainWindow->setStatusRefreshTiming(100ms, 50ms);
    standin().clearLog();
    QTest::qWait(1000);
    EXPECT_EQ(mainListRequests(), 0);
}

TEST_F(Notifications, ThePeriodicRefreshBringsTheChangesWithoutAClick) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    // When each list request arrives, as the stand-in's threads see it.
    struct Arrivals {
        std::mutex mutex;
        std::vector<std::chrono::steady_clock::time_point> times;
        std::size_t count() {
            std::lock_guard lock(mutex);
            return times.size();
        }
    };
    auto arrivals = std::make_shared<Arrivals>();
    standin().setRequestObserver([arrivals](const LoggedRequest& request) {
        if (request.query.find("listsnipesmain=1") == std::string::npos)
            return;
        std::lock_guard lock(arrivals->mutex);
        arrivals->times.push_back(std::chrono::steady_clock::now());
    });
    const auto minute = 700ms;
    mainWindow->setStatusRefreshTiming(minute, 50ms);
    choosePreferences(true, 1); // every "minute"
    ASSERT_NO_FATAL_FAILURE(play(stepNamed(ns::steps(), "won"), false));
    ASSERT_EQ(settledCount(1), 1u) << "the win is told without a click";
    QTRY_VERIFY_WITH_TIMEOUT(arrivals->count() >= 3, kWait);
    standin().setRequestObserver(nullptr);
    // Never before it is due: a whole interval after the refresh before it.
    for (std::size_t i = 1; i < arrivals->times.size(); ++i)
        EXPECT_GE(arrivals->times[i] - arrivals->times[i - 1], minute) << i;
}

TEST_F(Notifications, ThePeriodicRefreshWaitsForALoginTheServiceAccepted) {
    ASSERT_NO_FATAL_FAILURE(openOnFirstWorld());
    mainWindow->setStatusRefreshTiming(100ms, 50ms);
    choosePreferences(true, 1);
    QTest::qWait(1000);
    EXPECT_EQ(mainListRequests(), 0) << "no login accepted yet";

    // A refused login holds it back too.
    account.password.set("wrong");
    {
        ModalBoxWatcher boxes;
        mainWindow->fetchSettings();
        QTRY_VERIFY_WITH_TIMEOUT(inputRowEnabled(), kWait);
        loginDialog->hide();
    }
    QTest::qWait(1000);
    EXPECT_EQ(mainListRequests(), 0) << "the login was refused";

    account.password.set(ns::kPasswordEncoded);
    mainWindow->fetchSettings();
    QTRY_VERIFY_WITH_TIMEOUT(mainListRequests() > 0, kWait);
}

TEST_F(Notifications, ThePeriodicRefreshNeverRunsBesideAnotherOperation) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    standin().setFault("settings", FaultSetting{"delay", 200, 2000, 1});
    mainWindow->setStatusRefreshTiming(200ms, 50ms);
    choosePreferences(true, 1);
    standin().clearLog();
    // Shared with the window's loop, which may outlive a test that failed.
    auto settingsEnded = std::make_shared<bool>(false);
    auto refreshAskedDuringSettings = std::make_shared<bool>(false);
    MainWindow* window = mainWindow;
    QTimer::singleShot(0, mainWindow, [window, settingsEnded] {
        window->fetchSettings();
        *settingsEnded = true;
    });
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [this, settingsEnded, refreshAskedDuringSettings] {
        if (!*settingsEnded && requests.refresh.load())
            *refreshAskedDuringSettings = true;
    });
    probe.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(*settingsEnded, kWait);
    probe.stop();
    EXPECT_FALSE(*refreshAskedDuringSettings);
    EXPECT_EQ(mainListRequests(), 0) << "nothing while the settings were awaited";
    // Held up, it comes soon after, not a whole interval later.
    QTRY_VERIFY_WITH_TIMEOUT(mainListRequests() > 0, kWait);
}

TEST_F(Notifications, ThePeriodicRefreshWaitsWhileASnipeIsBeingEdited) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    mainWindow->selectRow(1);
    editDialog->show();
    mainWindow->setStatusRefreshTiming(100ms, 50ms);
    choosePreferences(true, 1);
    standin().clearLog();
    QTest::qWait(1000);
    EXPECT_EQ(mainListRequests(), 0);
    editDialog->hide();
    QTRY_VERIFY_WITH_TIMEOUT(mainListRequests() > 0, kWait);
}
