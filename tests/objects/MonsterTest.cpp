/*
 * Checks how a monster type gets its level from its path and how base stats follow from that
 * level. The level is the number after the last "@" and must lie between 1 and 100.
 * MonsterBaseStats takes plain inputs, so the arithmetic is tested without tables or a world;
 * Level12 gives the common starting point, and the variations change one thing in it. The last
 * test loads a type that has no variety.
 */
#include "Resource/Exception.h"
#include "app/Strings.h"
#include "objects/Monster.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

TEST(MonsterLevels, LevelComesFromTheTextAfterTheLastAt)
{
    struct Case {
        const wchar_t* path;
        uint32_t level;
    };
    // The number is read as std::stoi reads it: leading blanks and a plus sign are accepted, and
    // text after the digits is ignored.
    for (const Case c : {Case{L"Metadata/Monsters/Rat@1", 1}, Case{L"Metadata/Monsters/Rat@100", 100},
                         Case{L"Metadata/A@5@12", 12}, Case{L"Metadata/Rat@ 7th", 7}, Case{L"Metadata/Rat@+3", 3}})
        EXPECT_EQ(Game::MonsterLevelFromPath(c.path), c.level) << Utility::NarrowString(c.path);
}

TEST(MonsterLevels, BadLevelsRaiseTheirErrors)
{
    struct Case {
        const wchar_t* path;
        const char* kind;
        const wchar_t* details;
    };
    // Three kinds of failure. The level check raises the resource error with the path and a
    // message; text without a number and numbers too large for an int leave std::stoi as its own
    // exceptions and are not translated.
    const Case cases[] = {
        {L"Metadata/Monsters/Rat", "resource", L"Attempting to create a monster type without a level"},
        {L"Metadata/Rat@101", "resource", L"Unable to spawn monster at level 101"},
        {L"Metadata/Rat@0", "resource", L"Unable to spawn monster at level 0"},
        {L"Metadata/Rat@-4", "resource", L"Unable to spawn monster at level -4"},
        {L"Metadata/Rat@", "invalid", L""},
        {L"Metadata/Rat@ten", "invalid", L""},
        {L"Metadata/Rat@99999999999", "range", L""},
        {L"Metadata/Rat@-2147483649", "range", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utility::NarrowString(c.path));
        try {
            Game::MonsterLevelFromPath(c.path);
            ADD_FAILURE() << "no error";
        } catch (const Resource::Exception& e) {
            // The handler that runs shows which type was thrown, and comparing it with the
            // expected kind fails the case if it is the wrong one.
            EXPECT_STREQ(c.kind, "resource");
            EXPECT_EQ(e.Name(), c.path);
            EXPECT_EQ(e.Details(), c.details);
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(c.kind, "invalid");
            EXPECT_STREQ(e.what(), "invalid stoi argument");
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(c.kind, "range");
            EXPECT_STREQ(e.what(), "stoi argument out of range");
        }
    }
}

TEST(MonsterStats, LevelFactorGrowsByRepeatedSquaring)
{
    // The result is a percentage with its fraction cut off: 3 percent over 12 levels is 1.03^12 =
    // 1.4257, which gives 142. Level 0 gives 100, and -100 brings the factor to 0.
    const std::tuple<int32_t, uint32_t, uint32_t> cases[] = {
        {0, 1, 100}, {0, 100, 100}, {10, 2, 121}, {10, 0, 100}, {3, 12, 142}, {1, 100, 270}, {-100, 5, 0},
    };
    for (const auto& [improvement, level, factor] : cases)
        EXPECT_EQ(Game::MonsterLevelFactor(improvement, level), factor) << improvement << " " << level;
}

TEST(MonsterStats, UnarmedWeaponClasses)
{
    // Pairs of item class and resulting weapon class. Class 0 gives 14, the same as 37 and 38.
    const std::pair<uint32_t, uint32_t> cases[] = {{37, 14}, {38, 14}, {33, 3}, {14, 9}, {7, 12},
                                                   {18, 4},  {10, 0},  {5, 14}, {0, 14}};
    for (const auto& [itemClass, weapon] : cases) EXPECT_EQ(Game::UnarmedWeaponClass(itemClass), weapon) << itemClass;
}

