// A long day of the whole program, for finding what only time shows: memory that grows, a window
// thread that stalls now and then, errors that come only after hours. The program's windows run
// against an in-process stand-in with 4,095 snipes whose prices move, the prices are read on
// the shortest interval, some pages fail, and the status is refreshed every 30 s by pressing
// Refresh as a user would. Run by scripts/soak under a virtual display; not a test.
//
// Prints:
//  - soak_rss_growth_pct: VmRSS at the end against VmRSS at 60 s;
//  - soak_rss_mb: VmRSS at the end, with a bare Qt main window's VmRSS beside it;
//  - soak_max_stall_ms: the window thread's longest lateness after the first 60 s, seen by a
//    5 ms timer as in the window benchmarks;
//  - soak_unexpected_errors: message boxes, refreshes that did not bring the whole list back,
//    and operations that did not end.

#include "BenchProgram.h"
#include "RandomTitle.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "WindowStallProbe.h"
#include "base/MemoryReuse.h"
#include "desktop/AppFonts.h"
#include "main/MainWindow.h"
#include "operations/Session.h"
#include "prices/RefreshIntervalChoice.h"
#include "table/SnipeTable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr const char* kUser = "soak";
constexpr const char* kPassword = "soak pass&1";
constexpr int kRefreshEveryMs = 30'000;
constexpr int kWarmUpMs = 60'000;
// A refresh of the whole list takes about a second; one that has not ended after this long is
// stuck.
constexpr int kRefreshGiveUpMs = 60'000;

constexpr const char* kWords[] = {"Vintage", "Canon",  "Lens",    "Boxed",   "Rare", "Signed",
                                  "Lot",     "stamps", "Omega",   "Watch",   "Mint", "Sealed",
                                  "Café",    "Zeiss",  "Märklin", "Technic", "1967", "NEW"};

std::string itemId(int row) {
    return std::to_string(130000000000LL + row);
}

// Every item's high bid rises in steps, at its own pace, all day; no auction ends during a
// soak of a day or less, so the list stays whole.
std::string scenario() {
    std::mt19937 random(20261218);
    nlohmann::json items = nlohmann::json::array();
    nlohmann::json snipes = nlohmann::json::array();
    for (int row = 0; row < kMaxSnipes; ++row) {
        items.push_back({{"id", itemId(row)},
                         {"title", randomTitle(random, kWords, 30, 70, false)},
                         {"endsIn", 90000 + static_cast<int>(random() % (10 * 86400))},
                         {"price", std::to_string(1 + random() % 400) + ".00"},
                         {"step", "0.50"},
                         {"stepEvery", 20 + static_cast<int>(random() % 300)},
                         {"bids", 1 + static_cast<int>(random() % 30)}});
        snipes.push_back({{"item", itemId(row)},
                          {"maxBid", std::to_string(500 + random() % 500) + ".00"},
                          {"group", 0},
                          {"offsetMain", 6},
                          {"offsetMirror", 8}});
    }
    nlohmann::json account = {
        {"user", kUser}, {"password", kPassword}, {"mirror", true}, {"snipes", snipes}};
    return nlohmann::json{{"items", items}, {"accounts", nlohmann::json::array({account})}}.dump();
}

// Some pages fail as eBay's do: one item in 40 answers with an error page on every site, one
// in 97 drops the connection on the United States site.
void failSomePages(StandinServer& standin) {
    for (int row = 0; row < kMaxSnipes; row += 40)
        standin.setFault("itempage:" + itemId(row), FaultSetting{"error-page", 503});
    for (int row = 5; row < kMaxSnipes; row += 97)
        standin.setFault("itempage-us:" + itemId(row), FaultSetting{"drop"});
}

// The heap's bytes in use and the bytes it keeps free for reuse (the program asks the allocator
// to keep freed memory), to tell growth that is held from growth that is only kept.
std::string heapUse() {
#if defined(__GLIBC__)
    const struct mallinfo2 heap = mallinfo2();
    return "heap in use " + std::to_string((heap.uordblks + heap.hblkhd) / 1024) +
           " kB, kept free " + std::to_string(heap.fordblks / 1024) + " kB";
#else
    return "heap figures unknown";
#endif
}

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// What a Qt main window costs with nothing in it, on the same display: the floor the program's
// own figure stands on.
int bareWindow(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(918, 600);
    window.show();
    runEventsUntil([] { return false; }, 2000);
    std::printf("rss_kb %ld\n", residentKb());
    return 0;
}

long bareWindowKb(const char* self) {
    QProcess bare;
    bare.start(QString::fromLocal8Bit(self), {QStringLiteral("--bare-window")});
    if (!bare.waitForFinished(30000))
        return -1;
    const QByteArray out = bare.readAllStandardOutput();
    const int at = out.indexOf("rss_kb ");
    return at < 0 ? -1 : std::strtol(out.constData() + at + 7, nullptr, 10);
}

// What went wrong that a day at the desk should never show.
class ErrorCount {
public:
    void add(const std::string& what) {
        ++m_count;
        std::fprintf(stderr, "soak: unexpected: %s\n", what.c_str());
    }
    int count() const { return m_count; }

private:
    int m_count = 0;
};

