// How old the price of an auction in its last three minutes gets while a full table of 4,095
// snipes is refreshed with the "Variable" interval, against an in-process stand-in whose item
// pages each answer after 300 ms. The end times are 20 s apart, the first entering its last
// three minutes 10 s into the run, so one enters about every 20 s. The core pass runs under the
// core scheduler, as in the program, with the window steps run in place.
//
// Each second, for each snipe in its last three minutes, the age of its price is the time since
// its page last answered, or since it entered its last three minutes when it has not answered
// since. Figures:
//  - ending_price_age_s: the largest age seen with the "Variable" interval;
//  - pages_per_minute: the pages read per minute meanwhile;
//  - pages_per_minute_whole_table, ending_price_age_s_whole_table: the same for passes over the
//    whole table (the "5 seconds" interval). The "Variable" rule of before ran the same pass
//    here: its first call found rows due (every row is unread at the start), and a pass over
//    4,095 rows of 300 ms outlasts the run;
//  - window_step_max_ms: the longest step of a "Variable" pass on the window's side, in real
//    milliseconds (it judges every row before each page).
//
// Time may be scaled to keep the run short: VEMLO_ENDING_BENCH_SCALE=N (default 10) runs the
// service clock, the scheduler's waits, the pass's pauses and the sampling N times faster than
// real time, and the stand-in holds each page 300/N ms, so every page takes 300 ms of the
// service clock plus N times its real cost. The real work of the pass (requests, reading,
// judging the rows) thus counts N times over: the ages come out longer and the page rates
// lower than in real time, for both passes alike. VEMLO_ENDING_BENCH_SCALE=1 measures in real
// time. VEMLO_ENDING_BENCH_SECONDS (default 300) is the length of each run on the service clock.

#include "RecordingReporter.h"
#include "StandinServer.h"

#include "prices/ItemPageHistory.h"
#include "prices/ItemPageTransport.h"
#include "prices/PricePass.h"
#include "prices/PriceScheduler.h"
#include "table/SnipeTable.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kPageMs = 300;
constexpr std::int64_t kFirstEndingEntersMs = 10'000;
constexpr std::int64_t kEndSpacingMs = 20'000;
constexpr std::int64_t kLastMinutesMs = 180'000;
constexpr std::int32_t kVariableSeconds = 5;

std::string itemId(int index) {
    return std::to_string(310000000000LL + index);
}

// The stand-in's items: running for a month, so every page shows a price whenever it is read.
// The end times that matter are the table's.
std::string scenario() {
    nlohmann::json items = nlohmann::json::array();
    for (int index = 0; index < kMaxSnipes; ++index)
        items.push_back({{"id", itemId(index)},
                         {"title", "Item " + std::to_string(index)},
                         {"endsIn", 30 * 86400},
                         {"price", std::to_string(10 + index % 500) + ".00"},
                         {"bids", 1 + index % 7}});
    return nlohmann::json{{"items", items}}.dump();
}

double envNumber(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && *end == '\0' && value > 0 ? value : fallback;
}

// The service clock of a run, `scale` times faster than real time from `originMs`.
class ScaledClock {
public:
    ScaledClock(double scale, std::int64_t originMs)
        : m_scale(scale), m_originMs(originMs), m_start(SteadyClock::now()) {}

    std::int64_t nowMs() const {
        const auto real = std::chrono::duration<double, std::milli>(SteadyClock::now() - m_start);
        return m_originMs + static_cast<std::int64_t>(real.count() * m_scale);
    }
    std::int32_t seconds() const { return static_cast<std::int32_t>(nowMs() / 1000); }

    // Sleeps `serviceMs` of the service clock; false when told to stop meanwhile.
    bool sleep(std::int64_t serviceMs, const std::atomic<bool>& stop) const {
        const SteadyClock::time_point end =
            SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                     std::chrono::duration<double, std::milli>(
                                         static_cast<double>(serviceMs) / m_scale));
        while (!stop.load()) {
            const auto left = end - SteadyClock::now();
            if (left <= SteadyClock::duration::zero())
                return true;
            std::this_thread::sleep_for(std::min<SteadyClock::duration>(left, 20ms));
        }
        return false;
    }

private:
    double m_scale;
    std::int64_t m_originMs;
    SteadyClock::time_point m_start;
};

struct RunFigures {
    double maxAgeSeconds = 0;
    double pagesPerMinute = 0;
    double windowStepMaxMs = 0;
    int passes = 0;
};

// One run of `runSeconds` on the service clock with the given interval choice.
class EndingPriceRun {
public:
    EndingPriceRun(StandinServer& standin, bool variableRefresh, double scale, double runSeconds)
        : m_standin(standin), m_variable(variableRefresh), m_runMs(runSeconds * 1000),
          m_clock(scale, standin.serviceNow() * 1000) {
        fillTable();
    }

