// What a user waits for: Refresh Status of 4,095 snipes against an in-process stand-in over real
// HTTPS on loopback, from the moment it is asked for to the moment the table model on the window
// thread holds the rows (the hand-offs to the window thread included), on a worker thread that
// lives as long as the window, as the program's refresh worker does. Measured beside the same
// three exchanges done with bare libcurl calls under the same connection policy. Every iteration
// of both starts with no open connection, right after a refresh and its painting. The stand-in's
// list answers are built once, before timing starts. The painting of the rebuilt table comes
// after the model holds the rows; it is timed apart and reported beside the figures.

#include "StandinServer.h"
#include "base/MemoryReuse.h"
#include "desktop/AppFonts.h"
#include "grid/SnipeTableModel.h"
#include "operations/WindowHandOff.h"
#include "service/RefreshStatus.h"
#include "service/ServiceCommand.h"
#include "table/ServiceClock.h"
#include "table/TimeLeft.h"
#include "text/UrlCoding.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include "BigScenario.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench pass&1";

// A table view that adds up the time it spends painting its cells. The painting of a rebuilt
// table runs on the window thread whenever it next takes its events, often before the refresh's
// worker has finished tidying up, so only the view itself can tell how long it took.
class PaintTimedView : public QTableView {
public:
    double paintSeconds() const { return m_paintSeconds; }

protected:
    void paintEvent(QPaintEvent* event) override {
        const auto start = std::chrono::steady_clock::now();
        QTableView::paintEvent(event);
        m_paintSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    double m_paintSeconds = 0;
};

// The window side of a refresh as the main window has it: the table behind its model, shown in
// a view, and the hand-off that brings the refresh's work to this thread.
struct WindowSide {
    std::unique_ptr<SnipeTable> table = std::make_unique<SnipeTable>();
    SnipeTableModel model{*table};
    PaintTimedView view;
    QObject context;
    WindowHandOff handOff{&context};

    WindowSide() {
        view.setModel(&model);
        view.verticalHeader()->setDefaultSectionSize(18);
        view.resize(918, 398);
        view.show();
        QApplication::processEvents();
    }
};

StandinServer* standin = nullptr;
WindowSide* window = nullptr;

RefreshSettings settings() {
    return RefreshSettings{standin->serviceUrl(), Login{UrlEncode(kUser), UrlEncode(kPassword)},
                           false};
}

// The program's refresh worker: one thread that lives as long as the window and runs a Refresh
// Status whenever it is asked to, with a transport made for that refresh, so no connection is
// open when one starts. The time of a refresh runs from the request (the click) to the moment
// the table model holds the rows; what the worker then tidies up, and the painting that follows
// on the window thread, come after it (the painting is timed apart).
class RefreshWorker {
public:
    using Clock = std::chrono::steady_clock;

    RefreshWorker() : m_thread([this] { serve(); }) {}
    ~RefreshWorker() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_asked.notify_all();
        m_thread.join();
    }

    // Runs one refresh while this (the window) thread runs its events. Returns the time it
    // took, or nothing when it did not fill the table.
    std::optional<Clock::duration> refreshOnce() {
        const Clock::time_point asked = Clock::now();
        {
            std::lock_guard lock(m_mutex);
            m_request = true;
            m_finished = false;
        }
        m_asked.notify_all();
        while (!finished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::lock_guard lock(m_mutex);
        if (m_outcome != RefreshOutcome::Done || window->model.rowCount() != kMaxSnipes)
            return std::nullopt;
        return m_rowsHeld - asked;
    }

private:
    bool finished() {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }

    void serve() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_asked.wait(lock, [this] { return m_request || m_stopping; });
            if (m_stopping)
                return;
            m_request = false;
            lock.unlock();
            const RefreshOutcome outcome = refresh();
            lock.lock();
            m_outcome = outcome;
            m_finished = true;
            // Wakes the window thread, which waits for events.
            QMetaObject::invokeMethod(
                &window->context, [] {}, Qt::QueuedConnection);
        }
    }

    RefreshOutcome refresh() {
        TransportOptions options;
        options.caFile = standin->caFile();
        HttpTransport transport(options);
        RefreshHooks hooks;
        hooks.handOff = [](const std::function<void()>& fn) { return window->handOff.run(fn); };
        hooks.setStatus = [](const std::string&) {};
        hooks.showError = [](const std::string& text) {
            std::fprintf(stderr, "gui_refresh_bench: %s\n", text.c_str());
        };
        // On the window thread, which reads the time once the refresh has finished.
        hooks.applyTable = [this](const MergedList& list) {
            window->table->rebuild(list);
            window->model.tableReplaced();
            m_rowsHeld = Clock::now();
        };
        return RefreshStatus(transport, settings(), m_clock, hooks).outcome;
    }

    ServiceClock m_clock;
    std::mutex m_mutex;
    std::condition_variable m_asked;
    bool m_request = false;
    bool m_stopping = false;
    bool m_finished = false;
    RefreshOutcome m_outcome = RefreshOutcome::Abandoned;
    Clock::time_point m_rowsHeld; // the window thread's alone
    std::thread m_thread;
};

