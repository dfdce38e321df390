// Hit damage by kind: weaponless, reduced weaponless and per weapon hand. Most cases use
// increases and multipliers of 100 percent, so that each doubling shows which applied.
#include "CalculatorFixture.h"

#include <random>

using namespace CalculatorTesting;

const Family DamageCalc{Stats::Calculators::DamageCalculators()};

namespace {

struct Expect {
    StatId output;
    int32_t value;
};

void ExpectAll(const Inputs& inputs, std::initializer_list<Expect> expected, const char* what)
{
    for (const Expect& e : expected) EXPECT_EQ(DamageCalc(e.output, inputs), e.value) << what << ": stat " << e.output;
}

constexpr StatId WeaponlessKinds[] = {264, 265, 258, 259, 256, 257, 260, 262, 261, 263};
constexpr StatId ReducedKinds[] = {721, 722, 725, 726, 723, 724, 727, 728, 729, 730};

}  // namespace

TEST(DamageCalculators, WeaponlessConversion)
{
    ExpectAll(Inputs{{29, 10}, {30, 20}},
              {{264, 10}, {265, 20}, {258, 0}, {259, 0}, {256, 0}, {257, 0}, {260, 0}, {262, 0}, {261, 0}, {263, 0}},
              "base damage only");
    // Converted physical damage takes the physical increases and multiplier and those of
    // the kind it becomes.
    ExpectAll(Inputs{{29, 10}, {1134, 100}, {27, 100}, {649, 100}, {43, 100}, {494, 100}, {651, 100}},
              {{264, 0}, {258, 160}}, "all to kind 1");
    ExpectAll(Inputs{{29, 100}, {711, 1}, {1135, 30}}, {{264, 0}, {258, 70}, {256, 30}}, "S711");
    ExpectAll(Inputs{{29, 100}, {711, 1}, {1135, 50}, {1136, 40}, {1137, 20}, {455, 10}},
              {{264, 0}, {258, 10}, {256, 50}, {260, 40}, {261, 20}}, "S711, shares above 100");
    // Kind 2 passes S1138 percent of its own and its converted damage on to kind 1.
    ExpectAll(Inputs{{29, 100}, {1135, 20}, {51, 10}, {1138, 100}, {50, 100}, {652, 100}},
              {{264, 80}, {256, 0}, {258, 120}}, "S1138 = 100");
    ExpectAll(Inputs{{29, 100}, {1135, 20}, {51, 10}, {1138, 50}}, {{256, 15}, {258, 15}}, "S1138 = 50");
    // Kind 3 and kind 4: their own added damage and their shares.
    ExpectAll(Inputs{{29, 100}, {1136, 10}, {457, 10}, {58, 5}, {7, 2}, {364, 5}, {57, 100}},
              {{264, 90}, {260, 70}}, "kind 3");
    ExpectAll(Inputs{{29, 100}, {1137, 10}, {458, 10}, {65, 5}, {64, 100}, {494, 100}, {654, 100}},
              {{264, 90}, {261, 100}}, "kind 4 takes no S494");
}

TEST(DamageCalculators, WeaponlessGuardsAndLimits)
{
    const Values rich{{29, 10}, {30, 20}, {44, 5}, {45, 6}, {51, 5}, {52, 6}, {58, 5}, {59, 6}, {65, 5}, {66, 6}};
    Inputs guarded(rich);
    guarded.Set(1229, 1);
    for (StatId output : WeaponlessKinds) EXPECT_EQ(DamageCalc(output, guarded), 0) << output;
    for (StatId output : ReducedKinds) EXPECT_EQ(DamageCalc(output, guarded), 0) << output;
    // A multiplier at -100 percent or below is 0: the result is 0, never negative.
    Inputs zeroed(rich);
    zeroed.Set(647, -150);
    for (StatId output : WeaponlessKinds) EXPECT_EQ(DamageCalc(output, zeroed), 0) << output;
    EXPECT_EQ(DamageCalc(264, Inputs{{29, 10}, {649, -100}}), 0);
    EXPECT_EQ(DamageCalc(264, Inputs{{29, -10}}), 0);
    EXPECT_EQ(DamageCalc(258, Inputs{{44, -10}}), 0);
    // Beyond 32 bits saturates.
    EXPECT_EQ(DamageCalc(264, Inputs{{29, INT32_MAX}, {27, 1000}}), INT32_MAX);
}

