// Block chances and their cap.
#include "CalculatorFixture.h"

using namespace CalculatorTesting;

const Family BlockCalc{Stats::Calculators::BlockCalculators()};

TEST(BlockCalculators, BlockChanceRules)
{
    // S1114 1, S1110 2, S765 4, S20 8, S417 16, S22 32, S1092 64; cap 1000.
    const Values terms{{1114, 1}, {1110, 2}, {765, 4}, {20, 8}, {417, 16}, {22, 32}, {1092, 64}, {499, 1000}};
    const struct {
        int32_t main, off, dual, chance;
    } cases[] = {
        {11, 13, 0, 1 + 2 + 4 + 8},        // a Shield wins over a Staff
        {0, 13, 0, 1 + 2 + 4 + 8},
        {11, 0, 0, 1 + 2 + 16},            // Staff
        {11, 0, 1, 1 + 2 + 16},            // Staff, dual wielding: the staff rule first
        {12, 12, 1, 1 + 2 + 4 + 32 + 64},  // two Claws
        {12, 10, 1, 1 + 2 + 4 + 32},       // Claw and Dagger
        {12, 12, 0, 1 + 2},                // S247 decides dual wielding, not the classes
    };
    for (const auto& c : cases) {
        Inputs inputs(terms);
        inputs.Set({{3, c.main}, {4, c.off}, {247, c.dual}});
        EXPECT_EQ(BlockCalc(243, inputs), c.chance) << c.main << "/" << c.off << "/" << c.dual;
    }
    // Without shield, staff or dual wielding, S1110 counts only with S1114.
    EXPECT_EQ(BlockCalc(243, Inputs{{1110, 20}, {499, 75}}), 0);
    EXPECT_EQ(BlockCalc(243, Inputs{{1110, 20}, {1114, 5}, {499, 75}}), 25);
    // The cap limits from above only.
    EXPECT_EQ(BlockCalc(243, Inputs{{4, 13}, {20, 80}, {499, 75}}), 75);
    EXPECT_EQ(BlockCalc(243, Inputs{{4, 13}, {20, -30}, {499, 75}}), -30);
}

TEST(BlockCalculators, DerivedChances)
{
    EXPECT_EQ(BlockCalc(1096, Inputs{{243, 75}, {1097, 30}, {499, 75}}), 75);
    EXPECT_EQ(BlockCalc(1096, Inputs{{243, 20}, {1097, 30}, {499, 75}}), 50);
    // 25 x P(30) = 25 x 0.29999998 = 7.4999995: 7, not 8.
    EXPECT_EQ(BlockCalc(245, Inputs{{243, 25}, {21, 30}, {499, 100}}), 7);
    // S876 counts only with S593; a percentage of 0 or less gives 0.
    EXPECT_EQ(BlockCalc(245, Inputs{{243, 40}, {21, 30}, {876, 20}, {499, 100}}), 12);
    EXPECT_EQ(BlockCalc(245, Inputs{{243, 40}, {21, 30}, {876, 20}, {593, 1}, {499, 100}}), 20);
    EXPECT_EQ(BlockCalc(245, Inputs{{243, 40}, {21, -30}, {499, 100}}), 0);
    EXPECT_EQ(BlockCalc(1099, Inputs{{1096, 60}, {21, 50}, {499, 25}}), 25);
    EXPECT_EQ(BlockCalc(970, Inputs{{243, 60}, {499, 50}}), 50);
    EXPECT_EQ(BlockCalc(1100, Inputs{{1096, 40}, {499, 50}}), 40);
    EXPECT_EQ(BlockCalc(970, Inputs{{243, 60}, {499, 50}, {969, 1}}), 0);
    EXPECT_EQ(BlockCalc(1100, Inputs{{1096, 40}, {499, 50}, {969, -1}}), 0);
}
