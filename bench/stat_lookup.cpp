// GetStatValue over the 300 stats of a set that has a parent, against a plain binary
// search over a sorted vector of the same pairs in the same run; the goal is within 2x.
#include "stats/StatSet.h"

#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int StatCount = 300;

// Ids spread over the table as real sets have them.
Stats::StatId IdAt(int i)
{
    return static_cast<Stats::StatId>(1 + i * 4);
}

struct Fixture {
    Fixture() : parent({}, calculators), child({}, calculators)
    {
        child.SetParent(&parent);
        for (int i = 0; i < StatCount; ++i) {
            parent.AddContribution(IdAt(i) + 1, Stats::BaseStatSource, i);  // ids the child does not hold
            child.AddContribution(IdAt(i), Stats::BaseStatSource, i * 3);
            pairs.emplace_back(IdAt(i), i * 3);
        }
        for (int i = 0; i < StatCount; ++i) queries.push_back(IdAt((i * 7919) % StatCount));
    }
    Stats::StatCalculatorTable calculators;
    Stats::StatSet parent;
    Stats::StatSet child;
    std::vector<std::pair<Stats::StatId, int32_t>> pairs;
    std::vector<Stats::StatId> queries;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_GetStatValue(benchmark::State& state)
{
    const Fixture& f = Shared();
    for (auto _ : state) {
        int32_t sum = 0;
        for (Stats::StatId id : f.queries) sum += f.child.GetStatValue(id);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * StatCount);
}
BENCHMARK(BM_GetStatValue);

void BM_LowerBoundSameStats(benchmark::State& state)
{
    const Fixture& f = Shared();
    for (auto _ : state) {
        int32_t sum = 0;
        for (Stats::StatId id : f.queries) {
            const auto it = std::lower_bound(f.pairs.begin(), f.pairs.end(), id,
                                             [](const auto& p, Stats::StatId key) { return p.first < key; });
            sum += it != f.pairs.end() && it->first == id ? it->second : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * StatCount);
}
BENCHMARK(BM_LowerBoundSameStats);

}  // namespace

int main(int argc, char** argv)
{
    return Bench::RunComparing(argc, argv,
                               {
                                   {"BM_GetStatValue", "BM_LowerBoundSameStats", "GetStatValue over 300 stats", 2.0}
                               });
}
