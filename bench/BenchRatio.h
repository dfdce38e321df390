// The time of every benchmark run kept by name, for goals that compare one run with
// another: "<text>: R times <baseline> (goal G)".
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace Bench {

class TimeReporter : public benchmark::ConsoleReporter {
public:
    // Wall-clock time in place of the CPU time, for work that waits on other threads.
    explicit TimeReporter(bool realTime = false) : realTime_(realTime) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                nanoseconds[run.benchmark_name()] = realTime_ ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    }
    std::map<std::string, double> nanoseconds;

private:
    bool realTime_;
};

// Runs the benchmarks the command line selects, keeping their times in `reporter`; false
// when the command line holds an argument the library does not know.
inline bool RunKeepingTimes(int& argc, char** argv, TimeReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

// Prints, when both ran, the run's time as a multiple of the baseline's ("R times
// <baseline>", at most the goal) or, as a speed-up, the baseline's as a multiple of the
// run's ("R times faster than <baseline>", at least the goal); false when the goal is missed.
inline bool CompareTimes(const TimeReporter& reporter, const char* name, const char* baseline, const char* text,
                         double goal, bool speedup)
{
    const auto a = reporter.nanoseconds.find(name);
    const auto b = reporter.nanoseconds.find(baseline);
    if (a == reporter.nanoseconds.end() || b == reporter.nanoseconds.end()) return true;
    const double ratio = speedup ? b->second / a->second : a->second / b->second;
    std::printf("%s: %.1f times %s%s (goal %g)\n", text, ratio, speedup ? "faster than " : "", baseline, goal);
    return speedup ? ratio >= goal : ratio <= goal;
}

inline bool CompareRuns(const TimeReporter& reporter, const char* name, const char* baseline, const char* text,
                        double goal)
{
    return CompareTimes(reporter, name, baseline, text, goal, false);
}

inline bool CompareSpeedup(const TimeReporter& reporter, const char* name, const char* baseline, const char* text,
                           double goal)
{
    return CompareTimes(reporter, name, baseline, text, goal, true);
}

}  // namespace Bench
