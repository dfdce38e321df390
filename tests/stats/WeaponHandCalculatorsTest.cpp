// The dual-wield flag, each hand's weapon damage increase and weapon base damage.
#include "CalculatorFixture.h"

using namespace CalculatorTesting;

const Family WeaponHandCalc{Stats::Calculators::WeaponHandCalculators()};

TEST(WeaponHandCalculators, DualWieldingNeedsAWeaponInEachHand)
{
    const struct {
        int32_t main, off, dual;
    } cases[] = {
        {0, 0, 1},    // an empty set reads both hands as OneHandSword
        {5, 13, 0},   // Sceptre with Shield
        {12, 10, 1},  // Claw with Dagger
        {14, 0, 0},   // Unarmed
        {9, 15, 0},   // Bow, nothing in the off hand
        {0, 16, 0},   // a class outside the list holds no weapon
        {-3, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(WeaponHandCalc(247, Inputs{{3, c.main}, {4, c.off}}), c.dual) << c.main << "/" << c.off;
}

TEST(WeaponHandCalculators, WeaponDamageIncreaseByClass)
{
    // Every term its own power of two, so the sum shows which applied.
    const Values terms{{41, 1},   {39, 2},   {42, 4},    {35, 8},    {40, 16},  {38, 32},  {36, 64},
                       {37, 128}, {342, 256}, {347, 512}, {505, 1024}, {498, 2048}, {346, 4096}, {7, 3},
                       {434, 10000}};
    const struct {
        int32_t main, off, s507, s247, increase;
    } cases[] = {
        // Nothing held reads as OneHandSword: its class stat, one-handed melee, not ranged.
        {0, 0, 0, 0, 1 + 512 + 2048},
        {0, 0, 0, 1, 1 + 512 + 2048 + 4096},
        {2, 0, 0, 0, 1 + 256 + 2048},         // TwoHandSword
        {5, 0, 0, 0, 2 + 512 + 2048},         // Sceptre
        {5, 0, 1, 0, 2 + 512 + 1024},         // S507 makes the hand ranged
        {6, 0, 0, 0, 4 + 1024 + 30000},       // Wand: ranged, no handed term, S7 x S434
        {9, 0, 0, 0, 16 + 1024},              // Bow: two-handed but not melee
        {11, 0, 0, 0, 64 + 256 + 2048},       // Staff
        {13, 0, 0, 0, 2048},                  // Shield: melee, no class stat, neither handed
        {14, 0, 0, 0, 2048},                  // Unarmed
        {15, 0, 0, 0, 1024},                  // NotWeapon: not melee
        {99, 0, 0, 0, 1024},                  // outside the list: as NotWeapon
    };
    for (const auto& c : cases) {
        Inputs main(terms);
        main.Set({{3, c.main}, {4, 7}, {507, c.s507}, {247, c.s247}});
        EXPECT_EQ(WeaponHandCalc(254, main), c.increase) << c.main;
        // The off hand reads stat 4 for its class and its ranged flag.
        Inputs off(terms);
        off.Set({{4, c.main}, {3, 6}, {507, c.s507}, {247, c.s247}});
        EXPECT_EQ(WeaponHandCalc(255, off), c.increase) << c.main;
    }
}

TEST(WeaponHandCalculators, WeaponDamageIncreaseWrapsAsThirtyTwoBits)
{
    EXPECT_EQ(WeaponHandCalc(254, Inputs{{41, INT32_MAX}, {498, 1}}), INT32_MIN);
    EXPECT_EQ(WeaponHandCalc(254, Inputs{{3, 6}, {7, 65536}, {434, 65536}, {505, 5}}), 5);
}

TEST(WeaponHandCalculators, WeaponBaseDamageRoundsHalfAwayFromZero)
{
    const struct {
        StatId output, base, local, hand;
        int32_t baseValue, localValue, handValue, damage;
    } cases[] = {
        {662, 816, 815, 335, 7, 50, 0, 11},  // 7 x 1.5 = 10.5
        {662, 816, 815, 335, -7, 50, 0, -11},  // no lower limit
        {663, 817, 815, 335, 10, 20, 30, 15},
        {664, 838, 837, 336, 7, 0, 50, 11},
        {665, 839, 837, 336, 40, -100, -50, 0},  // a factor at or below 0 is 0
        {665, 839, 837, 336, INT32_MAX, 100, 0, INT32_MAX},  // beyond 32 bits saturates
    };
    for (const auto& c : cases) {
        const Inputs inputs{{c.base, c.baseValue}, {c.local, c.localValue}, {c.hand, c.handValue}};
        EXPECT_EQ(WeaponHandCalc(c.output, inputs), c.damage) << c.output << " " << c.baseValue;
    }
}
