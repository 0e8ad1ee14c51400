// Whether every status change reaches the desktop: the scripted session of the notification
// tests (the stand-in's clock held and moved between refreshes, the world replaced once) played
// on the whole program's windows against an in-process stand-in over real HTTPS on loopback,
// its notifications going to a recording notification service on a private D-Bus session bus.
//  - notifications_missed: changes of the main status that raised no notification naming the
//    snipe and its new status (goal 0);
//  - notifications_extra: notifications no change called for (the first refresh, a snipe new or
//    gone, a refresh that changed nothing), reported beside it.
// Beside them, what comparing the statuses costs the window thread on a full table.

#include "BenchProgram.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "desktop/AppFonts.h"
#include "main/MainWindow.h"
#include "operations/Session.h"
#include "table/StatusChanges.h"

#include "NotificationSession.h"
#include "PrivateBus.h"
#include "RecordingNotificationService.h"
#include "RecordingReporter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace ns = notificationSession;

namespace {

// Only guards against a program that never gets there; no figure depends on it.
constexpr int kGiveUpMs = 30000;
// How long a step waits, after its refresh, for notifications that should not come.
constexpr int kQuietMs = 500;

bool runEventsUntilDone(const std::function<bool()>& done, int giveUpMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > giveUpMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct SessionCount {
    int expected = 0;
    int missed = 0;
    int extra = 0;
    bool completed = false;
};

// Plays the session; each step's notifications are matched against what it should raise.
SessionCount playSession() {
    SessionCount count;
    PrivateBus bus;
    if (bus.address().isEmpty()) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return count;
    }
    RecordingNotificationService service(bus.connect(QStringLiteral("notification-service")));
    if (!service.registerOnBus()) {
        std::fprintf(stderr, "the recording notification service could not take its name\n");
        return count;
    }
    const auto start = static_cast<std::int64_t>(std::time(nullptr));
    StandinServer standin(StandinOptions{ns::world(start, false), {}, {}, {}});
    standin.holdClock(start);
    if (!standin.start()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return count;
    }
    standin.holdClock(start);
    pointAtStandin(standin);

    BenchProgram program(ns::kUser, ns::kPassword);
    MainWindow& window = program.mainWindow();
    window.setNotificationBus(bus.connect(QStringLiteral("vemlo-program")));
    window.fetchSettings();
    OperationRequests& requests = program.session().requests;

    bool secondWorld = false;
    for (const ns::Step& step : ns::steps()) {
        if (step.secondWorld && !secondWorld) {
            if (!standin.loadScenario(ns::world(start, true)))
                return count;
            secondWorld = true;
        }
        standin.holdClock(start + step.clockSeconds);
        const std::size_t before = service.notifications().size();
        window.requestStatusRefresh();
        if (!runEventsUntilDone(
                [&] { return !requests.refresh.load() && window.refreshButton->isEnabled(); },
                kGiveUpMs)) {
            std::fprintf(stderr, "a refresh did not end: %s\n", step.what);
            return count;
        }
        const std::size_t wanted = before + step.expected.size();
        (void)runEventsUntilDone([&] { return service.notifications().size() >= wanted; },
                                 kGiveUpMs);
        QElapsedTimer quiet;
        quiet.start();
        (void)runEventsUntilDone([&] { return quiet.elapsed() >= kQuietMs; }, kGiveUpMs);

        std::vector<bool> used(service.notifications().size() - before, false);
        for (const ns::Notice& notice : step.expected) {
            ++count.expected;
            bool found = false;
            for (std::size_t i = 0; i < used.size() && !found; ++i) {
                const auto& got = service.notifications()[before + i];
                if (!used[i] && got.summary.toStdString() == "Snipe: " + notice.status &&
                    got.body.contains(QString::fromStdString(notice.itemId))) {
                    used[i] = true;
                    found = true;
                }
            }
            count.missed += found ? 0 : 1;
        }
        for (const bool matched : used)
            count.extra += matched ? 0 : 1;
    }
    program.close();
    count.completed = true;
    return count;
}

// A full table, each of whose snipes changed its status since the rebuild before.
void statusChangesOnAFullTable(benchmark::State& state) {
    MergedList first;
    MergedList second;
    std::vector<std::string> ids;
    for (int row = 0; row < kMaxSnipes; ++row)
        ids.push_back(std::to_string(130000000000LL + row));
    for (const std::string& id : ids) {
        MergedRow& a = first.rows.emplace_back();
        a.cells[ColItemId] = first.texts.copy(id);
        a.cells[ColTitle] = first.texts.copy("Title of item " + id);
        a.cells[ColStatusMain] = "SCHEDULED";
        MergedRow& b = second.rows.emplace_back();
        b.cells[ColItemId] = second.texts.copy(id);
        b.cells[ColTitle] = second.texts.copy("Title of item " + id);
        b.cells[ColStatusMain] = "Bid placed";
    }
    auto table = std::make_unique<SnipeTable>();
    StatusWatch watch;
    bool odd = false;
    for (auto _ : state) {
        state.PauseTiming();
        table->rebuild(odd ? first : second);
        odd = !odd;
        state.ResumeTiming();
        benchmark::DoNotOptimize(watch.tableRebuilt(*table));
    }
}

BENCHMARK(statusChangesOnAFullTable)
    ->Name("status_changes_4095_rows")
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    installApplicationFont();
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double compare = reporter.seconds("status_changes_4095_rows");
    if (compare > 0)
        std::printf("comparing the statuses of 4095 snipes: %.0f us\n", compare * 1e6);

    const SessionCount count = playSession();
    if (!count.completed) {
        std::printf("the session did not complete\n");
        return 1;
    }
    std::printf("%d status changes in the session\n", count.expected);
    std::printf("figure notifications_missed %d\n", count.missed);
    std::printf("figure notifications_extra %d\n", count.extra);
    return 0;
}
