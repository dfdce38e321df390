// Pool maximums, regenerations and the movement speed modifier.
#include "CalculatorFixture.h"

using namespace CalculatorTesting;

const Family PoolCalc{Stats::Calculators::PoolCalculators()};

TEST(PoolCalculators, LifeMaximum)
{
    // Level 1: 50 + 15 / 2 = 57.5, half away from zero.
    EXPECT_EQ(PoolCalc(248, Inputs{{1, 1}, {124, 50}, {584, 15}}), 58);
    EXPECT_EQ(PoolCalc(379, Inputs{{1, 1}, {124, 50}, {584, 15}}), 58);
    // Level 3: two steps of S375; S125 and S378 add, S668 and S1224 multiply.
    const Values grown{{1, 3}, {124, 50}, {375, 10}, {125, 50}, {378, 50}, {668, 100}, {1224, -50}};
    EXPECT_EQ(PoolCalc(248, Inputs(grown)), 140);  // 70 x 2 x 2 x 0.5
    EXPECT_EQ(PoolCalc(379, Inputs(grown)), 210);  // 70 x 1.5 x 2
    // S714 makes it exactly 1 and leaves 379 alone.
    Inputs one(grown);
    one.Set(714, 1);
    EXPECT_EQ(PoolCalc(248, one), 1);
    EXPECT_EQ(PoolCalc(379, one), 210);
    // Never below 0.
    EXPECT_EQ(PoolCalc(248, Inputs{{1, 1}, {124, -50}}), 0);
    EXPECT_EQ(PoolCalc(379, Inputs{{1, 1}, {124, -50}}), 0);
}

TEST(PoolCalculators, ShieldAndManaMaximums)
{
    // A fifth of S587 is rounded on its own: 2.4 gives 2, 2.6 gives 3.
    EXPECT_EQ(PoolCalc(250, Inputs{{134, 100}, {587, 12}}), 102);
    EXPECT_EQ(PoolCalc(250, Inputs{{134, 100}, {587, 13}}), 103);
    // S575 percent of the life maximum, S504 flat with its own increases.
    EXPECT_EQ(PoolCalc(250, Inputs{{248, 200}, {575, 10}, {504, 10}, {24, 100}, {747, 100}}), 80);
    EXPECT_EQ(PoolCalc(249, Inputs{{1, 1}, {128, 40}, {587, 10}, {129, 50}}), 68);  // (40 + 5) x 1.5
    // S715 moves the shield into mana, with the mana increases and without S747.
    const Values moved{{134, 100}, {715, 1}, {129, 100}, {747, 100}};
    EXPECT_EQ(PoolCalc(250, Inputs(moved)), 0);
    EXPECT_EQ(PoolCalc(249, Inputs(moved)), 200);
    Inputs none(moved);
    none.Set(708, 1);
    EXPECT_EQ(PoolCalc(250, none), 0);
    EXPECT_EQ(PoolCalc(249, none), 0);
    EXPECT_EQ(PoolCalc(249, Inputs{{1, 1}, {128, 40}, {716, 1}}), 0);
    // Mana is not limited below.
    EXPECT_EQ(PoolCalc(249, Inputs{{1, 1}, {128, -40}}), -40);
}

TEST(PoolCalculators, Regenerations)
{
    const Values life{{573, 10}, {1038, 50}, {248, 100}, {459, 10}, {126, 0}, {250, 200}, {1080, 4}};
    EXPECT_EQ(PoolCalc(251, Inputs(life)), 30);  // (10 + 10) x 1.5
    Inputs noPercent(life);
    noPercent.Set(1030, 1);
    EXPECT_EQ(PoolCalc(251, noPercent), 15);
    EXPECT_EQ(PoolCalc(1082, Inputs(life)), 4);
    // S1226 moves the percentage part to energy shield, taken from its maximum.
    Inputs moved(life);
    moved.Set(1226, 1);
    EXPECT_EQ(PoolCalc(251, moved), 15);
    EXPECT_EQ(PoolCalc(1082, moved), 24);
    // S1116 switches off life regeneration and the moved part.
    moved.Set(1116, 1);
    EXPECT_EQ(PoolCalc(251, moved), 0);
    EXPECT_EQ(PoolCalc(1082, moved), 4);
    // S772 counts only with S593; S5 x S127 adds percent.
    EXPECT_EQ(PoolCalc(251, Inputs{{248, 100}, {772, 5}, {5, 2}, {127, 3}}), 6);
    EXPECT_EQ(PoolCalc(251, Inputs{{248, 100}, {772, 5}, {593, 1}, {5, 2}, {127, 3}}), 11);

    EXPECT_EQ(PoolCalc(252, Inputs{{574, 2}, {132, 3}, {249, 100}, {130, 5}, {7, 1}, {133, 5}, {131, 100}}), 28);
    EXPECT_EQ(PoolCalc(252, Inputs{{574, 2}, {132, 3}, {1031, 1}, {1039, 100}}), 4);
    EXPECT_EQ(PoolCalc(253, Inputs{{250, 200}, {138, 10}, {139, 50}, {1040, 100}}), 60);
}

TEST(PoolCalculators, MovementSpeed)
{
    EXPECT_EQ(PoolCalc(246, Inputs{}), 0);
    EXPECT_EQ(PoolCalc(246, Inputs{{181, 20}, {1125, -50}}), -40);
    // S810 with S594, S795 with S593, S745 unless S719.
    EXPECT_EQ(PoolCalc(246, Inputs{{6, 2}, {182, 5}, {810, 1}, {795, 2}, {745, 4}}), 14);
    EXPECT_EQ(PoolCalc(246, Inputs{{810, 1}, {594, 1}, {795, 2}, {593, 1}, {745, 4}, {719, 1}}), 3);
    // At -100 percent or below the factor is 0: the modifier is -100.
    EXPECT_EQ(PoolCalc(246, Inputs{{181, 50}, {1125, -100}}), -100);
}
