// A change of stat 593 on a player-like set (every input of the calculator table given a
// value) against calling every registered calculator once over the same set; the goal is
// the change within 3x of the sweep.
#include "Resource/ResourceManager.h"
#include "data/MonsterRules.h"
#include "data/TableWriter.h"
#include "stats/StatSet.h"
#include "stats/calculators/Registrations.h"

#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

constexpr Stats::StatSource Buff{2, 1};

// The default monster stats of levels 1 to 100, loaded once as they are while the game
// plays: the chances against a monster of the player's level read them. The manager is
// made first, so the handle goes before it at exit.
void LoadMonsterLevels()
{
    static const Data::TableHandle<Data::DefaultMonsterStats_Row> table = [] {
        Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
        Data::TableWriter w(32);
        for (int32_t level = 1; level <= 100; ++level) {
            const uint32_t row = w.AddRow();
            w.String(row, 0, std::to_wstring(level));
            w.I32(row, 4, 10 + level);
            w.I32(row, 8, 50 + level * 10);
            w.I32(row, 12, 20 + level * 5);
            w.I32(row, 16, level);
        }
        return Data::GetTableFromBytes<Data::DefaultMonsterStats_Row>(manager, w.Bytes());
    }();
}

struct PlayerLikeSet {
    PlayerLikeSet() : set({}, Stats::StatCalculatorTable::Global())
    {
        LoadMonsterLevels();
        std::array<bool, Stats::StatTableSize> given{}, derived{};
        for (const auto& r : Stats::Calculators::Registrations()) derived[static_cast<size_t>(r.output)] = true;
        for (const auto& r : Stats::Calculators::Registrations())
            for (const Stats::StatId input : r.inputs) {
                const auto at = static_cast<size_t>(input);
                if (given[at] || derived[at]) continue;
                given[at] = true;
                set.AddContribution(input, Stats::BaseStatSource, ValueOf(input));
            }
    }

    // Weapon classes of a sword and a shield, small counters and a level, a player rather
    // than a monster or a raised minion, then modest amounts and percentages.
    static int32_t ValueOf(Stats::StatId id)
    {
        switch (id) {
        case 1: return 40;
        case 3: return 0;
        case 4: return 13;
        case 5: case 6: case 7: return 2;
        case 465: case 466: case 593: return 0;
        default: return 5 + id % 47;
        }
    }

    Stats::StatSet set;
};

void BM_ChangeOf593(benchmark::State& state)
{
    PlayerLikeSet player;
    bool on = false;
    for (auto _ : state) {
        // Each step is one change of 593 between 0 and 1, which recomputes its 60
        // dependents and whatever they reach.
        if (on)
            player.set.RemoveContributions(Buff, 593);
        else
            player.set.AddContribution(593, Buff, 1);
        on = !on;
    }
}
BENCHMARK(BM_ChangeOf593);

void BM_EveryCalculatorOnce(benchmark::State& state)
{
    PlayerLikeSet player;
    const Stats::StatCalculatorTable& table = Stats::StatCalculatorTable::Global();
    for (auto _ : state) {
        int32_t sum = 0;
        for (const auto& r : Stats::Calculators::Registrations())
            if (const Stats::StatCalculator calculate = table.CalculatorOf(r.output)) sum ^= calculate(player.set);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EveryCalculatorOnce);

}  // namespace

int main(int argc, char** argv)
{
    return Bench::RunComparing(argc, argv,
                               {
                                   {"BM_ChangeOf593", "BM_EveryCalculatorOnce", "a change of stat 593", 3.0}
                               });
}
