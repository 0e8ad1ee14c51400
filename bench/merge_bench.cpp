// The list merge on a full table of 4,095 snipes, for three mirror answers: one that lists the
// snipes in the main answer's order, one that lists them shuffled, and one beside a main answer
// where a third of the snipes are grouped (the mirror lists the others). Each is measured beside
// the same merge with one plain substring search of the mirror answer per snipe, and beside a
// single memchr over both answers (the least any reading of them can cost).

#include "RandomTitle.h"
#include "RecordingReporter.h"

#include "lists/ListMerge.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Serves both as the base of the generated end times and as the clock given to the merges. End
// times lie 60 to 864,059 seconds after it, so no snipe has ended when it is merged, and the sums
// still fit in 32 bits.
constexpr std::int32_t kNow = 1'717'000'000;
// Must occur in neither answer: only then does memchr read each answer to its last byte.
// checkInputs refuses a scenario that contains it.
constexpr char kAbsentByte = '\x01';

// The fields are kept as the text that goes into the answers. A group of "0" means ungrouped, and
// mirrorAnswer goes by exactly that text.
struct Snipe {
    std::string id;
    std::string endTime;
    std::string title;
    std::string maxBid;
    std::string highBid;
    std::string group = "0";
};

struct Scenario {
    const char* name;
    std::string main;
    std::string mirror;
};

// The fixed seed gives the same snipes on every run. Each snipe draws from the one generator in
// turn, so adding or moving a draw changes all the values after it.
std::vector<Snipe> makeSnipes() {
    std::mt19937 random(4095);
    std::vector<Snipe> snipes(kMaxSnipes);
    for (Snipe& snipe : snipes) {
        // The first digit is drawn from 1 to 9, so no id starts with a zero; the loop then fills
        // it up to 12 digits.
        snipe.id = std::to_string(1 + random() % 9);
        while (snipe.id.size() < 12)
            snipe.id += static_cast<char>('0' + random() % 10);
        snipe.endTime = std::to_string(kNow + 60 + static_cast<int>(random() % 864000));
        snipe.title = randomTitle(random, kTitleWords, 60, 80, true);
        snipe.maxBid = std::to_string(10 + random() % 990) + ".00";
        // Drawing the cents from 10 to 99 gives two digits without padding, as in "237.45".
        snipe.highBid =
            std::to_string(1 + random() % 500) + "." + std::to_string(10 + random() % 90);
    }
    return snipes;
}

std::string mainAnswer(const std::vector<Snipe>& snipes) {
    const std::string sep(kSeparator);
    std::string text = "OK MAIN LISTED\n";
    for (std::size_t i = 0; i < snipes.size(); ++i) {
        const Snipe& s = snipes[i];
        // Snipes 0, 7, 14 and so on carry a status. The others leave the field empty but keep its
        // separators, so each record has the same number of fields.
        text += sep + s.id + sep + s.endTime + sep + s.highBid + sep + s.maxBid + sep + "N" + sep +
                (i % 7 == 0 ? "Bid placed" : "") + sep + s.title + sep + s.group + sep +
                "2024-05-29 18:04:11" + sep + "6" + sep + "\n";
    }
    return text;
}

// The mirror records of the ungrouped snipes, in the order given.
std::string mirrorAnswer(const std::vector<Snipe>& snipes) {
    const std::string sep(kSeparator);
    std::string text = "OK MIRROR LISTED\n";
    for (std::size_t i = 0; i < snipes.size(); ++i) {
        const Snipe& s = snipes[i];
        if (s.group != "0")
            continue;
        // Unlike a main record, this one has no high bid, and its offset is "8" where the main
        // answer has "6". The index is the position in the list given, skipped snipes included, so
        // a shuffled list puts "Outbid" on other snipes than the ordered one does.
        text += sep + s.id + sep + s.endTime + sep + s.maxBid + sep + (i % 5 == 0 ? "Y" : "N") +
                sep + (i % 5 == 0 ? "Outbid" : "") + sep + s.title + sep + "0" + sep +
                "2024-05-29 18:04:11" + sep + "8" + sep + "\n";
    }
    return text;
}

std::vector<Scenario> makeScenarios() {
    std::vector<Snipe> snipes = makeSnipes();
    std::vector<Scenario> scenarios;
    scenarios.push_back({"in_order", mainAnswer(snipes), mirrorAnswer(snipes)});

    std::vector<Snipe> shuffled = snipes;
    // Only the mirror answer is made from the shuffled copy; the main answer keeps the original
    // order, so the two disagree on position but not on the snipes they list.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    scenarios.push_back({"shuffled", mainAnswer(snipes), mirrorAnswer(shuffled)});

    std::vector<Snipe> grouped = snipes;
    // Even positions get a plain number and odd ones "3/1": snipe 6 gets "7", snipe 9 gets "3/1".
    // No value can be "0", so mirrorAnswer leaves out all 1,365 of them and lists the other 2,730.
    for (std::size_t i = 0; i < grouped.size(); i += 3)
        grouped[i].group = i % 2 == 0 ? std::to_string(1 + i % 10) : "3/1";
    scenarios.push_back({"third_grouped", mainAnswer(grouped), mirrorAnswer(grouped)});
    return scenarios;
}

// Built on the first call and unchanged until the program ends. The registered benchmarks keep
// pointers to its elements, so it must not be rebuilt or resized.
const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> built = makeScenarios();
    return built;
}

