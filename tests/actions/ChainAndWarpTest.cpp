// Chain lightning and the lightning warp: where the first bolt goes, how the links
// jump, and the warp's point, delay and timeline.
#include "ProjectileFixture.h"
#include "actions/ActionRegistration.h"
#include "actions/SkillStats.h"
#include "actions/lasting/Arc.h"
#include "actions/lasting/LightningWarp.h"
#include "stats/StatSet.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ProjectileTests;

class ChainAndWarp : public SkilledWorld {
protected:
    void Wait(uint32_t id, uint8_t child, uint8_t strike)
    {
        Game::HitRecord hit;
        hit.sequence = 4;
        hit.childIndex = child;
        hit.strikeIndex = strike;
        hit.target = id;
        hit.ready = 0;
        actor_->AddPendingHit(hit);
    }
    bool Waits(uint32_t id, uint8_t child, uint8_t strike) const
    {
        return actor_->PendingHits().contains(Game::HitKey{4, child, strike, id});
    }
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.05f) actor_->Tick(0.05f);
    }
};

TEST_F(ChainAndWarp, TheFirstBoltGoesNearTheAimOrTheCasterOrToWhatStandsInTheWay)
{
    struct Case {
        Point monster;
        Point aim;
        bool struck;
    };
    const Case cases[] = {
        {{200, 200}, {230, 200}, true},   // 30 from the aim
        {{200, 200}, {245, 200}, false},  // 45 from the aim, far from the caster
        {{130, 100}, {300, 300}, true},   // nothing near the aim, 30 from the caster
    };
    for (const Case& c : cases) {
        Game::GameObject& monster = Place(L"", c.monster);
        Actions::Arc arc(*actor_, skill_.get());
        arc.targetPoint = c.aim;
        arc.DoBegin();
        EXPECT_EQ(arc.target, c.struck ? &monster : nullptr) << c.aim.x;
        EXPECT_TRUE(static_cast<Game::Positioned&>(monster.GetPositioned()).Teleport({440, 20 + 20 * types_}));
    }

    // A hostile object on the way to the aimed one is struck instead.
    Game::GameObject& aimed = Place(L"", {200, 100});
    Game::GameObject& between = Place(L"", {150, 100});
    Actions::Arc arc(*actor_, skill_.get());
    arc.SetTargetObject(&aimed);
    arc.targetPoint = {200, 100};
    arc.DoBegin();
    EXPECT_EQ(arc.target, &between);
    EXPECT_EQ(arc.targetPoint, (Point{150, 100}));
}

TEST_F(ChainAndWarp, TheChainJumpsOncePerLinkUpToItsStatAndKeysEachJumpApart)
{
    SetStat(Actions::ArcConstants::JumpsStat, 3);
    std::vector<Game::GameObject*> row;
    for (int i = 0; i < 6; ++i) {
        row.push_back(&Place(L"", {140 + 30 * i, 100}));
        for (uint8_t child = 1; child <= 6; ++child) Wait(row.back()->Id(), child, static_cast<uint8_t>(child - 1));
    }
    Actions::Arc arc(*actor_, skill_.get());
    arc.sequenceId = 4;
    arc.SetTargetObject(row[0]);
    arc.OnCast(Game::AnimationEvent{});
    EXPECT_EQ(arc.childIndex, 0);
    Run(1.0f);
    const auto links = Children<Actions::Arc>();
    ASSERT_EQ(links.size(), 4u);
    for (size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(links[i]->childIndex, i + 1);
        EXPECT_EQ(links[i]->chainIndex, static_cast<int32_t>(i));
        EXPECT_EQ(links[i]->target, row[i]);
        EXPECT_TRUE(links[i]->chainEnded);
        // A link copies its parent after the parent's strike: its strike index is one more.
        EXPECT_FALSE(Waits(row[i]->Id(), static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i))) << i;
    }
    EXPECT_TRUE(Waits(row[4]->Id(), 5, 4));
    EXPECT_EQ(links[3]->struckIds.size(), 3u);
}

