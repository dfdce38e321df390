// The time of every benchmark run kept by name, for goals that compare one run with
// another: "<text>: R times <baseline> (goal G)".
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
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
        // Repetitions' statistics are kept too, by their names ("<name>_median").
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration ||
                (run.run_type == Run::RT_Aggregate && run.aggregate_unit == benchmark::kTime))
                nanoseconds[run.benchmark_name()] = realTime_ ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    }
    std::map<std::string, double> nanoseconds;

    // The time of the run named `name`, also when the library named it with suffixes of its
    // own ("/iterations:1", "/real_time", "/manual_time", "/repeats:5"...), which a goal's
    // name leaves out; null when no such run ran (left out by a filter).
    const double* Find(const std::string& name) const
    {
        if (const auto exact = nanoseconds.find(name); exact != nanoseconds.end()) return &exact->second;
        const double* found = nullptr;
        for (auto it = nanoseconds.lower_bound(name + "/"); it != nanoseconds.end(); ++it) {
            const std::string& key = it->first;
            if (key.compare(0, name.size() + 1, name + "/") != 0) break;
            if (!OnlyLibrarySuffixes(key.substr(name.size()))) continue;
            if (found != nullptr) return nullptr;  // two runs answer the name: neither is meant
            found = &it->second;
        }
        return found;
    }

private:
    static bool OnlyLibrarySuffixes(const std::string& rest)
    {
        static const char* const kSuffixes[] = {"iterations:", "repeats:", "min_time:", "min_warmup_time:",
                                                "real_time", "manual_time", "process_time", "threads:"};
        size_t at = 0;
        while (at < rest.size()) {
            if (rest[at] != '/') return false;
            const size_t end = std::min(rest.find('/', at + 1), rest.size());
            const std::string part = rest.substr(at + 1, end - at - 1);
            bool known = false;
            for (const char* suffix : kSuffixes) {
                const std::string s = suffix;
                if (s.back() == ':' ? part.compare(0, s.size(), s) == 0 : part == s) known = true;
            }
            if (!known) return false;
            at = end;
        }
        return true;
    }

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

// Prints one goal in the one format every benchmark uses, "<text>: R times <baseline>
// (goal G)" or, as a speed-up, "<text>: R times faster than <baseline> (goal G)", and
// answers whether R meets G (at most G, or at least G for a speed-up). The ratio is
// judged as printed, so a table read from the output agrees with the exit code.
inline bool PrintGoal(const char* text, double ratio, const char* baseline, double goal, bool speedup = false)
{
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.2f", ratio);
    std::printf("%s: %s times %s%s (goal %g)\n", text, printed, speedup ? "faster than " : "", baseline, goal);
    const double shown = std::strtod(printed, nullptr);
    return speedup ? shown >= goal : shown <= goal;
}

// The same for a ratio with no goal of its own (an older baseline kept for comparison).
inline void PrintRatio(const char* text, double ratio, const char* baseline, bool speedup = false)
{
    std::printf("%s: %.2f times %s%s\n", text, ratio, speedup ? "faster than " : "", baseline);
}

// Prints, when both ran, the run's time as a multiple of the baseline's ("R times
// <baseline>", at most the goal) or, as a speed-up, the baseline's as a multiple of the
// run's ("R times faster than <baseline>", at least the goal); false when the goal is missed.
inline bool CompareTimes(const TimeReporter& reporter, const char* name, const char* baseline, const char* text,
                         double goal, bool speedup)
{
    const double* a = reporter.Find(name);
    const double* b = reporter.Find(baseline);
    if (a == nullptr || b == nullptr) {
        // Left out by a filter, or a name that matches no run: either way nothing was judged.
        std::printf("%s: not measured (no run named %s)\n", text, a == nullptr ? name : baseline);
        return true;
    }
    const double ratio = speedup ? *b / *a : *a / *b;
    return PrintGoal(text, ratio, baseline, goal, speedup);
}

// The ratio of two runs with no goal, printed when both ran.
inline void CompareWithoutGoal(const TimeReporter& reporter, const char* name, const char* baseline, const char* text,
                               bool speedup = false)
{
    const double* a = reporter.Find(name);
    const double* b = reporter.Find(baseline);
    if (a == nullptr || b == nullptr) return;
    PrintRatio(text, speedup ? *b / *a : *a / *b, baseline, speedup);
}

// Goals measured inside a benchmark's own runs (percentiles, counts), kept until the runs
// end and printed then, each once: a later run of the same text against the same
// baseline takes its place (one text may be measured against two baselines).
struct LaterGoal {
    std::string text;
    double ratio;
    std::string baseline;
    double goal;  // negative: a ratio without a goal
    bool speedup;
};
inline std::vector<LaterGoal>& LaterGoals()
{
    static std::vector<LaterGoal> goals;
    return goals;
}
inline void RecordGoal(const std::string& text, double ratio, const std::string& baseline, double goal,
                       bool speedup = false)
{
    for (LaterGoal& kept : LaterGoals())
        if (kept.text == text && kept.baseline == baseline) {
            kept = {text, ratio, baseline, goal, speedup};
            return;
        }
    LaterGoals().push_back({text, ratio, baseline, goal, speedup});
}
inline void RecordRatio(const std::string& text, double ratio, const std::string& baseline)
{
    RecordGoal(text, ratio, baseline, -1.0);
}
// Prints every recorded goal; false when one is missed.
inline bool PrintRecordedGoals()
{
    bool met = true;
    for (const LaterGoal& g : LaterGoals()) {
        if (g.goal < 0)
            PrintRatio(g.text.c_str(), g.ratio, g.baseline.c_str(), g.speedup);
        else
            met = PrintGoal(g.text.c_str(), g.ratio, g.baseline.c_str(), g.goal, g.speedup) && met;
    }
    return met;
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

// One goal of a benchmark's runs: the run's name, its baseline's, the text printed, the
// goal and whether it is a speed-up.
struct Goal {
    const char* name;
    const char* baseline;
    const char* text;
    double goal;
    bool speedup = false;
};

// The whole main of a benchmark whose goals all compare two of its runs: runs them,
// prints each goal and exits 1 when one is missed.
inline int RunComparing(int argc, char** argv, std::initializer_list<Goal> goals)
{
    TimeReporter reporter;
    if (!RunKeepingTimes(argc, argv, reporter)) return 1;
    bool met = true;
    for (const Goal& g : goals) met = CompareTimes(reporter, g.name, g.baseline, g.text, g.goal, g.speedup) && met;
    return met ? 0 : 1;
}

}  // namespace Bench
