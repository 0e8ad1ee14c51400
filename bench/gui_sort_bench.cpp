// Sorting the grid of a full table (4,095 snipes) by time left, in the whole program's main
// window as a click on the heading does it, set beside one pass of the time-left clock over the
// same rows in the same run (the window's own pass, once a second, every cell rewritten):
//  - sort_cost_vs_clock_pass: the sort's time over the clock pass's, on the window thread.
// Printed besides, without a goal: the clock pass while the grid is sorted by time left (the
// order holds, so it must not sort again), a sort by high bid (amounts read from their texts)
// and a filter typed over the whole table.

#include "BenchProgram.h"
#include "CountingList.h"
#include "base/MemoryReuse.h"
#include "desktop/AppFonts.h"
#include "grid/SnipeSortFilter.h"
#include "grid/SnipeTableModel.h"
#include "main/MainWindow.h"
#include "operations/Session.h"
#include "table/SnipeTable.h"
#include "table/TimeLeft.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include "RandomTitle.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// The clock of the passes starts where the list counts from.
constexpr std::int32_t kStart = kListStart;

// The program's main window with the full table in its grid, a snipe chosen in it.
struct SortScene {
    BenchProgram program{"bench", "bench pass&1", [](Session& session) {
                             // No price pass and no clock but the benchmark's own.
                             session.prices.intervalSeconds.store(86400);
                             session.prices.variableRefresh.store(false);
                             session.clock.holdLocalClock(kStart);
                         }};
    MainWindow& window = program.mainWindow();
    SnipeSortFilter& order = *window.snipeSortFilter();
    // Each clock pass runs a second after the one before, across all runs, so that every
    // counting cell is rewritten by every pass.
    std::int64_t now = kStart;

    SortScene() {
        const MergedList list = makeCountingList();
        window.snipeTable().rebuild(list);
        window.snipeTableModel()->tableReplaced();
        window.selectRow(kMaxSnipes / 2);
        QApplication::processEvents();
    }

    void clockPass() {
        program.session().clock.holdLocalClock(++now);
        window.clockPass();
    }

    // Clicks on a heading until the grid is in the table's order again.
    void unsort(int column) {
        while (order.sortColumn() >= 0)
            window.sortByHeading(column);
    }
};

SortScene* scene = nullptr;

bool timeLeftRewritten(const SnipeTable& table, const std::string& before) {
    return table.cell(ColTimeToEnd, 1) != before;
}

void clockPass(benchmark::State& state) {
    scene->unsort(ColTimeToEnd);
    long unchanged = 0;
    for (auto _ : state) {
        const std::string before = scene->window.snipeTable().cell(ColTimeToEnd, 1);
        scene->clockPass();
        unchanged += timeLeftRewritten(scene->window.snipeTable(), before) ? 0 : 1;
    }
    if (unchanged != 0)
        state.SkipWithError("a pass left the time left unchanged");
}

void clockPassSorted(benchmark::State& state) {
    scene->unsort(ColTimeToEnd);
    scene->window.sortByHeading(ColTimeToEnd);
    for (auto _ : state)
        scene->clockPass();
    scene->unsort(ColTimeToEnd);
}

// From the table's order, one click on the heading.
void sortByHeading(benchmark::State& state, int column) {
    long unsorted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene->unsort(column);
        state.ResumeTiming();
        scene->window.sortByHeading(column);
        unsorted += scene->order.sortColumn() == column ? 0 : 1;
    }
    scene->unsort(column);
    if (unsorted != 0)
        state.SkipWithError("the click did not sort the grid");
}

void sortByTimeLeft(benchmark::State& state) {
    sortByHeading(state, ColTimeToEnd);
}

void sortByHighBid(benchmark::State& state) {
    sortByHeading(state, ColHighBid);
}

// A word typed into the filter box, and taken out again, over all rows.
void typeFilter(benchmark::State& state) {
    QLineEdit* box = scene->window.filterEdit;
    for (auto _ : state) {
        box->setText(QStringLiteral("omega"));
        box->clear();
    }
}

BENCHMARK(clockPass)->Name("clock_pass_4095_rows")->Unit(benchmark::kMicrosecond);
BENCHMARK(sortByTimeLeft)->Name("sort_by_time_left_4095_rows")->Unit(benchmark::kMicrosecond);
BENCHMARK(clockPassSorted)
    ->Name("clock_pass_sorted_by_time_left_4095_rows")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(sortByHighBid)->Name("sort_by_high_bid_4095_rows")->Unit(benchmark::kMicrosecond);
BENCHMARK(typeFilter)->Name("filter_typed_and_cleared_4095_rows")->Unit(benchmark::kMicrosecond);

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
    // No credentials file or logo of the user's is read.
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fprintf(stderr, "gui_sort_bench: no working folder of its own\n");
        return 1;
    }

    double sort = 0;
    double pass = 0;
    {
        SortScene built;
        scene = &built;
        std::printf("%d rows, %d shown\n", built.window.snipeTable().rowCount() - 1,
                    built.window.grid->rowAt(built.window.grid->viewport()->height() - 1) + 1);
        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        scene = nullptr;
        sort = reporter.seconds("sort_by_time_left_4095_rows");
        pass = reporter.seconds("clock_pass_4095_rows");
    }
    if (sort > 0 && pass > 0)
        printFigure("sort_cost_vs_clock_pass", sort / pass, 2);
    return 0;
}