TEST(DamageCalculators, RangedFlagSwitchesItsIncreaseAndMultipliers)
{
    const Values ranged{{29, 10}, {506, 100}, {660, 100}, {803, 100}, {868, 100}, {1160, 100}, {1161, 100}, {1162, 100}};
    EXPECT_EQ(DamageCalc(264, Inputs(ranged)), 10);
    Inputs on(ranged);
    on.Set(507, 1);
    EXPECT_EQ(DamageCalc(264, on), 1280);  // x 2 from S506, x 2 from each of six multipliers
    EXPECT_EQ(DamageCalc(721, on), 1280);
}

TEST(DamageCalculators, ConditionalIncreases)
{
    const Values terms{{29, 10}, {632, 100}, {596, 100}, {595, 100}};
    EXPECT_EQ(DamageCalc(264, Inputs(terms)), 10);
    Inputs on(terms);
    on.Set({{631, 1}, {594, 1}, {593, 1}, {657, 100}});
    EXPECT_EQ(DamageCalc(264, on), 80);  // (100 + 300) percent, then m657
}

TEST(DamageCalculators, ReducedLeavesOutSevenModifiers)
{
    const struct {
        StatId stat;
        int32_t value;
        StatId full, reduced;
        int32_t fullValue;
    } cases[] = {
        {26, 50, 264, 721, 15},  {433, 50, 264, 721, 20}, {892, 100, 264, 721, 20}, {415, 100, 258, 725, 20},
        {659, 100, 258, 725, 20}, {769, 100, 256, 723, 20}, {909, 100, 261, 729, 20},
    };
    for (const auto& c : cases) {
        const Inputs inputs{{29, 10}, {44, 10}, {51, 10}, {65, 10}, {7, 2}, {c.stat, c.value}};
        EXPECT_EQ(DamageCalc(c.full, inputs), c.fullValue) << c.stat;
        EXPECT_EQ(DamageCalc(c.reduced, inputs), 10) << c.stat;
    }
}

// With the seven stats it leaves out at 0, the reduced variant gives the weaponless
// outputs exactly, whatever the other inputs are.
TEST(DamageCalculators, ReducedEqualsWeaponlessWithoutTheSevenModifiers)
{
    const StatId flags[] = {507, 593, 594, 631, 711, 1229};
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int32_t> percent(-60, 300);
    std::uniform_int_distribution<int32_t> amount(-20, 3000);
    std::uniform_int_distribution<int32_t> coin(0, 5);
    const StatId inputs[] = {5,   6,   7,   25,  27,  29,  30,  43,  44,  45,  50,  51,  52,  57,  58,  59,  64,
                             65,  66,  364, 365, 373, 455, 456, 457, 458, 481, 482, 483, 484, 494, 506, 595, 596,
                             632, 647, 649, 650, 651, 652, 653, 654, 657, 660, 661, 669, 803, 868, 915, 918, 926,
                             1134, 1135, 1136, 1137, 1138, 1159, 1160, 1161, 1162, 1225};
    // Every other input of the weaponless outputs; the seven are never set.
    int nonZero = 0;
    Inputs set;  // every round sets every input again
    for (int round = 0; round < 300; ++round) {
        for (StatId id : inputs) set.Set(id, id >= 1134 && id <= 1138 ? percent(random) / 4 : percent(random));
        for (StatId id : {29, 30, 44, 45, 51, 52, 58, 59, 65, 66}) set.Set(id, amount(random));
        for (StatId id : flags) set.Set(id, coin(random) == 0 ? 1 : 0);
        for (size_t i = 0; i < std::size(WeaponlessKinds); ++i) {
            const int32_t full = DamageCalc(WeaponlessKinds[i], set);
            EXPECT_EQ(DamageCalc(ReducedKinds[i], set), full) << "round " << round << ", stat " << WeaponlessKinds[i];
            nonZero += full != 0;
        }
    }
    EXPECT_GT(nonZero, 1500);
}

