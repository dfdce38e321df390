// Critical chances, attack and cast times and rates, chances against a monster of the
// character's level, and the damage summary.
#include "CalculatorFixture.h"
#include "MonsterTablesFixture.h"

using namespace CalculatorTesting;

const Family CriticalCalc{Stats::Calculators::CriticalCalculators()};

TEST(CriticalCalculators, WeaponCriticalChance)
{
    const struct {
        Values inputs;
        int32_t main;
    } cases[] = {
        {{{580, 500}, {566, 100}}, 1000},
        {{{580, 500}, {566, 100}, {357, 1}}, 10000},  // certain
        {{{357, 1}}, 0},                              // certain, but no base
        {{{580, 500}, {831, -500}, {357, 1}}, 0},
        {{{580, 500}, {357, 1}, {710, 1}}, 0},
        {{{580, 100}}, 500},                        // never below 5 percent
        {{{580, 20000}}, 9500},                     // nor above 95
        {{{580, 1000}, {7, 2}, {567, 50}}, 2000},   // S567 per point of S7
        {{{580, 1000}, {626, 100}}, 2000},          // an empty set holds a one-handed melee sword
        {{{580, 1000}, {3, 10}, {570, 100}}, 2000},  // Dagger
        {{{580, 1000}, {3, 9}, {571, 100}, {636, 100}}, 2000},  // Bow: two-handed, not melee
        {{{580, 1000}, {3, 12}, {572, 100}}, 2000},             // Claw
        {{{580, 1000}, {3, 11}, {1176, 100}}, 2000},            // Staff
        {{{580, 1000}, {3, 11}, {636, 100}}, 2000},             // Staff: two-handed melee
        {{{580, 1000}, {673, 100}}, 1000},                      // S673 only when dual wielding
        {{{580, 1000}, {673, 100}, {247, 1}}, 2000},
        {{{580, 1000}, {832, 100}}, 2000},
        {{{580, 1000}, {750, 100}}, 1000},           // S750 only for a ranged hand
        {{{580, 1000}, {750, 100}, {507, 1}}, 2000},
        {{{580, 1000}, {750, 100}, {3, 6}}, 2000},   // a Wand is ranged
    };
    for (const auto& c : cases) EXPECT_EQ(CriticalCalc(561, Inputs(c.inputs)), c.main) << c.main;
    // The off hand reads S4, S853 and S854, and a Staff adds no S1176.
    EXPECT_EQ(CriticalCalc(562, Inputs{{580, 1000}, {4, 11}, {1176, 100}}), 1000);
    EXPECT_EQ(CriticalCalc(562, Inputs{{580, 500}, {853, 500}, {854, 100}, {4, 10}, {570, 100}, {3, 6}, {750, 100}}), 4000);
}

TEST(CriticalCalculators, SpellCriticalChance)
{
    const Values spell{{580, 500}, {565, 500}, {568, 100}, {3, 11}, {1176, 100}};
    EXPECT_EQ(CriticalCalc(563, Inputs(spell)), 3000);
    EXPECT_EQ(CriticalCalc(732, Inputs(spell)), 2000);
    Inputs ranged(spell);
    ranged.Set({{507, 1}, {750, 100}});
    EXPECT_EQ(CriticalCalc(563, ranged), 6000);
    EXPECT_EQ(CriticalCalc(732, Inputs{{580, 100}, {565, -100}, {357, 1}}), 0);
    EXPECT_EQ(CriticalCalc(732, Inputs{{580, 100}, {357, 1}}), 10000);
    EXPECT_EQ(CriticalCalc(563, Inputs{{580, 100}, {710, 1}}), 0);
    EXPECT_EQ(CriticalCalc(563, Inputs{{580, 100000}}), 9500);
}

TEST(CriticalCalculators, TimesAndRates)
{
    EXPECT_EQ(CriticalCalc(1139, Inputs{{329, 1000}, {297, 25}}), 800);
    EXPECT_EQ(CriticalCalc(1140, Inputs{{330, 1000}, {298, 25}}), 800);
    EXPECT_EQ(CriticalCalc(1141, Inputs{{694, 1000}, {299, 100}}), 500);
    // S1142 takes the base from S694.
    EXPECT_EQ(CriticalCalc(1139, Inputs{{329, 1000}, {694, 600}, {1142, 1}}), 600);
    EXPECT_EQ(CriticalCalc(1140, Inputs{{330, 1000}, {694, 600}, {1142, 1}}), 600);
    EXPECT_EQ(CriticalCalc(691, Inputs{{1139, 800}}), 125);
    EXPECT_EQ(CriticalCalc(691, Inputs{{1139, 1000}, {1140, 500}, {247, 1}}), 150);
    EXPECT_EQ(CriticalCalc(691, Inputs{{1139, 800}, {443, 1}}), 0);
    EXPECT_EQ(CriticalCalc(695, Inputs{{1141, 500}, {443, 1}}), 200);
    EXPECT_EQ(CriticalCalc(695, Inputs{{1141, 500}}), 0);
}