RefreshWorker* worker = nullptr;

// Lets the window do what is left of its work after a refresh (painting the rebuilt table).
void paintAfterRefresh() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

std::size_t keepBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The refresh's three requests with bare libcurl: one easy handle, so connections are kept
// between its requests exactly when `reuse` is set. Returns how many connections it opened, or
// -1 when a request failed. `allIn`, when given, is set once the last answer is in, before the
// handle and its connection are closed, as a refresh's time ends before its transport closes.
long transferOnce(bool reuse, RefreshWorker::Clock::time_point* allIn = nullptr) {
    const RefreshSettings given = settings();
    CommandValues mainValues;
    const std::string addresses[] = {
        composeRequest(given.serviceUrl, ServiceCommand::CurrentTime, given.login),
        composeRequest(given.serviceUrl, ServiceCommand::MainList, given.login, mainValues),
        composeRequest(given.serviceUrl, ServiceCommand::MirrorList, given.login)};
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return -1;
    const std::string caFile = standin->caFile();
    long connections = 0;
    for (const std::string& address : addresses) {
        std::string body;
        curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, reuse ? 0L : 1L);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, reuse ? 0L : 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        long opened = 0;
        if (curl_easy_perform(curl) != CURLE_OK ||
            curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &opened) != CURLE_OK || body.empty()) {
            curl_easy_cleanup(curl);
            return -1;
        }
        connections += opened;
    }
    if (allIn != nullptr)
        *allIn = RefreshWorker::Clock::now();
    curl_easy_cleanup(curl);
    return connections;
}

// Has the stand-in answer the list requests with fixed texts, the answers it builds now, so that
// no iteration measures the building of 0.7 MB answers. False when they could not be fetched.
bool fixListAnswers(StandinServer& server) {
    const RefreshSettings given = settings();
    std::string answers[2];
    const ServiceCommand commands[2] = {ServiceCommand::MainList, ServiceCommand::MirrorList};
    const std::string caFile = server.caFile();
    for (int i = 0; i < 2; ++i) {
        CURL* curl = curl_easy_init();
        const std::string address = composeRequest(given.serviceUrl, commands[i], given.login);
        curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answers[i]);
        const bool fetched = curl_easy_perform(curl) == CURLE_OK;
        curl_easy_cleanup(curl);
        if (!fetched || answers[i].size() < 100'000)
            return false;
    }
    nlohmann::json scenario = nlohmann::json::parse(bigScenario(kUser, kPassword));
    scenario["accounts"][0]["answers"] = {{"mainlist", answers[0]}, {"mirrorlist", answers[1]}};
    std::printf("main answer %zu bytes, mirror answer %zu bytes\n", answers[0].size(),
                answers[1].size());
    return server.loadScenario(scenario.dump()).ok();
}

// Starts the window and its worker where a refresh leaves them: after a refresh and the painting
// that follows it, untimed. Returns false when that refresh did not fill the table.
bool settleAfterARefresh() {
    if (!worker->refreshOnce())
        return false;
    paintAfterRefresh();
    return true;
}

// TLS handshakes (one per connection) that one refresh makes when it starts with none open, as
// the stand-in counts them. -1 when the refresh fails.
long connectionsOfOneRefresh() {
    standin->clearLog();
    if (!settleAfterARefresh())
        return -1;
    return static_cast<long>(standin->connectionCounts().apiTlsHandshakes);
}