TEST(DamageCalculators, Totals)
{
    const Inputs kinds{{264, 1}, {258, 2}, {256, 4}, {260, 8}, {261, 16}, {265, 32}, {259, 64}, {257, 128}, {262, 256},
                       {263, 512}};
    EXPECT_EQ(DamageCalc(688, kinds), 31);
    EXPECT_EQ(DamageCalc(689, kinds), 992);
    EXPECT_EQ(DamageCalc(688, Inputs{{264, INT32_MAX}, {258, 1}}), INT32_MIN);
}

TEST(DamageCalculators, HandWeaponAndBaseDamage)
{
    // Base S29 + S31 and the weapon's own damage with the hand's weapon increase.
    ExpectAll(Inputs{{29, 3}, {31, 2}, {662, 10}, {663, 20}, {664, 30}, {665, 40}, {254, 100}, {804, 100}, {255, 0}},
              {{282, 35}, {283, 60}, {284, 65}, {285, 80}}, "physical");
    // S1117 comes off the main hand's rounded physical damage, never below 0.
    ExpectAll(Inputs{{29, 3}, {30, 10}, {1117, 5}}, {{282, 0}, {283, 5}, {284, 3}, {285, 10}}, "S1117");
    // S1187 and S711 empty the physical outputs; converted damage still counts.
    ExpectAll(Inputs{{29, 10}, {662, 10}, {1134, 100}, {1187, 1}}, {{282, 0}, {284, 0}, {270, 20}}, "S1187");
    ExpectAll(Inputs{{29, 10}, {662, 10}, {711, 1}}, {{282, 0}, {270, 20}, {266, 0}}, "S711");
    ExpectAll(Inputs{{29, 10}, {662, 10}, {1229, 1}, {44, 5}}, {{282, 0}, {270, 0}}, "S1229");
}

TEST(DamageCalculators, HandWand)
{
    // A Wand is not melee: the hand is ranged whatever S507 is.
    const Values wand{{662, 10}, {506, 100}, {648, 100}, {660, 100}, {420, 10}, {422, 10}, {418, 10}, {681, 50}};
    Inputs held(wand);
    held.Set(3, 6);
    ExpectAll(held, {{282, 40}, {270, 60}, {266, 40}, {274, 40}}, "wand");
    Inputs sword(wand);
    sword.Set(3, 0);
    ExpectAll(sword, {{282, 20}, {270, 0}, {266, 0}, {274, 0}}, "sword");
    // S7 x S434 and S424 add to kinds 1 to 3 with a Wand; kind 4 takes S7 x S434 only.
    const Values attribute{{3, 6}, {44, 10}, {65, 10}, {7, 1}, {434, 100}, {424, 100}};
    ExpectAll(Inputs(attribute), {{270, 30}, {278, 20}}, "wand increases");
}

TEST(DamageCalculators, HandUnarmedAndWeaponClasses)
{
    const Values hand{{29, 10}, {1134, 100}, {1086, 100}, {340, 100}, {411, 100}, {656, 100}, {1108, 100}};
    Inputs unarmed(hand);
    unarmed.Set(3, 14);
    ExpectAll(unarmed, {{270, 20}}, "unarmed");
    EXPECT_EQ(DamageCalc(282, Inputs{{3, 14}, {29, 10}, {1086, 100}, {1108, 100}}), 20);
    Inputs sword(hand);
    sword.Set(3, 0);
    ExpectAll(sword, {{270, 120}}, "sword");
    EXPECT_EQ(DamageCalc(282, Inputs{{3, 0}, {29, 10}, {1086, 100}, {1108, 100}}), 20);
}