    RunFigures run() {
        const std::int64_t endMs = m_clock.nowMs() + static_cast<std::int64_t>(m_runMs);
        m_runEndMs.store(endMs);
        std::thread scheduler([this] { runScheduler(); });
        std::thread sampler([this, endMs] { sample(endMs); });
        while (m_clock.nowMs() < endMs)
            m_clock.sleep(100, m_stop);
        m_stop.store(true);
        scheduler.join();
        sampler.join();
        RunFigures figures;
        figures.maxAgeSeconds = static_cast<double>(m_maxAgeMs) / 1000.0;
        figures.pagesPerMinute = static_cast<double>(m_pagesInRun.load()) * 60000.0 / m_runMs;
        figures.windowStepMaxMs = m_windowStepMaxMs;
        figures.passes = m_passes;
        return figures;
    }

private:
    // 4,095 rows in a shuffled order (the service lists snipes in its own order), ending 20 s
    // apart, the first entering its last three minutes 10 s after the start.
    void fillTable() {
        const std::int64_t originMs = m_clock.nowMs();
        std::vector<int> order(kMaxSnipes);
        for (int index = 0; index < kMaxSnipes; ++index)
            order[static_cast<std::size_t>(index)] = index;
        std::shuffle(order.begin(), order.end(), std::mt19937(4095));
        std::deque<std::string> texts;
        MergedList list;
        for (const int index : order) {
            const std::int64_t endMs =
                originMs + kFirstEndingEntersMs + kLastMinutesMs + index * kEndSpacingMs;
            m_endMs[itemId(index)] = endMs;
            MergedRow row;
            row.cells[ColItemId] = texts.emplace_back(itemId(index));
            row.cells[ColHighBid] = "1.00";
            row.cells[ColTimeToEnd] = "1 h";
            // Whole seconds, rounded up, so no snipe counts as ended before the table says so.
            row.endTime = static_cast<std::uint32_t>((endMs + 999) / 1000);
            list.rows.push_back(row);
        }
        m_table.rebuild(list);
    }

    void runScheduler() {
        TransportOptions options;
        options.caFile = m_standin.caFile();
        HttpTransport transport(itemPageTransportOptions(options));
        const ItemPageSites sites{m_standin.ebayUsUrl(), m_standin.ebayMotorsUrl(),
                                  m_standin.ebayDeUrl()};
        PricePassHooks pass;
        pass.onWindow = [this](const std::function<void()>& step) {
            const auto start = SteadyClock::now();
            step();
            const std::chrono::duration<double, std::milli> took = SteadyClock::now() - start;
            m_windowStepMaxMs = std::max(m_windowStepMaxMs, took.count());
            return true;
        };
        pass.setStatus = [](int, const std::string&) {};
        pass.highBidWritten = [](int) {};
        pass.repaint = [] {};
        pass.fetch = [this, &transport](const std::string& address) {
            Result<HttpResponse> page = fetchItemPage(transport, address);
            if (page)
                noteRead(address.substr(address.find("item=") + 5));
            return page;
        };
        pass.pause = [this](std::chrono::milliseconds duration) {
            return m_clock.sleep(duration.count(), m_stop);
        };
        pass.stopRequested = [this] { return m_stop.load(); };
        pass.serverNow = [this] { return m_clock.seconds(); };

        std::atomic<std::int32_t> lastPriceRefresh{0};
        std::atomic<std::int32_t> priceRefreshRow{0};
        std::atomic<bool> priceChanged{false};
        ItemPageHistory pageReads;
        PriceRefreshState state{lastPriceRefresh, priceRefreshRow, priceChanged, pageReads};

        PriceSchedulerHooks scheduler;
        scheduler.sleep = [this](std::chrono::milliseconds duration) {
            return m_clock.sleep(duration.count(), m_stop);
        };
        scheduler.stopRequested = [this] { return m_stop.load(); };
        scheduler.interval = [] { return kVariableSeconds; };
        scheduler.refreshRequested = [] { return false; };
        scheduler.runPass = [&] {
            if (runPricePass(m_table, m_variable, sites, state, pass) != PricePassOutcome::NotRun)
                ++m_passes;
        };
        runPriceScheduler(scheduler);
    }

    void noteRead(const std::string& item) {
        const std::int64_t at = m_clock.nowMs();
        std::lock_guard lock(m_readsMutex);
        m_lastReadMs[item] = at;
        if (at < m_runEndMs.load())
            ++m_pagesInRun;
    }

    // Once a second of the service clock.
    void sample(std::int64_t endMs) {
        for (;;) {
            const std::int64_t now = m_clock.nowMs();
            if (now >= endMs)
                return;
            {
                std::lock_guard lock(m_readsMutex);
                for (const auto& [item, itemEndMs] : m_endMs) {
                    const std::int64_t enteredMs = itemEndMs - kLastMinutesMs;
                    if (now < enteredMs || now >= itemEndMs)
                        continue;
                    std::int64_t since = enteredMs;
                    if (const auto read = m_lastReadMs.find(item); read != m_lastReadMs.end())
                        since = std::max(since, read->second);
                    m_maxAgeMs = std::max(m_maxAgeMs, now - since);
                }
            }
            if (!m_clock.sleep(1000, m_stop))
                return;
        }
    }