// Speeds of -100 percent or less and times of 0 divide by zero: the results are
// defined, an infinity saturating and 0 / 0 giving 0.
TEST(CriticalCalculators, DivisorsAtZeroGiveDefinedValues)
{
    const struct {
        StatId output;
        Values inputs;
        int32_t value;
    } cases[] = {
        {1139, {{329, 1000}, {297, -100}}, INT32_MAX},
        {1139, {{329, 0}, {297, -100}}, 0},
        {1139, {{329, 1000}, {297, -200}}, -1000},
        {1140, {{330, 1000}, {298, -100}}, INT32_MAX},
        {1140, {{330, 0}, {298, -150}}, 0},
        {1141, {{694, 1000}, {299, -100}}, INT32_MAX},
        {1141, {{694, -1000}, {299, -100}}, INT32_MIN},
        {691, {{1139, 0}}, INT32_MAX},
        {691, {{1139, 0}, {1140, 0}, {247, 1}}, INT32_MAX},
        {695, {{1141, 0}, {443, 1}}, INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(CriticalCalc(c.output, Inputs(c.inputs)), c.value) << c.output;
}

TEST(CriticalCalculators, ChancesAgainstAMonsterOfTheSameLevel)
{
    const MonsterTables tables({{10, 0, 0, 0}, {20, 400, 100, 0}}, {});
    EXPECT_EQ(CriticalCalc(690, Inputs{{1, 1}, {701, 1}}), 100);
    EXPECT_EQ(CriticalCalc(690, Inputs{{1, 1}, {701, 1}, {443, 1}}), 0);
    EXPECT_EQ(CriticalCalc(690, Inputs{{1, 1}, {295, 100}}), 95);  // no evasion at level 1
    // Evasion 400 against accuracy 100: about 0.715; the off hand is certain.
    EXPECT_EQ(CriticalCalc(690, Inputs{{1, 2}, {295, 100}}), 72);
    EXPECT_EQ(CriticalCalc(690, Inputs{{1, 2}, {296, 100}, {701, 1}, {247, 1}}), 86);
    EXPECT_EQ(CriticalCalc(690, Inputs{{1, 2}, {295, 100}, {997, 1}}), 18);  // quartered
    EXPECT_EQ(CriticalCalc(693, Inputs{{1, 2}, {287, 400}}), 28);
    EXPECT_EQ(CriticalCalc(693, Inputs{{1, 2}, {287, 400}, {712, 1}}), 0);
    EXPECT_EQ(CriticalCalc(693, Inputs{{1, 7}}), 5);  // no row: accuracy 0 against no evasion

    // Level 1 damage 10 x 3 / 2 = 15: 45 / (15 x 12 + 45) = 0.2.
    EXPECT_EQ(CriticalCalc(735, Inputs{{1, 1}, {244, 45}, {116, 75}}), 20);
    EXPECT_EQ(CriticalCalc(735, Inputs{{1, 1}, {244, 45}, {453, 10}, {116, 75}}), 30);
    EXPECT_EQ(CriticalCalc(735, Inputs{{1, 1}, {244, 45}, {453, 90}, {116, 75}}), 75);
    EXPECT_EQ(CriticalCalc(735, Inputs{{1, 1}, {116, 75}}), 0);
    EXPECT_EQ(CriticalCalc(735, Inputs{{1, 0}, {244, 0}, {116, 75}}), 0);  // a + d = 0
    EXPECT_EQ(CriticalCalc(735, Inputs{{1, 1}, {244, -180}, {116, 75}}), 0);  // divisor 0
    EXPECT_EQ(CriticalCalc(1101, Inputs{{1, 1}, {1095, 45}, {116, 75}}), 20);
    EXPECT_EQ(CriticalCalc(1101, Inputs{{1, 1}, {244, 45}, {116, 75}}), 0);
}

TEST(CriticalCalculators, WithoutTheMonsterTableLevelsGiveZero)
{
    EXPECT_EQ(CriticalCalc(690, Inputs{{1, 2}, {295, 100}}), 95);
    EXPECT_EQ(CriticalCalc(735, Inputs{{1, 1}, {244, 45}, {116, 75}}), 75);  // 45 / 45
}

TEST(CriticalCalculators, DamageSummary)
{
    // Main hand: ((1.5 - 1) x 0.5 + 1) x (10 + 30) / 2 = 25.
    const Values attack{{620, 150}, {561, 5000}, {684, 10}, {685, 30}, {691, 200}, {690, 50},
                        {621, 100}, {686, 10}, {687, 10}};
    EXPECT_EQ(CriticalCalc(692, Inputs(attack)), 2500);
    Inputs dual(attack);
    dual.Set(247, 1);
    EXPECT_EQ(CriticalCalc(692, dual), 1750);
    dual.Set(1147, 1);
    EXPECT_EQ(CriticalCalc(692, dual), 3500);
    const Inputs spell{{443, 1}, {688, 10}, {689, 30}, {695, 200}, {622, 200}, {563, 10000}};
    EXPECT_EQ(CriticalCalc(692, spell), 8000);
}
