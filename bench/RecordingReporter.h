#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

// The console reporter of every benchmark program: it shows the runs as usual and keeps each
// benchmark's times per iteration, from which the program works out its figures at the end.
// Run with repetitions (--benchmark_repetitions), a benchmark's time is the median of its
// repetitions, so a moment of load on a shared machine moves a figure less.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Colour codes only on a terminal: piped into a log, a stray reset would stick to the
    // start of the next line and hide a "figure" line from anyone reading the log by its start.
    RecordingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations <= 0 || run.error_occurred)
                continue;
            const auto iterations = static_cast<double>(run.iterations);
            Times& times = m_times[run.run_name.function_name];
            times.processor.push_back(run.cpu_accumulated_time / iterations);
            times.wall.push_back(run.real_accumulated_time / iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Processor seconds per iteration of the calling thread; 0 when the benchmark did not run
    // or failed. For work done on the calling thread: the machine is shared with builds, and
    // wall-clock time would measure them as well.
    double seconds(const std::string& name) const {
        const auto found = m_times.find(name);
        return found == m_times.end() ? 0.0 : median(found->second.processor);
    }

    // Wall-clock seconds per iteration, 0 as above: for work spread over several threads, a
    // server and the network, which the calling thread's processor time does not see.
    double wallSeconds(const std::string& name) const {
        const auto found = m_times.find(name);
        return found == m_times.end() ? 0.0 : median(found->second.wall);
    }

private:
    // One entry per repetition.
    struct Times {
        std::vector<double> processor;
        std::vector<double> wall;
    };

    static double median(std::vector<double> values) {
        if (values.empty())
            return 0.0;
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

    std::map<std::string, Times> m_times;
};

// The line a goal is read from: "figure NAME VALUE".
inline void printFigure(const char* name, double value, int decimals = 1) {
    std::printf("figure %s %.*f\n", name, decimals, value);
}
