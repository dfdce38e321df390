// Skill costs, their payment and the hand of each strike.
#include <gtest/gtest.h>

#include "objects/SkillCosts.h"
#include "actions/WieldedWeapons.h"
#include "stats/SortedStatList.h"

namespace {

Stats::SortedStatList StatList(std::initializer_list<std::pair<uint32_t, int32_t>> pairs)
{
    Stats::SortedStatList list;
    for (const auto& [id, value] : pairs) list.Set(static_cast<Stats::StatId>(id), value);
    return list;
}

TEST(SkillCost, GoldenValues)
{
    struct Case {
        int32_t base;
        std::vector<uint32_t> types;
        std::initializer_list<std::pair<uint32_t, int32_t>> action, owner;
        int32_t expected;
    };
    const Case cases[] = {
        {10, {}, {{796, 30}}, {}, 13},               // a positive change raises the cost
        {10, {}, {{796, -30}}, {}, 7},
        {10, {}, {{796, -100}}, {}, 0},
        {10, {}, {{796, -150}}, {}, 0},
        {20, {17}, {}, {}, 25},                      // 20 % of 123 mana, rounded up
        {20, {17}, {{869, 1}}, {}, 10},              // 20 % of 50 life
        {20, {17}, {}, {{869, 1}}, 10},              // the owner's own life cost
        {10, {16}, {{796, -50}, {871, 30}}, {}, 13}, // type 16 reads its own change stat
        {10, {}, {}, {{884, 1}}, 0},                 // totems, mines and traps pay nothing
        {10, {}, {}, {{339, 1}}, 0},
        {10, {}, {}, {{903, 1}}, 0},
        {-7, {}, {{796, -50}}, {}, -4},              // truncation towards zero
    };
    for (const Case& c : cases) {
        Actions::Skill skill;
        skill.manaCost = c.base;
        skill.activeSkillTypes = c.types;
        const Stats::SortedStatList action = StatList(c.action), owner = StatList(c.owner);
        const Game::CostContext context{&action, &owner, 50, 123};
        EXPECT_EQ(Game::ComputeSkillCost(skill, context), c.expected) << c.base;
    }
}

class Pools : public Game::CostPools {
public:
    bool ChecksCosts() const override { return checks; }
    int32_t Current(bool life) const override
    {
        ++reads;
        return life ? this->life : mana;
    }
    void Add(bool life, int32_t amount) override { (life ? this->life : mana) += amount; }
    bool OwnerCostsLife() const override { return ownerCostsLife; }

    bool checks = true, ownerCostsLife = false;
    int32_t life = 40, mana = 10;
    mutable int reads = 0;
};

TEST(SkillCost, PaymentTakesFromThePoolItTests)
{
    Pools pools;
    EXPECT_TRUE(Game::PayCost(pools, 10, false));
    EXPECT_EQ(pools.mana, 0);
    EXPECT_FALSE(Game::CanPayCost(pools, 1, false));
    EXPECT_FALSE(Game::PayCost(pools, 1, false));
    EXPECT_EQ(pools.mana, 0);
    EXPECT_EQ(pools.life, 40);

    pools.ownerCostsLife = true;  // the owner's own stat sends the cost to life
    EXPECT_TRUE(Game::PayCost(pools, 15, false));
    EXPECT_EQ(pools.life, 25);
    EXPECT_TRUE(Game::PayCost(pools, 5, true));
    EXPECT_EQ(pools.life, 20);

    pools.reads = 0;
    EXPECT_TRUE(Game::PayCost(pools, 0, false));  // nothing to pay: no pool is looked at
    EXPECT_EQ(pools.reads, 0);

    pools.checks = false;  // an unchecked user always pays and is never touched
    EXPECT_TRUE(Game::CanPayCost(pools, 1000, false));
    EXPECT_TRUE(Game::PayCost(pools, 1000, false));
    EXPECT_EQ(pools.life, 20);
    EXPECT_EQ(pools.reads, 0);
}

std::string Strikes(const Actions::Skill& skill, uint16_t sequence, uint32_t main, uint32_t off)
{
    std::string hands;
    for (uint8_t strike = 0; strike < 3; ++strike)
        hands += Actions::ChooseStrikeHand(&skill, {main, off}, sequence, strike) ? 'M' : 'O';
    return hands;
}

TEST(StrikeHand, GoldenValues)
{
    constexpr uint32_t Sword = 3, Axe = 5, Shield = 27, Nothing = 38;
    Actions::Skill any;
    Actions::Skill mainOnly;
    mainOnly.activeSkillTypes = {1, 7};
    Actions::Skill axes;
    axes.weaponRestrictions = {Axe};
    struct Case {
        const Actions::Skill* skill;
        uint16_t sequence;
        uint32_t main, off;
        const char* expected;
    };
    const Case cases[] = {
        {&any, 10, Sword, Axe, "MOM"},
        {&any, 11, Sword, Axe, "OMO"},
        {&any, 10, Sword, Shield, "MMM"},  // never a shield
        {&any, 11, Sword, Shield, "MMM"},
        {&any, 11, Nothing, Axe, "OOO"},   // only the off hand is usable
        {&any, 11, Nothing, Nothing, "MMM"},
        {&mainOnly, 11, Sword, Axe, "MMM"},
        {&axes, 10, Sword, Axe, "OOO"},    // the skill's weapon list
        {&axes, 10, Axe, Axe, "MOM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Strikes(*c.skill, c.sequence, c.main, c.off), c.expected) << c.sequence << ' ' << c.main << ' ' << c.off;
}

}  // namespace