// Any message box is unexpected: the faults of this day are pages, which the price status
// reports without one. The box is answered so the day goes on.
void answerMessageBoxes(ErrorCount& errors) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible())
        return;
    errors.add("message box: " + box->text().toStdString());
    box->reject();
}

bool refreshEnded(Session& session, MainWindow& window) {
    return !session.requests.refresh.load() && window.refreshButton->isEnabled();
}

int parseSeconds(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            return std::atoi(argv[i + 1]);
    }
    return 600;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0)
        return bareWindow(argc, argv);
    const int seconds = parseSeconds(argc, argv);
    if (seconds * 1000 <= kWarmUpMs) {
        std::fprintf(stderr, "soak: --seconds must be more than %d\n", kWarmUpMs / 1000);
        return 2;
    }

    // As the program does.
    keepFreedMemoryForReuse();
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    installApplicationFont();
    const long bareKb = bareWindowKb(argv[0]);

    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fprintf(stderr, "soak: no working folder of its own\n");
        return 1;
    }
    qputenv("XDG_DATA_HOME", folder.path().toLocal8Bit());
    StandinServer standin(StandinOptions{scenario(), {}, {}, {}});
    if (Status started = standin.start(); !started.ok()) {
        std::fprintf(stderr, "soak: the stand-in did not start: %s\n",
                     started.error().message.c_str());
        return 1;
    }
    pointAtStandin(standin);
    failSomePages(standin);

    ErrorCount errors;
    QTimer boxWatch;
    boxWatch.setInterval(50);
    QObject::connect(&boxWatch, &QTimer::timeout, [&errors] { answerMessageBoxes(errors); });
    boxWatch.start();

    int pages = 0;
    long warmKb = -1;
    long endKb = -1;
    int refreshes = 0;
    StallProbe probe(5);
    {
        // The shortest interval of the preferences' list.
        const RefreshIntervalChoice shortest = refreshIntervalChoice(1);
        BenchProgram program(kUser, kPassword, [&shortest](Session& session) {
            session.prices.intervalSeconds.store(shortest.intervalSeconds);
            session.prices.variableRefresh.store(shortest.variableRefresh);
        });
        MainWindow& window = program.mainWindow();
        Session& session = program.session();
        QElapsedTimer day;
        day.start();
        bool probing = false;
        while (day.elapsed() < seconds * 1000LL) {
            const qint64 pressedAt = day.elapsed();
            if (!window.refreshButton->isEnabled()) {
                errors.add("Refresh was not usable when its turn came");
            } else {
                window.refreshButton->click();
                ++refreshes;
                if (!runEventsUntil([&] { return refreshEnded(session, window); },
                                    kRefreshGiveUpMs))
                    errors.add("a refresh did not end");
                else if (window.snipeTable().rowCount() - 1 != kMaxSnipes)
                    errors.add("a refresh brought " +
                               std::to_string(window.snipeTable().rowCount() - 1) + " rows");
            }
            // The stand-in runs in this process and logs every request; its log is no part of
            // the program's memory.
            for (const char* site : {"ebay-us", "ebay-motors", "ebay-de"})
                pages += standin.traffic(site).answers;
            standin.clearLog();
            std::printf("soak: %5lld s  VmRSS %ld kB, %s\n",
                        static_cast<long long>(day.elapsed() / 1000), residentKb(),
                        heapUse().c_str());
            std::fflush(stdout);
            const qint64 nextAt = pressedAt + kRefreshEveryMs;
            while (day.elapsed() < nextAt && day.elapsed() < seconds * 1000LL) {
                if (!probing && day.elapsed() >= kWarmUpMs) {
                    warmKb = residentKb();
                    probe.start();
                    probing = true;
                }
                runEventsUntil([] { return false; }, 200);
            }
        }
        probe.stop();
        endKb = residentKb();
        std::printf("soak: price status at the end: %s\n",
                    window.statusPanel(0).toStdString().c_str());
        if (program.close() < 0)
            errors.add("the workers did not end when the window closed");
    }
    for (const char* site : {"ebay-us", "ebay-motors", "ebay-de"})
        pages += standin.traffic(site).answers;
    standin.stop();

    std::printf("soak: %d item pages answered\n", pages);
    std::printf("soak: %d seconds, %d refreshes of %d snipes, %ld probe ticks\n", seconds,
                refreshes, kMaxSnipes, probe.ticks());
    std::printf("soak: VmRSS %ld kB at 60 s, %ld kB at the end; a bare Qt main window %ld kB\n",
                warmKb, endKb, bareKb);
    const double growth = warmKb > 0 ? 100.0 * (endKb - warmKb) / warmKb : -1;
    std::printf("figure soak_rss_growth_pct %.1f\n", growth);
    std::printf("figure soak_rss_mb %.1f\n", endKb / 1024.0);
    std::printf("figure soak_bare_window_rss_mb %.1f\n", bareKb / 1024.0);
    std::printf("figure soak_max_stall_ms %.1f\n", probe.stallMs());
    std::printf("figure soak_unexpected_errors %d\n", errors.count());
    return 0;
}
