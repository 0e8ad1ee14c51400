#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

// The console reporter of every benchmark program: it shows the runs as usual and keeps each
// benchmark's times per iteration, from which the program works out its figures at the end.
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
            m_times[run.run_name.function_name] = {run.cpu_accumulated_time / iterations,
                                                   run.real_accumulated_time / iterations};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Processor seconds per iteration of the calling thread; 0 when the benchmark did not run
    // or failed. For work done on the calling thread: the machine is shared with builds, and
    // wall-clock time would measure them as well.
    double seconds(const std::string& name) const {
        const auto found = m_times.find(name);
        return found == m_times.end() ? 0.0 : found->second.processor;
    }

    // Wall-clock seconds per iteration, 0 as above: for work spread over several threads, a
    // server and the network, which the calling thread's processor time does not see.
    double wallSeconds(const std::string& name) const {
        const auto found = m_times.find(name);
        return found == m_times.end() ? 0.0 : found->second.wall;
    }

private:
    struct Times {
        double processor = 0;
        double wall = 0;
    };
    std::map<std::string, Times> m_times;
};

// The line a goal is read from: "figure NAME VALUE".
inline void printFigure(const char* name, double value, int decimals = 1) {
    std::printf("figure %s %.*f\n", name, decimals, value);
}
