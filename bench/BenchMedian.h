// Runs timed by hand whose goal compares medians: each iteration's time is recorded, the
// median kept as the "p50_us" counter, and a reporter that compares those medians.
#pragma once

#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace Bench {

// The median of the iterations' times, as the run's time.
template <class Work> void Median(benchmark::State& state, Work work)
{
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        seconds.push_back(took.count());
        state.SetIterationTime(took.count());
    }
    std::nth_element(seconds.begin(), seconds.begin() + std::ptrdiff_t(seconds.size() / 2), seconds.end());
    state.counters["p50_us"] = seconds[seconds.size() / 2] * 1e6;
}

// The p50 counters of the runs, by name.
class MedianReporter : public TimeReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        TimeReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (const auto found = run.counters.find("p50_us"); found != run.counters.end())
                nanoseconds[run.benchmark_name()] = found->second.value * 1000.0;
    }
};

}  // namespace Bench
