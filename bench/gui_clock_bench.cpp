// The time-left clock on a full table: one pass over 4,095 counting rows on the window thread,
// with the grid shown, at a moment one second after the previous pass so that every counting
// cell changes (the pass that repaints, once a second). Measured beside the bare formatting of
// the same 4,095 end times into a char buffer: the least any pass can cost.

#include "CountingList.h"
#include "desktop/AppFonts.h"
#include "grid/SnipeTableModel.h"
#include "table/ClockPass.h"
#include "table/SnipeTable.h"
#include "table/TimeLeft.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include "RandomTitle.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The clock of the passes starts where the list counts from.
constexpr std::int32_t kStart = kListStart;

// The grid as the main window has it: the table behind a model, in a view that is on screen.
struct ClockScene {
    std::unique_ptr<SnipeTable> table = std::make_unique<SnipeTable>();
    std::unique_ptr<SnipeTableModel> model;
    std::unique_ptr<QTableView> view;
    std::vector<std::uint32_t> endTimes; // the same end times, for the bare formatting
    // Each pass runs a second after the one before, across all runs of all benchmarks, so that
    // every counting cell is rewritten by every pass.
    std::int32_t now = kStart;

    ClockScene() {
        const MergedList list = makeCountingList();
        table->rebuild(list);
        for (const MergedRow& row : list.rows)
            endTimes.push_back(row.endTime);
        model = std::make_unique<SnipeTableModel>(*table);
        view = std::make_unique<QTableView>();
        view->setModel(model.get());
        view->verticalHeader()->setDefaultSectionSize(18);
        view->resize(918, 398);
        view->show();
        QApplication::processEvents();
    }
};

ClockScene* scene = nullptr;

void clockPass(benchmark::State& state) {
    long incomplete = 0;
    for (auto _ : state) {
        ++scene->now;
        const auto changed = recountTimeLeft(*scene->table, scene->now);
        if (changed)
            scene->model->cellsChanged(ColTimeToEnd, changed->first, changed->last);
        if (!changed || changed->first != 1 || changed->last != kMaxSnipes)
            ++incomplete;
    }
    if (incomplete != 0)
        state.SkipWithError("a pass left counting cells unchanged");
}

// The same pass followed by the repaint it asks for, to see what the window thread spends
// on the visible rows once a second.
void clockPassAndRepaint(benchmark::State& state) {
    for (auto _ : state) {
        ++scene->now;
        if (const auto changed = recountTimeLeft(*scene->table, scene->now))
            scene->model->cellsChanged(ColTimeToEnd, changed->first, changed->last);
        scene->view->viewport()->repaint();
    }
}

void formatOnly(benchmark::State& state) {
    char text[64];
    for (auto _ : state) {
        ++scene->now;
        for (const std::uint32_t endTime : scene->endTimes) {
            const std::size_t length = formatSecondsLeft(
                static_cast<std::int32_t>(endTime - static_cast<std::uint32_t>(scene->now)), text);
            benchmark::DoNotOptimize(length);
            benchmark::DoNotOptimize(text);
        }
    }
}

BENCHMARK(clockPass)->Name("clock_pass_4095_rows")->Unit(benchmark::kMicrosecond);
BENCHMARK(formatOnly)->Name("format_seconds_left_4095")->Unit(benchmark::kMicrosecond);
BENCHMARK(clockPassAndRepaint)
    ->Name("clock_pass_and_repaint_4095_rows")
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    installApplicationFont();
    benchmark::Initialize(&argc, argv);

    ClockScene built;
    scene = &built;
    std::printf("%d counting rows, %d shown\n", built.table->rowCount() - 1,
                built.view->rowAt(built.view->viewport()->height() - 1) + 1);

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    scene = nullptr;

    const double pass = reporter.seconds("clock_pass_4095_rows");
    const double bare = reporter.seconds("format_seconds_left_4095");
    const double painted = reporter.seconds("clock_pass_and_repaint_4095_rows");
    if (pass > 0 && painted > 0)
        std::printf("pass with repaint of the visible rows: %.1f us\n", painted * 1e6);
    if (pass > 0 && bare > 0)
        std::printf("figure clock_pass_cost_vs_format %.2f\n", pass / bare);
    return 0;
}
