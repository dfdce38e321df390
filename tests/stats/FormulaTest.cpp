// The shared vocabulary of the derived-stat formulas.
#include "stats/calculators/Formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Stats::Calculators;

TEST(Formula, PercentIsTimesSinglePrecisionHundredth)
{
    // 5 x 0.01f rounds below 0.05f: a division by 100 would give 0.05f exactly.
    EXPECT_EQ(P(5), 0.049999997f);
    // P(5) and 0.05f are neighbouring floats, so these checks need exact comparison:
    // EXPECT_FLOAT_EQ allows four steps of difference and would accept either.
    EXPECT_NE(P(5), 0.05f);
    EXPECT_EQ(P(30), 0.29999998f);
    EXPECT_EQ(P(0), 0.0f);
    // A negative percentage gives 0, so reductions beyond 100 percent empty a product instead of
    // turning its sign.
    EXPECT_EQ(P(-20), 0.0f);
}

TEST(Formula, RoundsHalfAwayFromZeroAndSaturates)
{
    const float inf = std::numeric_limits<float>::infinity();
    // 7.4999995f is the float just below 7.5 and must not be carried up to 8. 2.5 tells this
    // rounding from half-to-even, which would give 2. 2147483520 is the largest float below 2^31
    // and converts exactly; anything above has to be caught before the cast, since converting an
    // out-of-range float to an integer is undefined in C++.
    const struct {
        float x;
        int32_t rounded;
    } cases[] = {
        {10.5f, 11},          {-10.5f, -11},        {7.4999995f, 7},   {2.5f, 3},
        {-2.5f, -3},          {0.0f, 0},            {-0.0f, 0},        {-0.4f, 0},
        {3e9f, INT32_MAX},    {-3e9f, INT32_MIN},   {inf, INT32_MAX},  {-inf, INT32_MIN},
        {std::nanf(""), 0},   {2147483520.0f, 2147483520},               {-2147483648.0f, INT32_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundHalfAway(c.x), c.rounded) << c.x;
}

TEST(Formula, SumsWrapAndConditionsAreNeutral)
{
    // Overflow of signed integers is undefined in C++, so wrapping has to be done on purpose.
    // 65536 x 65536 is 2^32, whose low 32 bits are 0.
    EXPECT_EQ(Sum(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(Sum(1, 2, 3, -4), 2);
    EXPECT_EQ(Mul(65536, 65536), 0);
    EXPECT_EQ(Sub(INT32_MIN, 1), INT32_MAX);
    EXPECT_EQ(Cond(false, 7), 0);
    EXPECT_EQ(Cond(true, 7), 7);
    // A condition that fails leaves its surroundings unchanged: 0 as a term of a sum, 1 as a
    // factor of a product.
    EXPECT_EQ(CondFactor(false, 0.5f), 1.0f);
    EXPECT_EQ(CondFactor(true, 0.5f), 0.5f);
}

TEST(Formula, ChainMultipliesLeftToRight)
{
    // (a x b) x c differs from a x (b x c) in single precision for these factors.
    const float a = 1e20f, b = 1e20f, c = 1e-20f;
    // a x b is 1e40, beyond the float range, so it becomes infinity and stays so after c. Grouped
    // the other way, the result would be about 1e20.
    EXPECT_EQ(Chain(a, b, c), (a * b) * c);
    EXPECT_TRUE(std::isinf(Chain(a, b, c)));
    EXPECT_EQ(Chain(P(150), P(30)), P(150) * P(30));
    EXPECT_EQ(Chain(2.0f), 2.0f);
}

TEST(Formula, WeaponClassTables)
{
    // Melee does not imply a weapon: 13 and 14 are melee without being one. An increase of 0 means
    // that the class has no such stat.
    const struct {
        int32_t weaponClass;
        bool weapon, twoHanded, oneHanded, melee;
        Stats::StatId increase;
    } cases[] = {
        {0, true, false, true, true, 41},    {2, true, true, false, true, 41},
        {5, true, false, true, true, 39},    {6, true, false, true, false, 42},
        {8, true, true, false, true, 35},    {9, true, true, false, false, 40},
        {11, true, true, false, true, 36},   {12, true, false, true, true, 37},
        {13, false, false, false, true, 0},  {14, false, false, false, true, 0},
        {15, false, false, false, false, 0},
        // Outside the list: read as NotWeapon.
        {16, false, false, false, false, 0}, {-1, false, false, false, false, 0},
        {INT32_MIN, false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WeaponClassIsWeapon(c.weaponClass), c.weapon) << c.weaponClass;
        EXPECT_EQ(WeaponClassIsTwoHanded(c.weaponClass), c.twoHanded) << c.weaponClass;
        EXPECT_EQ(WeaponClassIsOneHanded(c.weaponClass), c.oneHanded) << c.weaponClass;
        EXPECT_EQ(WeaponClassIsMelee(c.weaponClass), c.melee) << c.weaponClass;
        EXPECT_EQ(WeaponClassIncreaseStat(c.weaponClass), c.increase) << c.weaponClass;
    }
}