TEST_F(ChainAndWarp, TheNextTargetIsTheLastUnstruckOneElseTheNearestStruck)
{
    Game::GameObject& struck = Place(L"", {200, 200});
    Game::GameObject& near = Place(L"", {200, 180});
    Game::GameObject& later = Place(L"", {200, 240});
    Actions::Arc arc(*actor_, skill_.get());
    arc.struckIds = {struck.Id()};
    // Both unstruck: the one later in the map's order, though farther.
    EXPECT_EQ(arc.FindChainTarget({200, 200}, 50, &struck), &later);
    // All struck: the nearest, which may be the one just struck.
    arc.struckIds = {struck.Id(), near.Id(), later.Id()};
    EXPECT_EQ(arc.FindChainTarget({200, 200}, 50, &struck), &near);
    EXPECT_EQ(arc.FindChainTarget({200, 200}, 50, nullptr), &struck);
    Place(L"", {300, 300}, 1);  // a friend is never chosen
    EXPECT_EQ(arc.FindChainTarget({300, 300}, 5, nullptr), nullptr);
}

TEST_F(ChainAndWarp, AShortWarpGoesThirtyUnitsAndAWallStopsIt)
{
    Actions::LightningWarp warp(*actor_, skill_.get());
    warp.targetPoint = {110, 100};
    warp.DoBegin();
    EXPECT_EQ(warp.targetPoint, (Point{130, 100}));
    warp.targetPoint = {100, 100};
    warp.DoBegin();
    EXPECT_EQ(warp.targetPoint, (Point{130, 100}));
    warp.targetPoint = {106, 108};
    warp.DoBegin();
    EXPECT_EQ(warp.targetPoint, (Point{118, 124}));
    EXPECT_EQ(warp.GetWarpRadius(), 16);

    // A wall across the way: the last point before it, and no start through it.
    for (int32_t y = 90; y <= 110; ++y) map_.SetGridLayerValue(115, y, 1, 0);
    warp.targetPoint = {160, 100};
    EXPECT_FALSE(warp.DoCanStart());
    warp.DoBegin();
    EXPECT_EQ(warp.targetPoint, (Point{114, 100}));
}

TEST_F(ChainAndWarp, TheWarpWaitsForItsDistanceAndStrikesThreeTimes)
{
    SetStat(Actions::WarpConstants::DelayIncreaseStat, 50);
    Game::GameObject& near = Place(L"", {225, 100});
    for (uint8_t strike = 0; strike < 3; ++strike) Wait(near.Id(), 1, strike);
    Actions::LightningWarp warp(*actor_, skill_.get());
    warp.sequenceId = 4;
    warp.targetPoint = {220, 100};
    EXPECT_TRUE(warp.DoCanStart());
    // 120 units at the default speed of 24, half as long again.
    warp.OnCast(Game::AnimationEvent{});
    auto children = Children<Actions::LightningWarp>();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_FLOAT_EQ(children[0]->warpDelay, 7.5f);
    EXPECT_FALSE(warp.DoCanStart());  // a second warp while one runs

    Actions::LightningWarp& child = *children[0];
    child.SetWarpDelay(0.5f);
    child.Update(0.2f);
    EXPECT_TRUE(child.preWarpDone);
    EXPECT_EQ(child.strikeIndex, 1);
    child.Update(0.4f);
    EXPECT_EQ(child.strikeIndex, 2);
    EXPECT_FLOAT_EQ(child.burstDelay, 0.34f);
    EXPECT_TRUE(Waits(near.Id(), 1, 2));
    child.Update(0.34f);
    EXPECT_TRUE(child.ended);
    EXPECT_FALSE(Waits(near.Id(), 1, 2));
    child.Update(0.1f);
    EXPECT_TRUE(Children<Actions::LightningWarp>().empty());
    EXPECT_TRUE(warp.DoCanStart());
}

TEST_F(ChainAndWarp, BothHaveSharedFactories)
{
    for (const char* name : {"Arc", "LightningWarp"}) {
        const auto row = std::find_if(Actions::ActionRegistrations().begin(), Actions::ActionRegistrations().end(),
                                      [&](const auto& r) { return std::string_view(r.name) == name; });
        ASSERT_NE(row, Actions::ActionRegistrations().end()) << name;
        EXPECT_EQ(row->factory(*actor_, skill_.get())->typeId, Actions::NameId16(name));
        for (const auto& missing : Actions::MissingRegistrations()) EXPECT_NE(missing.name, name);
    }
}

}  // namespace
