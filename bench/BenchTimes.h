// Timings of whole runs, reported as counters: the median and the extremes.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace BenchSupport {

inline void ReportMedian(benchmark::State& state, std::vector<double> times)
{
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["min_ms"] = times.front();
    state.counters["max_ms"] = times.back();
}

}  // namespace BenchSupport
