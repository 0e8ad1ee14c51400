// A price pass over 200 rows against an in-process stand-in that serves the real eBay pages of
// the test data, in the whole program:
//  - price_wire_bytes_ratio: what the stand-in sent for the pass's pages (status lines and
//    headers included) over the bytes of the pages the reader got;
//  - price_pass_connections: the connections the pass opened to the United States site;
//  - price_pass_window_stall_ms: the window thread's longest stall during a pass in which some
//    pages fail, seen by a 5 ms timer as in the window benchmark.
// Each is measured once per run in main; a small benchmark of the pass's address building
// keeps this a benchmark program like the others.

#include "BenchProgram.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "base/MemoryReuse.h"
#include "desktop/AppFonts.h"
#include "desktop/NullSecretStore.h"
#include "dialogs/LoginDialog.h"
#include "main/MainWindow.h"
#include "main/ProgramWindows.h"
#include "operations/SnipeOperations.h"
#include "prices/PricePass.h"
#include "table/SnipeTable.h"
#include "table/TimeLeft.h"
#include "text/UrlCoding.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "WindowStallProbe.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench pass&1";
constexpr int kRows = 200;
constexpr int kProbeMs = 5;
constexpr int kGiveUpMs = 600000;

struct PageFile {
    std::string path;
    std::uintmax_t size = 0;
};

std::vector<PageFile> realPages() {
    std::vector<PageFile> pages;
    const std::filesystem::path folder = std::filesystem::path(VEMLO_TESTDATA_DIR) / "ebay-pages";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".html")
            pages.push_back({entry.path().string(), entry.file_size()});
    }
    std::sort(pages.begin(), pages.end(),
              [](const PageFile& a, const PageFile& b) { return a.path < b.path; });
    return pages;
}

std::string itemId(int row) {
    return std::to_string(120000000000LL + row);
}

// kRows snipes whose items' pages are the real pages, taken in turn.
std::string scenario(const std::vector<PageFile>& pages) {
    nlohmann::json items = nlohmann::json::array();
    nlohmann::json snipes = nlohmann::json::array();
    for (int row = 0; row < kRows; ++row) {
        items.push_back({{"id", itemId(row)},
                         {"title", "Item " + std::to_string(row)},
                         {"endsIn", 3600 + row},
                         {"price", "10.00"},
                         {"bids", 1},
                         {"pageFile", pages[row % pages.size()].path}});
        snipes.push_back({{"item", itemId(row)}, {"maxBid", "20.00"}, {"group", 0}});
    }
    nlohmann::json account = {
        {"user", kUser}, {"password", kPassword}, {"mirror", true}, {"snipes", snipes}};
    return nlohmann::json{{"items", items}, {"accounts", nlohmann::json::array({account})}}.dump();
}

std::uintmax_t pageBytesRead(const std::vector<PageFile>& pages) {
    std::uintmax_t bytes = 0;
    for (int row = 0; row < kRows; ++row)
        bytes += pages[row % pages.size()].size;
    return bytes;
}

// Runs one pass on a worker of its own, as the scheduler does, keeping the window thread's
// event loop running meanwhile. Returns the window thread's longest stall, or a negative value
// when the pass did not end.
double timedPass(MainWindow& window) {
    std::atomic<bool> done{false};
    StallProbe probe(kProbeMs);
    probe.start();
    std::thread worker([&] {
        window.operations().refreshPrices();
        done.store(true);
    });
    const bool ended = runEventsUntil([&] { return done.load(); }, kGiveUpMs);
    probe.stop();
    if (!ended) {
        std::fprintf(stderr, "gui_price_pass_bench: the pass did not end\n");
        std::fflush(nullptr);
        std::_Exit(1);
    }
    worker.join();
    return probe.stallMs();
}

void addresses(benchmark::State& state) {
    const ItemPageSites sites{"http://a", "http://b", "http://c"};
    for (auto _ : state)
        benchmark::DoNotOptimize(itemPageAddresses(sites, "120000000001"));
}
BENCHMARK(addresses)->Name("item_page_addresses");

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const std::vector<PageFile> pages = realPages();
    if (pages.empty()) {
        std::printf("gui_price_pass_bench: skipped, no test pages under %s\n", VEMLO_TESTDATA_DIR);
        return 0;
    }
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fprintf(stderr, "gui_price_pass_bench: no working folder of its own\n");
        return 1;
    }
    StandinServer standin(StandinOptions{scenario(pages), {}, {}, {}});
    if (Status started = standin.start(); !started.ok()) {
        std::fprintf(stderr, "gui_price_pass_bench: the stand-in did not start: %s\n",
                     started.error().message.c_str());
        return 1;
    }
    pointAtStandin(standin);

    double wireRatio = 0;
    int connections = 0;
    double stall = 0;
    {
        BenchProgram program(kUser, kPassword, [](Session& session) {
            // Passes run only when the benchmark starts them.
            session.prices.intervalSeconds.store(86400);
            session.prices.variableRefresh.store(false);
        });
        MainWindow& window = program.mainWindow();
        window.requestStatusRefresh();
        // The refresh thread runs a pass of its own after the refresh; wait for both.
        if (!runEventsUntil(
                [&] {
                    return !program.session().requests.refresh.load() &&
                           window.snipeTable().rowCount() - 1 == kRows &&
                           window.refreshButton->isEnabled();
                },
                kGiveUpMs)) {
            std::fprintf(stderr, "gui_price_pass_bench: the refresh did not fill the table\n");
            return 1;
        }

        // Every page answers: bytes on the wire and connections.
        standin.clearLog();
        timedPass(window);
        std::uint64_t sent = 0;
        for (const char* site : {"ebay-us", "ebay-motors", "ebay-de"})
            sent += standin.traffic(site).bytesSent;
        wireRatio = static_cast<double>(sent) / static_cast<double>(pageBytesRead(pages));
        connections = static_cast<int>(standin.connectionCounts().ebayUs);
        std::printf("pass: %llu bytes sent for %llu bytes of pages\n",
                    static_cast<unsigned long long>(sent),
                    static_cast<unsigned long long>(pageBytesRead(pages)));

        // Some pages fail: one site drops the connection for some items, all three for others,
        // and one answers with an error page.
        for (int row = 0; row < kRows; row += 20)
            standin.setFault("itempage-us:" + itemId(row), FaultSetting{"drop"});
        standin.setFault("itempage:" + itemId(7), FaultSetting{"drop"});
        standin.setFault("itempage-us:" + itemId(9), FaultSetting{"error-page", 503});
        stall = timedPass(window);
        standin.clearFaults();
        program.close();
    }
    standin.stop();
    std::printf("figure price_wire_bytes_ratio %.3f\n", wireRatio);
    std::printf("figure price_pass_connections %d\n", connections);
    std::printf("figure price_pass_window_stall_ms %.1f\n", stall);
    return 0;
}
