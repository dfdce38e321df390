// Shares of damage converted from one kind to others, which together never exceed 100
// percent, and the values a raised minion takes from its monster variety and level.
#include "data/MonsterVarieties.h"
#include "stats/calculators/CalculatorFamilies.h"
#include "stats/calculators/Formula.h"
#include "stats/calculators/GameDataReads.h"

#include <array>

namespace Stats::Calculators {

namespace {

// A share of physical damage converted to kind 1 to 4: the shares S1129 to S1132 are
// taken whole, and S490 to S493 are scaled down so that all of them make at most 100.
// (With the scaled shares at 0 in sum and the whole ones above 100 the factor divides
// by zero; the rounding then gives a defined value.)
template <StatId Scaled, StatId Whole> int32_t PhysicalConversionShare(const StatSet& set)
{
    const StatReader S(set);
    const int32_t whole = Sum(S(1129), S(1130), S(1131), S(1132));
    const int32_t scaled = Sum(S(490), S(491), S(492), S(493));
    const float factor = Sum(whole, scaled) <= 100 ? 1.0f : f(Sub(100, whole)) / f(scaled);
    return RoundHalfAway(f(S(Scaled)) * factor + f(S(Whole)));
}

// The share of kind-2 damage converted to kind 1, on the same rule.
int32_t Kind2ConversionShare(const StatSet& set)
{
    const StatReader S(set);
    const float factor = Sum(S(623), S(1133)) <= 100 ? 1.0f : f(Sub(100, S(1133))) / f(S(623));
    return RoundHalfAway(f(S(623)) * factor + f(S(1133)));
}

constexpr int32_t Skeletons = 2;

// The minion's value from its variety's percentage of the level's default; 0 without a
// variety, a level, or either row.
int32_t RaisedMinionValue(const StatSet& set)
{
    const StatReader S(set);
    const int32_t kind = S(466);
    const int32_t level = S(465);
    if (kind == 0 || level == 0) return 0;
    const wchar_t* variety = kind == Skeletons ? L"Metadata/Monsters/RaisedSkeletons/RaisedSkeletonStandard"
                                               : L"Metadata/Monsters/RaisedZombies/RaisedZombieStandard";
    const int32_t percent = ReadTable<Data::MonsterVarieties_Row>([&](const auto& table) {
        const auto row = table.FindById(variety);
        return row ? row->Stat124Percent : 0;
    });
    const int32_t levelValue = ReadTable<Data::DefaultMonsterStats_Row>([&](const auto& table) {
        const Data::DefaultMonsterStats_Row* row = table.RowPointer(static_cast<uint32_t>(level) - 1u);
        return row ? row->Stat124Base : 0;
    });
    float value = f(Mul(levelValue, percent)) * 0.01f;
    if (!(value > 0.0f)) value = 0.0f;
    return RoundHalfAway(value);
}

int32_t RaisedMinionValueIncreased(const StatSet& set)
{
    const StatReader S(set);
    if (!S.On(466)) return 0;
    const int32_t increase = S(466) == Skeletons ? S(579) : S(301);
    return RoundHalfAway(f(S(1127)) * P(Sum(increase, 100)) * P(Sum(S(666), 100)));
}

constexpr std::array ConversionRows{
    CalculatorRow{1134, PhysicalConversionShare<490, 1129>},
    CalculatorRow{1135, PhysicalConversionShare<491, 1130>},
    CalculatorRow{1136, PhysicalConversionShare<492, 1131>},
    CalculatorRow{1137, PhysicalConversionShare<493, 1132>},
    CalculatorRow{1138, Kind2ConversionShare},
    CalculatorRow{1127, RaisedMinionValue},
    CalculatorRow{1128, RaisedMinionValueIncreased},
};

}  // namespace

std::span<const CalculatorRow> ConversionCalculators() { return ConversionRows; }

}  // namespace Stats::Calculators
