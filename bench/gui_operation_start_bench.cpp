// How soon what the user asks for reaches the service, measured on the whole program's windows
// against an in-process stand-in over real HTTPS on loopback:
//  - click_to_request_ms: with the window idle, the time from pressing "Refresh Vemlo Status"
//    to the stand-in receiving the refresh's first request; the median of 20 presses. Beside
//    it, the same time for a bare request made on the window thread (the least a request
//    costs from a standing start: a new connection and its TLS handshake).
//  - add_during_pass_ms: every item page answers only after 20 s; "Add" is pressed, with its
//    values typed, 2 s after the price pass has asked for its first page; the time until the
//    stand-in has received the add.
// Both are latencies a user feels, so they are reported in milliseconds.

#include "BenchProgram.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "base/MemoryReuse.h"
#include "desktop/AppFonts.h"
#include "desktop/NullSecretStore.h"
#include "dialogs/LoginDialog.h"
#include "main/MainWindow.h"
#include "main/ProgramWindows.h"
#include "net/HttpTransport.h"
#include "service/ServiceCommand.h"
#include "table/TimeLeft.h"
#include "text/UrlCoding.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "RecordingReporter.h"
#include "WindowStallProbe.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench pass&1";
constexpr int kSnipes = 20;
constexpr const char* kFreeItem = "190000000099";
constexpr int kPresses = 20;
constexpr int kPageDelayMs = 20000;
constexpr int kAddAfterPageMs = 2000;
// Only guards against a program that never gets there; no figure depends on it.
constexpr int kGiveUpMs = 60000;

// A mirror subscriber (no subscription window at log-in) with a few snipes on running
// auctions, and one more auction that is free to add.
std::string scenario() {
    nlohmann::json items = nlohmann::json::array();
    nlohmann::json snipes = nlohmann::json::array();
    for (int i = 0; i <= kSnipes; ++i) {
        const std::string id = i == kSnipes ? kFreeItem : std::to_string(190000000000LL + i);
        items.push_back({{"id", id},
                         {"title", "Bench item " + std::to_string(i)},
                         {"endsIn", 7200 + 60 * i},
                         {"price", "10.50"},
                         {"bids", 3}});
        if (i < kSnipes)
            snipes.push_back({{"item", id},
                              {"maxBid", "50.00"},
                              {"group", 0},
                              {"offsetMain", 6},
                              {"offsetMirror", 8}});
    }
    nlohmann::json account = {{"user", kUser},     {"password", kPassword}, {"offsetMain", 6},
                              {"offsetMirror", 8}, {"comments", false},     {"mirror", true},
                              {"snipes", snipes}};
    return nlohmann::json{{"items", items}, {"accounts", nlohmann::json::array({account})}}.dump();
}

// When each request reached the stand-in, as its own threads saw it arrive.
class ArrivalLog {
public:
    explicit ArrivalLog(StandinServer& standin) {
        standin.setRequestObserver([this](const LoggedRequest& request) {
            std::lock_guard lock(m_mutex);
            m_arrivals.push_back({Clock::now(), request.server, request.query});
        });
    }

    void clear() {
        std::lock_guard lock(m_mutex);
        m_arrivals.clear();
    }

    // The first arrival at `server` whose query holds `queryPart`, if any yet.
    std::optional<Clock::time_point> first(const std::string& server,
                                           const std::string& queryPart = {}) {
        std::lock_guard lock(m_mutex);
        for (const Arrival& arrival : m_arrivals) {
            if (arrival.server.rfind(server, 0) == 0 &&
                arrival.query.find(queryPart) != std::string::npos)
                return arrival.at;
        }
        return std::nullopt;
    }

private:
    struct Arrival {
        Clock::time_point at;
        std::string server;
        std::string query;
    };
    std::mutex m_mutex;
    std::vector<Arrival> m_arrivals;
};

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool idle(BenchProgram& program) {
    const OperationRequests& requests = program.session().requests;
    MainWindow& window = program.mainWindow();
    return !requests.refresh.load() && !requests.add.load() && window.refreshButton->isEnabled() &&
           window.addButton->isEnabled();
}

