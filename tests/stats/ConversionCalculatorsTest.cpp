// Damage conversion shares and the raised-minion values.
#include "CalculatorFixture.h"
#include "MonsterTablesFixture.h"

using namespace CalculatorTesting;

const Family ConversionCalc{Stats::Calculators::ConversionCalculators()};

namespace {

// The formula finds its monster variety by this path, so the text must match the one it looks for;
// a variety missing from the table gives 0.
constexpr const wchar_t* Skeleton = L"Metadata/Monsters/RaisedSkeletons/RaisedSkeletonStandard";
constexpr const wchar_t* Zombie = L"Metadata/Monsters/RaisedZombies/RaisedZombieStandard";

}  // namespace

TEST(ConversionCalculators, PhysicalSharesNeverExceedAHundred)
{
    // Stats 490 to 493 can be scaled, while 1129, 1131 and 1132 count whole. Once all together
    // exceed 100, the scalable ones are multiplied by (100 - whole) / their sum. For 70 and 31 the
    // factor is 100 / 101: 69.3 gives 69 and 30.7 gives 31.
    const struct {
        Values inputs;
        int32_t s1134, s1135, s1136, s1137;
    } cases[] = {
        {{{490, 60}, {491, 60}}, 50, 50, 0, 0},                   // scaled by 100 / 120
        {{{1129, 30}, {490, 80}}, 100, 0, 0, 0},                  // 80 x 70 / 80 + 30
        {{{490, 70}, {491, 30}}, 70, 30, 0, 0},                   // exactly 100: not scaled
        {{{490, 70}, {491, 31}}, 69, 31, 0, 0},
        {{{492, 50}, {1131, 10}, {493, 50}}, 0, 0, 55, 45},
        // Whole shares above 100 make the factor negative: (100 - 120) / 10.
        {{{1129, 60}, {1132, 60}, {490, 10}}, 40, 0, 0, 60},
        {{{1129, 150}, {490, 10}}, 100, 0, 0, 0},
        // Scaled shares summing to 0 with whole ones above 100 divide by zero: an
        // infinity saturates and 0 x infinity (NaN) gives 0.
        {{{1129, 150}, {490, 10}, {491, -10}}, INT32_MIN, INT32_MAX, 0, 0},
    };
    for (const auto& c : cases) {
        // All four outputs are read from the same inputs because they share one factor: with 50,
        // 50 and a whole 10 it is 90 / 100, giving 45 + 10 and 45.
        const Inputs inputs(c.inputs);
        EXPECT_EQ(ConversionCalc(1134, inputs), c.s1134);
        EXPECT_EQ(ConversionCalc(1135, inputs), c.s1135);
        EXPECT_EQ(ConversionCalc(1136, inputs), c.s1136);
        EXPECT_EQ(ConversionCalc(1137, inputs), c.s1137);
    }
}

TEST(ConversionCalculators, KindTwoShare)
{
    EXPECT_EQ(ConversionCalc(1138, Inputs{{623, 50}, {1133, 30}}), 80);
    // The sum of 120 is over the limit, so 80 shrinks to 60 and the whole 40 is added back.
    EXPECT_EQ(ConversionCalc(1138, Inputs{{623, 80}, {1133, 40}}), 100);
    EXPECT_EQ(ConversionCalc(1138, Inputs{{623, 0}, {1133, 150}}), 0);  // a division by zero: defined
    // Exactly 100 is not scaled, so the zero in 623 never becomes a divisor and the whole share
    // survives, unlike the 150 above.
    EXPECT_EQ(ConversionCalc(1138, Inputs{{1133, 100}}), 100);
}

TEST(ConversionCalculators, RaisedMinionValue)
{
    // Level n reads the nth row's last figure, and the variety's number is a percentage of it: at
    // level 2, 200 x 150 / 100 = 300 for the skeleton and 200 x 55 / 100 = 110 for the zombie.
    const MonsterTables tables({{0, 0, 0, 100}, {0, 0, 0, 200}, {0, 0, 0, -300}}, {{Skeleton, 150}, {Zombie, 55}});
    const struct {
        int32_t kind, level, value;
    } cases[] = {
        {2, 2, 300}, {1, 2, 110}, {3, 1, 55}, {-1, 1, 55},  // 2 reads the skeleton, others the zombie
        {0, 2, 0}, {2, 0, 0}, {2, 4, 0}, {2, -1, 0},         // no minion, no level, no row
        {2, 3, 0},                                         // never below 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConversionCalc(1127, Inputs{{466, c.kind}, {465, c.level}}), c.value) << c.kind << "/" << c.level;
}

TEST(ConversionCalculators, RaisedMinionWithoutItsVarietyOrTables)
{
    {
        // The tables last as long as this object, so the inner block removes them before the final
        // check.
        const MonsterTables tables({{0, 0, 0, 100}}, {{Skeleton, 150}});
        EXPECT_EQ(ConversionCalc(1127, Inputs{{466, 2}, {465, 1}}), 150);
        EXPECT_EQ(ConversionCalc(1127, Inputs{{466, 1}, {465, 1}}), 0);
    }
    EXPECT_EQ(ConversionCalc(1127, Inputs{{466, 2}, {465, 1}}), 0);
}

TEST(ConversionCalculators, RaisedMinionIncreases)
{
    // Stat 1127 is given directly, so no monster tables are needed. The three cases differ in 466
    // alone, and leaving it at 0 gives 0 despite the base of 100.
    const Values values{{1127, 100}, {579, 100}, {301, 50}, {666, 100}};
    Inputs skeletons(values);
    skeletons.Set(466, 2);
    EXPECT_EQ(ConversionCalc(1128, skeletons), 400);
    Inputs zombies(values);
    zombies.Set(466, 1);
    EXPECT_EQ(ConversionCalc(1128, zombies), 300);
    EXPECT_EQ(ConversionCalc(1128, Inputs(values)), 0);
}
