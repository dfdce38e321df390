/*
 * Checks which objects a hostile action may reach, first as bare rules and then on a map.
 * Hand-made facts go through the validity check under four variants, and the radii are checked as
 * percentages change them. The fixture then stands occupants on a small map and runs a radius
 * search for team 1, where side, distance, size and walls decide. That search takes an object's
 * facts from one callback and hands accepted objects to another, which collects them.
 */
#include "actions/Curse.h"
#include "actions/TargetSearch.h"
#include "terrain/TestMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Actions::HostileVariant;
using Actions::TargetFacts;

TargetFacts Monster(uint8_t team, int32_t life = 10)
{
    TargetFacts f;
    f.hasLife = true;
    f.life = life;
    f.hasActor = true;
    f.team = team;
    return f;
}

TargetFacts Chest(bool opened, bool destroys)
{
    TargetFacts f;
    f.hasChest = true;
    f.chestOpened = opened;
    f.openingDestroys = destroys;
    return f;
}

TEST(HostileTargets, SideRulesAndTheFourVariants)
{
    struct Case {
        const char* what;
        TargetFacts facts;
        bool curse, area, attack, line;
    };
    // The facts come in by value, so the change touches only a copy; the comma operator runs it
    // and then returns that copy.
    auto with = [](TargetFacts f, auto change) { return change(f), f; };
    // The asking side is 1 throughout. 0x81 & 0x7f is 1, so that monster counts as an ally. The
    // untargetable row moves to team 3 so that its flag, not its side, rules it out.
    const Case cases[] = {
        {"another side", Monster(2), true, true, true, true},
        {"same side", Monster(1), false, false, false, false},
        // Only the low seven bits name the side.
        {"same low bits", Monster(0x81), false, false, false, false},
        {"dead", Monster(2, 0), false, false, false, false},
        {"closed chest", Chest(false, true), true, true, false, true},
        {"opened chest", Chest(true, false), true, true, false, true},
        {"opened chest that goes", Chest(true, true), false, false, false, false},
        {"neither life nor chest", with(Monster(2), [](TargetFacts& f) { f.hasLife = false; }), false, false, false, false},
        {"living without actor", with(Monster(2), [](TargetFacts& f) { f.hasActor = false; }), false, false, false, true},
        {"mine", with(Monster(2), [](TargetFacts& f) { f.isMine = 1; }), true, true, false, false},
        {"trap", with(Monster(2), [](TargetFacts& f) { f.isTrap = 1; }), true, true, false, false},
        {"npc flag", with(Monster(2), [](TargetFacts& f) { f.npcFlag = true; }), false, false, false, false},
        {"untargetable", with(Monster(1), [](TargetFacts& f) { f.untargetable = 1; f.team = 3; }), false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Actions::IsValidHostileTarget(c.facts, 1, HostileVariant::Curse), c.curse);
        EXPECT_EQ(Actions::IsValidHostileTarget(c.facts, 1, HostileVariant::AreaHit), c.area);
        EXPECT_EQ(Actions::IsValidHostileTarget(c.facts, 1, HostileVariant::Attack), c.attack);
        EXPECT_EQ(Actions::IsValidHostileTarget(c.facts, 1, HostileVariant::Line), c.line);
    }
}

TEST(HostileTargets, AreaAndCurseRadii)
{
    using Actions::AreaHitShape;
    // 15 raised by 50 percent is 22.5, and the expected 22 shows that the fraction is dropped; -60
    // leaves 15 x 0.4 = 6.
    EXPECT_EQ(Actions::AreaHitRadius(AreaHitShape::Ground, 50), 22);
    EXPECT_EQ(Actions::AreaHitRadius(AreaHitShape::Form, 50), 45);
    EXPECT_EQ(Actions::AreaHitRadius(AreaHitShape::Ground, -60), 6);
    EXPECT_EQ(Actions::AreaHitRadius(AreaHitShape::Ground, 0), 15);
    EXPECT_EQ(Actions::CurseRadius(0), 16u);
    EXPECT_EQ(Actions::CurseRadius(50), 24u);
    EXPECT_EQ(Actions::CurseRadius(-100), 0u);
}

// Objects filed on an open 4 x 4-cell map, each hostile to team 1 unless said.
class Search : public ::testing::Test {
protected:
    Search() : map_(Terrain::TestMapBuilder(4, 4).Build()) {}

    // Objects live on the heap, so a returned reference stays good when the vector grows.
    Game::StandingOccupant& Put(Utility::Point p, int32_t size, uint8_t team = 2)
    {
        objects_.push_back(std::make_unique<Game::StandingOccupant>(*map_, p, size, team));
        return *objects_.back();
    }
    std::vector<const Game::PathOccupant*> Gather(Utility::Point centre, uint32_t radius)
    {
        std::vector<const Game::PathOccupant*> found;
        // The facts describe a living monster of the occupant's own team, so life and flags rule
        // nothing out here.
        Actions::GatherTargetsInRadius(
            *map_, centre, radius, 1, HostileVariant::AreaHit,
            [](Game::PathOccupant& o, TargetFacts& facts) { return facts = Monster(o.OccupantTeam()), true; },
            [&](Game::PathOccupant& o) { found.push_back(&o); });
        return found;
    }

    std::unique_ptr<Terrain::TileMap> map_;
    // Declared after the map its objects stand on, so they are destroyed before it.
    std::vector<std::unique_ptr<Game::StandingOccupant>> objects_;
};

TEST_F(Search, ReachesObjectsByRadiusPlusTheirSize)
{
    // Size 5 around a radius-22 search: (22 + 5)^2 = 729 reaches 27 units, not 28;
    // diagonally 19^2 + 19^2 = 722 reaches, 20^2 + 19^2 = 761 does not.
    const auto& in = Put({50 + 27, 40}, 5);
    Put({50, 40 + 28}, 5);
    const auto& diagonal = Put({50 - 19, 40 - 19}, 5);
    Put({50 - 20, 40 + 19}, 5);
    Put({50, 45}, 0, 1);  // own side
    EXPECT_EQ(Gather({50, 40}, 22), (std::vector<const Game::PathOccupant*>{&diagonal, &in}));
}

TEST_F(Search, AWallOnTheProjectileLayerHidesAnObjectInsideTheRadius)
{
    // The map is swapped while nothing stands on it, since objects are built on the current one.
    // The wall at x 45 parts the centre from (40, 40), which is only 10 units away.
    map_ = Terrain::TestMapBuilder(4, 4).Wall({45, 0, 46, 92}, false, true).Build();
    Put({40, 40}, 0);
    const auto& near = Put({55, 40}, 0);
    EXPECT_EQ(Gather({50, 40}, 20), (std::vector<const Game::PathOccupant*>{&near}));
}

}  // namespace
