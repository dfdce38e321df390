// Small monster tables in the default resource manager for the formulas that read them:
// levels 1 to 3 of the default monster stats and the two raised-minion varieties.
#pragma once

#include "data/MonsterVarieties.h"
#include "data/TableFixtures.h"

#include <vector>

namespace CalculatorTesting {

struct LevelRow {
    int32_t damage, evasion, accuracy, minionBase;
};

struct VarietyRow {
    const wchar_t* id;
    int32_t percent;
};

class MonsterTables {
public:
    MonsterTables(std::vector<LevelRow> levels, std::vector<VarietyRow> varieties)
    {
        // Varieties first: loading them loads the tables they refer to.
        Data::TableWriter v(228);
        for (const VarietyRow& variety : varieties) {
            const uint32_t r = v.AddRow();
            v.String(r, 0, variety.id);
            for (uint32_t at : {4u, 172u, 196u, 204u, 212u}) v.Ref(r, at, Data::NoRowIndex);
            for (uint32_t at : {40u, 92u, 100u, 148u, 160u}) v.RefList(r, at, {});
            v.I32(r, 188, variety.percent);
        }
        tables_.Put<Data::MonsterVarieties_Row>(v);
        Data::TableWriter l(32);
        for (const LevelRow& level : levels) {
            const uint32_t r = l.AddRow();
            l.String(r, 0, std::to_wstring(r + 1));
            l.I32(r, 4, level.damage);
            l.I32(r, 8, level.evasion);
            l.I32(r, 12, level.accuracy);
            l.I32(r, 16, level.minionBase);
        }
        tables_.Put<Data::DefaultMonsterStats_Row>(l);
    }

private:
    Data::Testing::Tables tables_;
};

}  // namespace CalculatorTesting