bool keepAliveBetweenRequests = false;
double paintSeconds = 0;
long paints = 0;

void refresh(benchmark::State& state) {
    // Each refresh after the first follows the one before it; the first follows this one.
    if (!settleAfterARefresh()) {
        state.SkipWithError("the refresh before the first did not fill the table");
        return;
    }
    for (auto _ : state) {
        const double paintedBefore = window->view.paintSeconds();
        const std::optional<RefreshWorker::Clock::duration> took = worker->refreshOnce();
        if (!took) {
            state.SkipWithError("the refresh did not fill the table");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
        paintAfterRefresh();
        paintSeconds += window->view.paintSeconds() - paintedBefore;
        ++paints;
    }
}

// Each bare transfer starts where each refresh starts: right after a refresh and the painting
// that follows it. Run back to back instead, each right after the last, the same three requests
// took about a third less time than they do after a refresh (the TLS handshake most of all), and
// the comparison charged the refresh for a slower start that any transfer made at that moment
// has.
void transfer(benchmark::State& state) {
    for (auto _ : state) {
        if (!settleAfterARefresh()) {
            state.SkipWithError("the refresh before the transfer did not fill the table");
            return;
        }
        const RefreshWorker::Clock::time_point start = RefreshWorker::Clock::now();
        RefreshWorker::Clock::time_point allIn;
        if (transferOnce(keepAliveBetweenRequests, &allIn) < 0) {
            state.SkipWithError("a request failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(allIn - start).count());
    }
}

BENCHMARK(refresh)->Name("refresh_status_4095")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(transfer)->Name("bare_transfer_4095")->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // As the program does.
    keepFreedMemoryForReuse();
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    installApplicationFont();
    // Both sides share the stand-in and the machine, and each is at the mercy of a moment's
    // load: by default they take turns, several times in a random order, and the medians are
    // compared. Flags given on the command line come later and win.
    std::vector<char*> arguments(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=9";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, {repetitions, interleaving});
    int argumentCount = static_cast<int>(arguments.size());
    benchmark::Initialize(&argumentCount, arguments.data());
    curl_global_init(CURL_GLOBAL_DEFAULT);

    StandinServer server(StandinOptions{bigScenario(kUser, kPassword), {}, {}, {}});
    if (Status started = server.start(); !started.ok()) {
        std::fprintf(stderr, "gui_refresh_bench: the stand-in did not start: %s\n",
                     started.error().message.c_str());
        return 1;
    }
    standin = &server;
    if (!fixListAnswers(server)) {
        std::fprintf(stderr, "gui_refresh_bench: the stand-in's list answers could not be fixed\n");
        return 1;
    }
    WindowSide side;
    window = &side;
    auto refreshWorker = std::make_unique<RefreshWorker>();
    worker = refreshWorker.get();

    // A first refresh shows how many connections a refresh opens; the bare transfers then follow
    // the same policy.
    const long handshakes = connectionsOfOneRefresh();
    if (handshakes < 0) {
        std::fprintf(stderr, "gui_refresh_bench: the first refresh did not fill the table\n");
        return 1;
    }
    keepAliveBetweenRequests = handshakes < 3;
    if (transferOnce(keepAliveBetweenRequests) != handshakes)
        std::printf("(the bare transfers opened another number of connections than the refresh)\n");
    std::printf("a refresh opens %ld connections\n", handshakes);

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    worker = nullptr;
    refreshWorker.reset();
    window = nullptr;
    standin = nullptr;
    server.stop();
    curl_global_cleanup();

    if (paints > 0)
        std::printf("after a refresh the window painted for %.2f ms (not in the refresh's time)\n",
                    paintSeconds / static_cast<double>(paints) * 1000.0);
    const double refreshSeconds = reporter.wallSeconds("refresh_status_4095");
    const double transferSeconds = reporter.wallSeconds("bare_transfer_4095");
    if (refreshSeconds > 0 && transferSeconds > 0)
        printFigure("refresh_cost_vs_transfer", refreshSeconds / transferSeconds, 2);
    printFigure("refresh_tls_handshakes", static_cast<double>(handshakes), 0);
    return 0;
}