TEST(DamageCalculators, HandS1123ByClass)
{
    const Values added{{44, 10}, {45, 10}, {51, 10}, {52, 10}, {58, 10}, {59, 10}, {65, 10}, {1123, 100}};
    const struct {
        StatId classStat;
        int32_t weaponClass;
        StatId kind1, kind2, kind3;
        int32_t value;
    } cases[] = {
        {3, 5, 270, 266, 274, 20}, {3, 3, 271, 266, 275, 20}, {3, 0, 270, 266, 274, 10},
        {4, 5, 272, 268, 276, 10}, {4, 3, 273, 269, 277, 20},
    };
    for (const auto& c : cases) {
        Inputs inputs(added);
        inputs.Set(c.classStat, c.weaponClass);
        // S340 is 0 here: only S1123 can add.
        ExpectAll(inputs, {{c.kind1, c.value}, {c.kind2, c.value}, {c.kind3, c.value}}, "S1123");
        ExpectAll(inputs, {{c.classStat == 3 ? 278 : 280, 10}}, "kind 4 never adds S1123");
    }
}

TEST(DamageCalculators, HandConvertedKind3ByMeleeClass)
{
    // A OneHandSword with S507: ranged, yet its class is melee. Only the main hand's
    // maximum kind 3 takes m648 on converted damage by the class.
    const Inputs inputs{{3, 0}, {4, 0}, {507, 1}, {29, 10}, {30, 10}, {1136, 100}, {648, 100}};
    ExpectAll(inputs, {{274, 10}, {275, 20}, {276, 10}, {277, 10}}, "melee class");
}

TEST(DamageCalculators, HandMultipliersOnlyTheHandHas)
{
    // m658 and m808 in every hand chain, q887 = P(100 - S887).
    const Inputs inputs{{29, 10}, {44, 10}, {658, 100}, {808, 100}, {887, 50}};
    ExpectAll(inputs, {{282, 20}, {270, 20}, {264, 10}, {258, 10}}, "hand multipliers");
}

// Every term at once, with factors that are not powers of two: the values were worked
// through by hand in single precision from the formulas. The main hand holds a
// OneHandSword, not ranged; the stats that must not apply are set too.
TEST(DamageCalculators, AllTermsTogether)
{
    const Values values{
        {3, 0},     {29, 13},   {31, 4},    {662, 37},  {44, 11},   {46, 2},    {5, 3},     {481, 2},   {818, 5},
        {51, 7},    {53, 1},    {6, 2},     {483, 3},   {820, 4},   {25, 17},   {631, 1},   {632, 9},   {594, 1},
        {596, 3},   {595, 50},  {506, 40},  {27, 23},   {373, 4},   {254, 37},  {804, 11},  {494, 13},  {1123, 100},
        {340, 7},   {43, 19},   {411, 6},   {50, 21},   {412, 5},   {455, 7},   {1134, 13}, {1135, 17}, {456, 3},
        {1138, 33}, {1136, 9},  {1137, 4},  {647, 12},  {648, 7},   {649, 15},  {650, 9},   {651, 11},  {652, 14},
        {655, 5},   {656, 3},   {657, 8},   {658, 6},   {660, 50},  {661, 2},   {669, 4},   {803, 50},  {808, 10},
        {868, 50},  {883, 13},  {887, 3},   {915, 1},   {918, 2},   {926, 3},   {1086, 50}, {1108, 7},  {1159, 5},
        {1160, 50}, {1161, 50}, {1162, 50}, {1225, 9},  {26, 5},    {7, 2},     {433, 3},   {892, 4},   {415, 6},
        {659, 4},   {769, 6},   {909, 8},   {1117, 2}};
    ExpectAll(Inputs(values), {{258, 112}, {270, 255}, {266, 112}, {282, 161}}, "all terms");
}
