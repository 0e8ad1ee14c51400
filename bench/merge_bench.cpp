// The list merge on a full table: 4,095 ungrouped snipes listed by both servers. Measured
// beside the same merge with one plain substring search of the mirror answer per snipe, and
// beside a single memchr over both answers (the least any reading of them can cost).

#include "lists/ListMerge.h"

#include "RandomTitle.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kNow = 1'717'000'000;
constexpr char kAbsentByte = '\x01';

struct Answers {
    std::string main;
    std::string mirror;
};

Answers makeAnswers() {
    std::mt19937 random(4095);
    const std::string sep(kSeparator);
    Answers answers;
    answers.main = "OK MAIN LISTED\n";
    answers.mirror = "OK MIRROR LISTED\n";
    for (int i = 0; i < kMaxSnipes; ++i) {
        std::string id = std::to_string(1 + random() % 9);
        while (id.size() < 12)
            id += static_cast<char>('0' + random() % 10);
        const std::string end = std::to_string(kNow + 60 + static_cast<int>(random() % 864000));
        const std::string title = randomTitle(random, kTitleWords, 60, 80, true);
        const std::string maxBid = std::to_string(10 + random() % 990) + ".00";
        const std::string highBid =
            std::to_string(1 + random() % 500) + "." + std::to_string(10 + random() % 90);
        answers.main += sep + id + sep + end + sep + highBid + sep + maxBid + sep + "N" + sep +
                        (i % 7 == 0 ? "Bid placed" : "") + sep + title + sep + "0" + sep +
                        "2024-05-29 18:04:11" + sep + "6" + sep + "\n";
        answers.mirror += sep + id + sep + end + sep + maxBid + sep + (i % 5 == 0 ? "Y" : "N") +
                          sep + (i % 5 == 0 ? "Outbid" : "") + sep + title + sep + "0" + sep +
                          "2024-05-29 18:04:11" + sep + "8" + sep + "\n";
    }
    return answers;
}

const Answers& answers() {
    static const Answers built = makeAnswers();
    return built;
}

void merge(benchmark::State& state) {
    const SharedAnswer main = shareAnswer(answers().main);
    const SharedAnswer mirror = shareAnswer(answers().mirror);
    for (auto _ : state) {
        Result<MergedList> list = mergeSnipeLists(main, mirror, false, kNow);
        benchmark::DoNotOptimize(list);
    }
}

void mergeLiteral(benchmark::State& state) {
    const SharedAnswer main = shareAnswer(answers().main);
    const SharedAnswer mirror = shareAnswer(answers().mirror);
    for (auto _ : state) {
        Result<MergedList> list =
            mergeSnipeListsWith(main, mirror, false, kNow, literalFirstOccurrences);
        benchmark::DoNotOptimize(list);
    }
}

void memchrBoth(benchmark::State& state) {
    const std::string& main = answers().main;
    const std::string& mirror = answers().mirror;
    for (auto _ : state) {
        const void* a = std::memchr(main.data(), kAbsentByte, main.size());
        const void* b = std::memchr(mirror.data(), kAbsentByte, mirror.size());
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::ClobberMemory();
    }
}

// Not a goal: copying the finished rows (their cells view the list's texts, so this is the rows
// alone). It shows how much of the merge's time is the rows themselves.
void copyMergedList(benchmark::State& state) {
    const Result<MergedList> merged =
        mergeSnipeLists(shareAnswer(answers().main), shareAnswer(answers().mirror), false, kNow);
    for (auto _ : state) {
        std::vector<MergedRow> copy = merged->rows;
        benchmark::DoNotOptimize(copy);
    }
}

BENCHMARK(merge)->Name("merge_single_pass")->Unit(benchmark::kMicrosecond);
BENCHMARK(mergeLiteral)->Name("merge_literal_search")->Unit(benchmark::kMicrosecond);
BENCHMARK(memchrBoth)->Name("memchr_main_and_mirror")->Unit(benchmark::kMicrosecond);
BENCHMARK(copyMergedList)->Name("copy_of_merged_rows")->Unit(benchmark::kMicrosecond);

bool checkInputs() {
    const Answers& a = answers();
    if (a.main.find(kAbsentByte) != std::string::npos ||
        a.mirror.find(kAbsentByte) != std::string::npos)
        return false;
    // Both merges must agree before their speeds are compared.
    const SharedAnswer main = shareAnswer(a.main);
    const SharedAnswer mirror = shareAnswer(a.mirror);
    const Result<MergedList> fast = mergeSnipeLists(main, mirror, false, kNow);
    const Result<MergedList> slow =
        mergeSnipeListsWith(main, mirror, false, kNow, literalFirstOccurrences);
    if (!fast.ok() || !slow.ok() || fast->rows.size() != static_cast<std::size_t>(kMaxSnipes) ||
        slow->rows.size() != fast->rows.size())
        return false;
    for (std::size_t i = 0; i < fast->rows.size(); ++i) {
        if (fast->rows[i].cells != slow->rows[i].cells || fast->rows[i].cells[ColOffset] != "6/8")
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!checkInputs()) {
        std::fprintf(stderr, "merge_bench: the generated answers do not merge as expected\n");
        return 1;
    }
    std::printf("main answer %zu bytes, mirror answer %zu bytes, %d snipes\n",
                answers().main.size(), answers().mirror.size(), kMaxSnipes);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double single = reporter.seconds("merge_single_pass");
    const double literal = reporter.seconds("merge_literal_search");
    const double memchrTime = reporter.seconds("memchr_main_and_mirror");
    if (single > 0 && literal > 0)
        std::printf("figure merge_speedup_vs_literal %.1f\n", literal / single);
    if (single > 0 && memchrTime > 0)
        std::printf("figure merge_cost_vs_memchr %.1f\n", single / memchrTime);
    const double rows = reporter.seconds("copy_of_merged_rows");
    if (rows > 0 && memchrTime > 0)
        std::printf("(copying the merged rows alone costs %.1f times the memchr)\n",
                    rows / memchrTime);
    return 0;
}
