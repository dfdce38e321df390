// The rating and scaled-value formulas: golden values worked out in single precision in
// the written order, and the edge cases where a weapon class, a flag, the percent
// factor or the rounding decides.
#include "FormulaCases.h"

namespace {

using Stats::StatId;
using Stats::StatSet;
using StatPairs = std::vector<std::pair<StatId, int32_t>>;

StatPairs With(StatPairs stats, StatPairs more)
{
    stats.insert(stats.end(), more.begin(), more.end());
    return stats;
}

// Evasion-like parts shared by the three defence ratings: level 10, 300 per-level
// hundredths, a monster-only 7 and increases summing to 46 with a fifth of 52.
const StatPairs Evasion = {{582, 300}, {1, 10},   {120, 50}, {593, 1},  {771, 7},  {594, 1},  {1172, 3}, {123, 2},
                       {6, 3},     {1103, 10}, {121, 20}, {590, 52}, {502, 40}, {24, 15}, {501, 5}};
const StatPairs Armour = With(Evasion, {{117, 100}, {118, 20}, {503, 30}, {500, 10}, {1158, 25}, {1098, 7}});

}  // namespace

TEST(RatingCalculators, GoldenValues)
{
    const std::vector<FormulaCases::Case> cases = {
        // Defence ratings; 709 drops 287 and adds the evasion-like part to 244 and 1095,
        // 707 drops those two.
        {287, Evasion, 193},
        {287, With(Evasion, {{709, 1}}), 0},
        {244, Armour, 221},
        {244, With(Armour, {{709, 1}}), 493},
        {244, With(Armour, {{709, 1}, {707, 1}}), 0},
        {1095, Armour, 173},
        {1095, With(Armour, {{709, 1}}), 387},
        {1095, {{707, 1}, {503, 30}}, 0},

        // Accuracy: 0 sword (one-handed melee), 8 two-hand axe, 13 shield (no class terms).
        {295, {{1, 5}, {581, 3}, {509, 7}, {833, 2}, {84, 4}, {590, 5}, {85, 20}, {349, 10}, {345, 1000},
               {93, 15}, {247, 1}, {86, 5}, {834, 10}}, 58},
        {296, {{1, 5}, {581, 3}, {4, 8}, {512, 7}, {855, 2}, {84, 4}, {590, 5}, {85, 20}, {349, 1000}, {345, 10},
               {87, 15}, {856, 10}}, 56},
        {295, {{1, 1}, {581, 10}, {84, 3}, {590, 5}, {3, 13}}, 13},  // level 1: no per-level term
        {295, {{84, 3}, {590, 5}, {85, 50}, {3, 13}}, 20},           // 19.5 rounds away from zero

        // Attack speed: the sword adds 73 and 348, the bow none of 73, 348 and 344.
        {297, {{6, 2}, {372, 3}, {348, 10}, {344, 1000}, {594, 1}, {600, 4}, {593, 1}, {599, 5}, {81, 6},
               {247, 1}, {74, 7}, {73, 8}, {71, 9}, {826, 20}, {887, 10}, {1007, 5}}, 115},
        {297, {{3, 9}, {73, 10}, {348, 10}, {344, 10}, {80, 5}}, 5},
        {298, {{4, 9}, {348, 10}, {344, 10}, {73, 10}, {80, 5}, {71, 1}, {848, 50}}, 59},
        {297, {{71, -250}}, -250},

        // Critical multiplier increases: 2 two-hand sword, 7 one-hand axe, 11 staff.
        {290, {{3, 2}, {96, 10}, {628, 30}, {637, 15}, {635, 1000}, {247, 1}, {674, 5}, {830, 50}}, 140},
        {291, {{4, 7}, {96, 10}, {627, 30}, {637, 1000}, {635, 15}, {852, 50}}, 133},  // 132.5 away from zero
        {290, {{3, 11}, {1177, 20}}, 20},
        {291, {{4, 11}, {1177, 20}}, 0},  // the off hand has no staff term

        // Critical multipliers, never below 100.
        {620, {{619, 150}, {290, -50}}, 100},
        {620, {{619, 150}, {290, 50}}, 225},
        {621, {{619, 130}, {291, 33}}, 173},
        {622, {{619, 150}, {338, 50}}, 225},
        {731, {{619, 150}, {1178, 50}}, 225},
        {731, {}, 100},

        // Base x (100 + increases) percent.
        {367, {{366, 10}, {219, -95}}, 0},  // 10 x P(5) = 0.49999997: dividing by 100 would give 1
        {367, {{366, 250}, {219, 30}}, 325},
        {367, {{366, 250}, {219, -300}}, 0},
        {368, {{5, 2}, {720, 4}, {366, 100}, {169, 10}, {369, 3}, {219, 20}}, 147},
        {1216, {{1215, 200}, {369, 3}, {5, 2}, {219, 20}, {169, 10}}, 272},
        {1164, {{366, 100}, {1165, 15}, {219, 20}}, 135},
        {891, {{890, 77}, {438, 13}, {219, 20}}, 102},
        {899, {{898, 33}, {318, 7}, {219, 20}}, 42},
        {906, {{905, 45}, {318, 7}, {219, 20}}, 57},
        {894, {{893, 91}, {168, 33}}, 121},
        {923, {{922, 50}, {219, 20}, {206, 15}}, 68},
        {993, {{922, 50}, {219, 20}, {203, 25}}, 73},
        {995, {{922, 50}, {219, 20}}, 60},
        {359, {{523, 7}, {521, 3}, {248, 333}, {460, 15}, {461, 2}}, 73},
        {804, {{3, 9}, {584, 12}}, 0},
        {804, {{3, 9}, {584, 12}, {805, 1}}, 2},
        {804, {{584, 12}}, 2},
        {804, {{584, 12}, {507, 1}}, 0},
        {804, {{584, -12}}, -2},
        {892, {{882, 1}, {584, 13}}, 3},
        {892, {{584, 13}}, 0},
    };
    FormulaCases::Check(::Stats::Calculators::RatingCalculators(), cases);
}

TEST(RatingCalculators, AnInputNamedTwiceRecomputesItsOutputOnce)
{
    // 627 has the dependents 290, 291, 291. With a one-hand axe in the off hand only 291
    // changes, and its second occurrence finds nothing to do; 621 stays at its floor.
    StatSet set(Data::TableHandle<Data::Stats_Row>{});
    set.AddContribution(4, ::Stats::BaseStatSource, 7);
    set.AddContribution(619, ::Stats::BaseStatSource, 50);
    ASSERT_EQ(set.GetStatValue(621), 100);

    struct Log : ::Stats::StatChangeListener {
        void StatChanged(const ::Stats::StatLookup&, StatId statId) override { heard.push_back(statId); }
        std::vector<StatId> heard;
    } log;
    set.AddChildStatListener(&log);
    set.AddContribution(627, ::Stats::BaseStatSource, 30);
    EXPECT_EQ(log.heard, (std::vector<StatId>{291, 627}));
    EXPECT_EQ(set.GetStatValue(291), 30);
    EXPECT_EQ(set.FindOwnEntry(290), nullptr);
    set.RemoveChildStatListener(&log);
}