// The input values are mostly different from one another, so that a mixed-up field changes a
// result. Fields not set here keep their defaults.
Game::MonsterStatInputs Level12()
{
    Game::MonsterStatInputs in;
    in.level = 12;
    in.stat329 = 5;
    in.stat331 = 6;
    in.stat333 = 7;
    in.stat124Percent = 150;
    in.stat145Base = 100;
    in.stat147Base = 200;
    in.stat149Base = 300;
    in.stat151Base = 400;
    in.value20 = 200;
    in.stat120Percent = 50;
    in.stat134Percent = 50;
    in.stat124Base = 1000;
    in.stat124BaseAlternate = 2000;
    in.typeStatPercent = 150;
    in.energyShieldRatioOfLife = 20;
    in.monsterLevelImprovement = 3;
    return in;
}

TEST(MonsterStats, BaseStatsOfALevel)
{
    // The vector is compared as it stands, so the order of the stats counts as well as their
    // values. Stat 124 is 1000 * 150 / 100 = 1500.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {329, 5},   {331, 6},   {333, 7},  {3, 14},   {4, 14},   {124, 1500}, {134, 150},
        {120, 170}, {833, 82},  {145, 150}, {147, 300}, {149, 450}, {151, 600},
    };
    EXPECT_EQ(Game::MonsterBaseStats(Level12()), expected);
}

TEST(MonsterStats, VariationsOfTheInputs)
{
    struct Case {
        const char* name;
        void (*change)(Game::MonsterStatInputs&);
        uint32_t stat;
        uint32_t value;
    };
    // Without improvement stat 120 is 120. With 3 percent the factor at level 12 is 142, and 120 *
    // 142 / 100 gives the 170 of the test above. In the wrapping case 2000000000 * 200 leaves
    // 568041472 in 32 bits, and dividing by 100 gives 5680414.
    const Case cases[] = {
        {"alternate base life", [](Game::MonsterStatInputs& in) { in.useAlternateBase = true; }, 124, 3000},
        {"no improvement: the level term alone",
         [](Game::MonsterStatInputs& in) { in.monsterLevelImprovement = 0; }, 120, 120},
        {"a sceptre hand", [](Game::MonsterStatInputs& in) { in.mainHandUnarmedType = 33; }, 4, 3},
        // The content's arithmetic is 32-bit unsigned: a huge product wraps, never traps.
        {"wrapping life", [](Game::MonsterStatInputs& in) { in.stat124Base = 2000000000, in.stat124Percent = 200; },
         124, 5680414},
    };
    for (const Case& c : cases) {
        Game::MonsterStatInputs in = Level12();
        c.change(in);
        std::map<uint32_t, uint32_t> stats;
        // Keyed by stat, so a case does not depend on where in the list its stat stands.
        for (const auto& [stat, value] : Game::MonsterBaseStats(in)) stats[stat] = value;
        EXPECT_EQ(stats.at(c.stat), c.value) << c.name;
    }
}

}  // namespace

namespace {

TEST(MonsterType, LoadingWithoutAVarietyRaisesInsteadOfReadingThroughNull)
{
    Game::ObjectType owner(L"Metadata/Monsters/Rat@5");
    Game::MonsterComponentType type(owner);
    try {
        type.OnLoaded(L"Metadata/Monsters/Rat@5");
        ADD_FAILURE() << "no error";
    } catch (const Resource::Exception& e) {
        EXPECT_EQ(e.Details(), L"Monster type has no variety");
        EXPECT_EQ(e.Name(), L"Metadata/Monsters/Rat@5");
    }
    // The level was stored before the variety was missed, so a failed load leaves the type partly
    // filled.
    EXPECT_EQ(type.level, 5u);
    // The level is checked first: a bad path reports its own error.
    EXPECT_THROW(type.OnLoaded(L"Metadata/Monsters/Rat@0"), Resource::Exception);
    EXPECT_FALSE(Game::ApplyMonsterVariety(type, {}));
    std::vector<std::string> required;
    type.GetRequiredComponents(required);
    // The required components do not depend on a successful load.
    EXPECT_EQ(required, (std::vector<std::string>{"ObjectMagicProperties", "Life", "Actor"}));
}

}  // namespace