// The answers are shared before the loop and stay out of the time. Each merged list is destroyed
// within its pass, so freeing it is counted.
void merge(benchmark::State& state, const Scenario* scenario) {
    const SharedAnswer main = shareAnswer(scenario->main);
    const SharedAnswer mirror = shareAnswer(scenario->mirror);
    for (auto _ : state) {
        Result<MergedList> list = mergeSnipeLists(main, mirror, false, kNow);
        benchmark::DoNotOptimize(list);
    }
}

// Apart from the search passed in, the arguments must stay those of merge, or the ratio of the two
// times would compare different work.
void mergeLiteral(benchmark::State& state, const Scenario* scenario) {
    const SharedAnswer main = shareAnswer(scenario->main);
    const SharedAnswer mirror = shareAnswer(scenario->mirror);
    for (auto _ : state) {
        Result<MergedList> list =
            mergeSnipeListsWith(main, mirror, false, kNow, literalFirstOccurrences);
        benchmark::DoNotOptimize(list);
    }
}

void memchrBoth(benchmark::State& state, const Scenario* scenario) {
    const std::string& main = scenario->main;
    const std::string& mirror = scenario->mirror;
    for (auto _ : state) {
        const void* a = std::memchr(main.data(), kAbsentByte, main.size());
        const void* b = std::memchr(mirror.data(), kAbsentByte, mirror.size());
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        // Makes the compiler assume memory has changed, so it cannot do the searches once and
        // reuse their results in later passes.
        benchmark::ClobberMemory();
    }
}

// Used both to register a benchmark and to look up its time afterwards, giving names such as
// "merge_in_order"; the two uses must agree.
std::string nameOf(const char* what, const Scenario& scenario) {
    return std::string(what) + "_" + scenario.name;
}

// Both merges must agree, and give the rows the answers were made for, before their speeds are
// compared.
bool checkInputs(const Scenario& scenario) {
    if (scenario.main.find(kAbsentByte) != std::string::npos ||
        scenario.mirror.find(kAbsentByte) != std::string::npos)
        return false;
    const SharedAnswer main = shareAnswer(scenario.main);
    const SharedAnswer mirror = shareAnswer(scenario.mirror);
    const Result<MergedList> merged = mergeSnipeLists(main, mirror, false, kNow);
    const Result<MergedList> literal =
        mergeSnipeListsWith(main, mirror, false, kNow, literalFirstOccurrences);
    // The equal row counts checked here are what lets the loop below index both lists with one
    // counter.
    if (!merged.ok() || !literal.ok() ||
        merged->rows.size() != static_cast<std::size_t>(kMaxSnipes) ||
        literal->rows.size() != merged->rows.size())
        return false;
    for (std::size_t i = 0; i < merged->rows.size(); ++i) {
        const MergedRow& row = merged->rows[i];
        const bool grouped = row.cells[ColGroup] != "Not grouped";
        // An ungrouped snipe is in both answers and shows both offsets, "6/8"; a grouped one has
        // no mirror record and shows only "6". This proves that the mirror records were really
        // matched.
        if (row.cells != literal->rows[i].cells || row.cells[ColOffset] != (grouped ? "6" : "6/8"))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const Scenario& scenario : scenarios()) {
        // One bad scenario ends the program before anything is measured.
        if (!checkInputs(scenario)) {
            std::fprintf(stderr, "merge_bench: the %s answers do not merge as expected\n",
                         scenario.name);
            return 1;
        }
        std::printf("%s: main answer %zu bytes, mirror answer %zu bytes, %d snipes\n",
                    scenario.name, scenario.main.size(), scenario.mirror.size(), kMaxSnipes);
        benchmark::RegisterBenchmark(nameOf("merge", scenario).c_str(), merge, &scenario)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(nameOf("merge_literal", scenario).c_str(), mergeLiteral,
                                     &scenario)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(nameOf("memchr", scenario).c_str(), memchrBoth, &scenario)
            ->Unit(benchmark::kMicrosecond);
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The goal holds for every mirror, so the figure is the worst of them.
    double smallestSpeedup = 0;
    double largestCost = 0;
    bool complete = true;
    for (const Scenario& scenario : scenarios()) {
        const double merged = reporter.seconds(nameOf("merge", scenario));
        const double literal = reporter.seconds(nameOf("merge_literal", scenario));
        const double memchrTime = reporter.seconds(nameOf("memchr", scenario));
        // A time that is not positive counts as not measured. The remaining scenarios are still
        // printed, but the figures are withheld.
        if (merged <= 0 || literal <= 0 || memchrTime <= 0) {
            complete = false;
            continue;
        }
        std::printf("%s: %.0f us, %.1f times faster than the literal search, %.1f times the "
                    "memchr\n",
                    scenario.name, merged * 1e6, literal / merged, merged / memchrTime);
        const double speedup = literal / merged;
        // Zero stands for no value yet; a plain minimum would stay at zero. Speedups of 12, 8 and
        // 9 would leave 8.
        smallestSpeedup = smallestSpeedup == 0 ? speedup : std::min(smallestSpeedup, speedup);
        largestCost = std::max(largestCost, merged / memchrTime);
    }
    // A run filtered down to some of the benchmarks has no figures to give.
    if (complete) {
        printFigure("merge_speedup_vs_literal", smallestSpeedup);
        printFigure("merge_cost_vs_memchr", largestCost);
    }
    return 0;
}