// One press of "Refresh Vemlo Status" on an idle window; the milliseconds until the stand-in
// had the refresh's first request, or a negative value when it never came.
double clickToRequest(BenchProgram& program, ArrivalLog& arrivals) {
    if (!runEventsUntil([&program] { return idle(program); }, kGiveUpMs))
        return -1.0;
    // The window idle for a while, as between a user's clicks.
    runEventsUntil([] { return false; }, 300);
    arrivals.clear();
    const Clock::time_point pressed = Clock::now();
    program.mainWindow().requestStatusRefresh();
    if (!runEventsUntil([&] { return arrivals.first("api").has_value(); }, kGiveUpMs))
        return -1.0;
    return msBetween(pressed, *arrivals.first("api"));
}

// The same request made bare on the window thread, from a standing start.
double bareRequest(ArrivalLog& arrivals, const StandinServer& standin) {
    TransportOptions options;
    options.caFile = standin.caFile();
    HttpTransport transport(options);
    arrivals.clear();
    const Clock::time_point start = Clock::now();
    const Result<HttpResponse> answer =
        transport.get(composeRequest(standin.serviceUrl(), ServiceCommand::CurrentTime,
                                     Login{UrlEncode(kUser), UrlEncode(kPassword)}),
                      RequestKind::ServiceRead);
    const std::optional<Clock::time_point> arrived = arrivals.first("api");
    return answer && arrived ? msBetween(start, *arrived) : -1.0;
}

// "Add" pressed while the price pass waits for a page; the milliseconds until the stand-in had
// the add, or a negative value when it never came.
double addDuringPass(BenchProgram& program, ArrivalLog& arrivals, StandinServer& standin) {
    if (!runEventsUntil([&program] { return idle(program); }, kGiveUpMs))
        return -1.0;
    standin.setFault("itempage", FaultSetting{"delay", 500, kPageDelayMs, -1});
    // Fixed intervals make every pass read every page, whenever it was read last.
    program.session().prices.variableRefresh.store(false);
    arrivals.clear();
    MainWindow& window = program.mainWindow();
    window.requestStatusRefresh();
    if (!runEventsUntil([&] { return arrivals.first("ebay").has_value(); }, kGiveUpMs))
        return -1.0;
    runEventsUntil([] { return false; }, kAddAfterPageMs);
    window.itemIdEdit->setText(QString::fromLatin1(kFreeItem));
    window.maxBidEdit->setText(QStringLiteral("25.00"));
    const Clock::time_point pressed = Clock::now();
    window.addSnipeFromInputRow();
    const std::string addQuery = std::string("itemid=") + kFreeItem;
    if (!runEventsUntil([&] { return arrivals.first("api", addQuery).has_value(); }, kGiveUpMs))
        return -1.0;
    return msBetween(pressed, *arrivals.first("api", addQuery));
}

// Keeps this a benchmark program like the others: the cost of a look at the request flags,
// which is all an idle worker does between wakes.
void flagLook(benchmark::State& state) {
    OperationRequests requests;
    for (auto _ : state)
        benchmark::DoNotOptimize(requests.refresh.load());
}
BENCHMARK(flagLook)->Name("request_flag_look");

} // namespace

int main(int argc, char** argv) {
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
        std::fprintf(stderr, "gui_operation_start_bench: no working folder of its own\n");
        return 1;
    }
    StandinServer standin(StandinOptions{scenario(), {}, {}, {}});
    if (Status started = standin.start(); !started.ok()) {
        std::fprintf(stderr, "gui_operation_start_bench: the stand-in did not start: %s\n",
                     started.error().message.c_str());
        return 1;
    }
    pointAtStandin(standin);
    ArrivalLog arrivals(standin);

    double clickMs = -1.0;
    double addMs = -1.0;
    std::vector<double> bare;
    {
        BenchProgram program(kUser, kPassword);
        MainWindow& mainWindow = program.mainWindow();
        mainWindow.fetchSettings();

        std::vector<double> presses;
        for (int press = 0; press < kPresses; ++press) {
            const double ms = clickToRequest(program, arrivals);
            if (ms < 0)
                break;
            presses.push_back(ms);
            bare.push_back(bareRequest(arrivals, standin));
        }
        if (presses.size() == kPresses)
            clickMs = median(presses);
        addMs = addDuringPass(program, arrivals, standin);
        program.close();
    }
    standin.setRequestObserver({});
    standin.stop();

    if (clickMs < 0 || addMs < 0) {
        std::fprintf(stderr, "gui_operation_start_bench: %s never reached the stand-in\n",
                     clickMs < 0 ? "a refresh" : "the add");
        return 1;
    }
    std::printf("bare request from the window thread: median %.1f ms\n", median(bare));
    printFigure("click_to_request_ms", clickMs);
    printFigure("add_during_pass_ms", addMs);
    return 0;
}
