// Latencies a user feels, measured on the whole program's windows against an in-process
// stand-in over real HTTPS on loopback:
//  - the window thread's longest stall while a refresh of 4,095 snipes runs, seen by a 5 ms
//    timer: the largest gap between two of its ticks, less the 5 ms it was asked to wait;
//  - the time from closing the main window to every worker having ended while the service
//    holds the main list request of a refresh under way.
// Each is a latency measured once per run, so they are measured directly in main over a few
// runs and the worst is reported; a small benchmark of the probe's own tick keeps this a
// benchmark program like the others.

#include "BenchProgram.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "base/MemoryReuse.h"
#include "desktop/AppFonts.h"
#include "desktop/NullSecretStore.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/BackupUploadDialog.h"
#include "dialogs/EditSnipeDialog.h"
#include "dialogs/LoginDialog.h"
#include "dialogs/PreferencesDialog.h"
#include "dialogs/SubscriptionDialog.h"
#include "main/MainWindow.h"
#include "main/ProgramWindows.h"
#include "table/SnipeTable.h"
#include "table/TimeLeft.h"
#include "text/UrlCoding.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "BigScenario.h"
#include "RandomTitle.h"
#include "RecordingReporter.h"
#include "WindowStallProbe.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench pass&1";
constexpr int kSnipes = kMaxSnipes;
constexpr int kProbeMs = 5;
constexpr int kStallRuns = 4;
constexpr int kCloseRuns = 3;
// Only guards against a program that never gets there; no figure depends on it.
constexpr int kGiveUpMs = 120000;

bool logShows(const StandinServer& standin, const char* queryPart) {
    for (const LoggedRequest& request : standin.requestLog()) {
        if (request.server == "api" && request.query.find(queryPart) != std::string::npos)
            return true;
    }
    return false;
}

// The account the big scenario holds, a mirror subscriber without comments.
void prepareSession(Session& session) {
    session.account.includeComments.store(false);
    session.account.mirrorSubscriber.store(true);
}

bool refreshed(BenchProgram& program) {
    MainWindow& window = program.mainWindow();
    return !program.session().requests.refresh.load() &&
           window.snipeTable().rowCount() - 1 == kSnipes && window.refreshButton->isEnabled();
}

// What a refresh that did not end within the limit left behind, for whoever runs the benchmark.
void reportUnfinishedRefresh(BenchProgram& program, const StandinServer& standin) {
    // A refresh that shows a message waits for the user, who is not here.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
            std::fprintf(stderr, "gui_window_bench: the program shows \"%s\"\n",
                         box->text().toUtf8().constData());
    }
    // The refresh thread reads every row's item page after the lists: a slow page site shows
    // here as many page requests and a refresh flag still raised.
    std::fprintf(stderr, "gui_window_bench: refresh flag %d, %d rows, refresh button %s\n",
                 program.session().requests.refresh.load() ? 1 : 0,
                 program.mainWindow().snipeTable().rowCount() - 1,
                 program.mainWindow().refreshButton->isEnabled() ? "enabled" : "disabled");
    std::map<std::string, int> bySite;
    for (const LoggedRequest& request : standin.requestLog())
        ++bySite[request.server];
    for (const auto& [site, count] : bySite)
        std::fprintf(stderr, "  %s: %d requests\n", site.c_str(), count);
}

// One refresh of the whole list as "Refresh Vemlo Status" starts it; returns the stall, or a
// negative value when the refresh did not fill the table.
double measureRefreshStall(BenchProgram& program, StandinServer& standin) {
    standin.clearLog();
    StallProbe probe(kProbeMs);
    probe.start();
    program.mainWindow().requestStatusRefresh();
    const bool done = runEventsUntil(
        [&] { return refreshed(program) && logShows(standin, "listsnipesmirror=1"); }, kGiveUpMs);
    probe.stop();
    if (!done) {
        reportUnfinishedRefresh(program, standin);
        return -1.0;
    }
    std::printf("refresh: %ld probe ticks, longest stall %.1f ms\n", probe.ticks(),
                probe.stallMs());
    return probe.stallMs();
}

// Closes the program while its refresh waits on a main list request that the service holds.
double measureCloseWhileHeld(StandinServer& standin) {
    standin.clearLog();
    standin.setFault("mainlist", FaultSetting{"delay", 500, 60000, -1});
    BenchProgram program(kUser, kPassword, prepareSession);
    program.mainWindow().requestStatusRefresh();
    if (!runEventsUntil([&] { return logShows(standin, "listsnipesmain=1"); }, kGiveUpMs))
        return -1.0;
    const double ms = program.close(kGiveUpMs);
    if (ms < 0) {
        // Destroying the windows would wait for the workers without end.
        std::fprintf(stderr, "gui_window_bench: the workers did not end after closing\n");
        std::fflush(nullptr);
        std::_Exit(1);
    }
    std::printf("close with the main list held: %.1f ms\n", ms);
    standin.clearFaults();
    return ms;
}

// The probe's own tick, so the program also has a measured loop like the other benchmarks.
void probeTick(benchmark::State& state) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 largest = 0;
    for (auto _ : state) {
        const qint64 now = clock.nsecsElapsed();
        largest = std::max(largest, now - last);
        last = now;
        benchmark::DoNotOptimize(largest);
    }
}
BENCHMARK(probeTick)->Name("stall_probe_tick");

} // namespace

int main(int argc, char** argv) {
    // As the program does.
    keepFreedMemoryForReuse();
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    installApplicationFont();
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // No remembered login may come from wherever the program was started.
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fprintf(stderr, "gui_window_bench: no working folder of its own\n");
        return 1;
    }
    StandinServer standin(StandinOptions{bigScenario(kUser, kPassword), {}, {}, {}});
    if (Status started = standin.start(); !started.ok()) {
        std::fprintf(stderr, "gui_window_bench: the stand-in did not start: %s\n",
                     started.error().message.c_str());
        return 1;
    }
    pointAtStandin(standin);

    int status = 0;
    double worstStall = 0;
    {
        BenchProgram program(kUser, kPassword, prepareSession);
        // The first refresh fills an empty table, the later ones replace a full one.
        for (int run = 0; run < kStallRuns; ++run) {
            const double stall = measureRefreshStall(program, standin);
            if (stall < 0) {
                std::fprintf(stderr, "gui_window_bench: the refresh did not fill the table\n");
                status = 1;
                break;
            }
            worstStall = std::max(worstStall, stall);
        }
    }

    double worstClose = 0;
    for (int run = 0; run < kCloseRuns && status == 0; ++run) {
        const double ms = measureCloseWhileHeld(standin);
        if (ms < 0) {
            std::fprintf(stderr, "gui_window_bench: the main list request never arrived\n");
            status = 1;
            break;
        }
        worstClose = std::max(worstClose, ms);
    }
    standin.stop();

    if (status == 0) {
        printFigure("window_stall_ms", worstStall);
        printFigure("close_ms", worstClose);
    }
    return status;
}