    StandinServer& m_standin;
    bool m_variable;
    double m_runMs;
    ScaledClock m_clock;
    SnipeTable m_table;
    std::unordered_map<std::string, std::int64_t> m_endMs;
    std::atomic<bool> m_stop{false};
    std::atomic<std::int64_t> m_runEndMs{0};

    std::mutex m_readsMutex;
    std::unordered_map<std::string, std::int64_t> m_lastReadMs;
    std::int64_t m_maxAgeMs = 0;
    std::atomic<long> m_pagesInRun{0};

    // The scheduler's thread only, read after it is joined.
    double m_windowStepMaxMs = 0;
    int m_passes = 0;
};

// The cost of a "Variable" pass that reads one row of a full table, the page read without
// waiting: the rows are judged at the start and before each page, all on the window's side.
void variablePassOfOneRow(benchmark::State& state) {
    constexpr std::int32_t kNow = 1'800'000'000;
    SnipeTable table;
    std::deque<std::string> texts;
    MergedList list;
    for (int index = 0; index < kMaxSnipes; ++index) {
        MergedRow row;
        row.cells[ColItemId] = texts.emplace_back(itemId(index));
        row.cells[ColHighBid] = "1.00";
        row.cells[ColTimeToEnd] = "1 d";
        row.endTime = static_cast<std::uint32_t>(kNow + (index == 0 ? 60 : 86400 + index));
        list.rows.push_back(row);
    }
    table.rebuild(list);
    std::atomic<std::int32_t> lastPriceRefresh{0};
    std::atomic<std::int32_t> priceRefreshRow{0};
    std::atomic<bool> priceChanged{false};
    ItemPageHistory pageReads;
    for (int index = 1; index < kMaxSnipes; ++index)
        pageReads.recordRead(itemId(index), kNow, "1.00");
    PriceRefreshState refresh{lastPriceRefresh, priceRefreshRow, priceChanged, pageReads};
    PricePassHooks hooks;
    hooks.onWindow = [](const std::function<void()>& step) {
        step();
        return true;
    };
    hooks.setStatus = [](int, const std::string&) {};
    hooks.highBidWritten = [](int) {};
    hooks.repaint = [] {};
    hooks.fetch = [](const std::string&) -> Result<HttpResponse> {
        return HttpResponse{200, "text/html", "<span>Current bid:</span> US $1.00"};
    };
    hooks.pause = [](std::chrono::milliseconds) { return true; };
    hooks.stopRequested = [] { return false; };
    hooks.serverNow = [] { return kNow; };
    const ItemPageSites sites{"http://a", "http://b", "http://c"};
    for (auto _ : state) {
        state.PauseTiming();
        pageReads.recordRead(itemId(0), kNow - 10, "1.00");
        state.ResumeTiming();
        if (runPricePass(table, true, sites, refresh, hooks) != PricePassOutcome::Done)
            state.SkipWithError("the pass read nothing");
    }
}
BENCHMARK(variablePassOfOneRow)
    ->Name("variable_pass_one_row_of_4095")
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double scale = envNumber("VEMLO_ENDING_BENCH_SCALE", 10);
    const double runSeconds = envNumber("VEMLO_ENDING_BENCH_SECONDS", 300);
    const int delayMs = std::max(1, static_cast<int>(std::lround(kPageMs / scale)));
    StandinServer standin(StandinOptions{scenario(), {}, {}, {}});
    if (Status started = standin.start(); !started.ok()) {
        std::fprintf(stderr, "ending_price_bench: the stand-in did not start: %s\n",
                     started.error().message.c_str());
        return 1;
    }
    standin.setFault("itempage", FaultSetting{"delay", 500, delayMs});
    std::printf("runs of %.0f s on a clock %.1f times real time; pages held %d ms (%.0f ms of "
                "that clock)\n",
                runSeconds, scale, delayMs, delayMs * scale);
    std::fflush(stdout);

    const RunFigures whole = EndingPriceRun(standin, false, scale, runSeconds).run();
    std::printf("whole table: %d passes, oldest ending price %.1f s, %.1f pages a minute\n",
                whole.passes, whole.maxAgeSeconds, whole.pagesPerMinute);
    std::fflush(stdout);
    const RunFigures due = EndingPriceRun(standin, true, scale, runSeconds).run();
    std::printf("due rows: %d passes, oldest ending price %.1f s, %.1f pages a minute\n",
                due.passes, due.maxAgeSeconds, due.pagesPerMinute);
    standin.stop();

    printFigure("ending_price_age_s", due.maxAgeSeconds);
    printFigure("pages_per_minute", due.pagesPerMinute);
    printFigure("pages_per_minute_whole_table", whole.pagesPerMinute);
    printFigure("ending_price_age_s_whole_table", whole.maxAgeSeconds);
    printFigure("window_step_max_ms", due.windowStepMaxMs, 2);
    printFigure("variable_pass_one_row_of_4095_ms",
                reporter.wallSeconds("variable_pass_one_row_of_4095") * 1000, 2);
    return 0;
}
