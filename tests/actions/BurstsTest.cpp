// Burst spells: radii, what each burst's circle takes and the ice nova's ring.
#include "ProjectileFixture.h"
#include "actions/ActionRegistration.h"
#include "actions/spells/Bursts.h"
#include "stats/StatSet.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ProjectileTests;

class Bursts : public ProjectileWorld {
protected:
    Bursts() { skill_->stats = &skillStats_; }

    void SetArea(int32_t increase)
    {
        skillStats_.RemoveContributions(Stats::BaseStatSource, Actions::SkillStat::AreaOfEffect);
        skillStats_.AddContribution(Actions::SkillStat::AreaOfEffect, Stats::BaseStatSource, increase);
    }

    // `count` hostile objects on a grid of 12 units around the centre, nearest rows first,
    // each with a waiting hit of sequence 4.
    std::vector<Game::GameObject*> Crowd(Point centre, int count)
    {
        std::vector<Game::GameObject*> placed;
        for (int i = 0; i < count; ++i) {
            const Point p{centre.x - 36 + (i % 7) * 12, centre.y + 12 + (i / 7) * 12};
            placed.push_back(&Place(L"", p));
            Wait(placed.back()->Id());
        }
        return placed;
    }
    void Wait(uint32_t id)
    {
        Game::HitRecord hit;
        hit.sequence = 4;
        hit.target = id;
        // Not yet ready: the hit waits although the action is not the actor's current one.
        hit.ready = 0;
        actor_->AddPendingHit(hit);
    }
    bool Waits(const Game::GameObject& object) const
    {
        return actor_->PendingHits().contains(Game::HitKey{4, 0, 0, object.Id()});
    }

    std::shared_ptr<Actions::Skill> skill_ = std::make_shared<Actions::Skill>();
    Stats::StatSet skillStats_;
};

TEST_F(Bursts, RadiiGrowWithTheAreaStat)
{
    struct Case {
        const char* name;
        int32_t area;
        uint32_t radius;
    };
    const Case cases[] = {
        {"ColdSnap", 0, 15},        {"ColdSnap", 40, 21},        {"ShockNova", 50, 39},
        {"ShockNova", 0, 26},       {"TotemEarthquake", 0, 20},  {"TotemEarthquake", 50, 30},
        {"IceNova", 0, 30},         {"IceNova", -150, 0xFFFFFFF1u},
        {"ShockNova", -200, 42949646u},  // its division alone is unsigned
    };
    for (const Case& c : cases) {
        SetArea(c.area);
        std::unique_ptr<Actions::BurstSpell> burst;
        const std::string name = c.name;
        if (name == "ColdSnap") burst = std::make_unique<Actions::ColdSnap>(*actor_, skill_.get());
        if (name == "ShockNova") burst = std::make_unique<Actions::ShockNova>(*actor_, skill_.get());
        if (name == "TotemEarthquake") burst = std::make_unique<Actions::TotemEarthquake>(*actor_, skill_.get());
        if (name == "IceNova") burst = std::make_unique<Actions::IceNova>(*actor_, skill_.get());
        EXPECT_EQ(burst->GetRadius(), c.radius) << c.name << " " << c.area;
    }
    Actions::ShockNova nova(*actor_, skill_.get());
    EXPECT_EQ(nova.novaRadius, static_cast<int32_t>(0.092f * 355.0f * 0.8f));
    EXPECT_EQ(nova.ringSize, 14);
}

TEST_F(Bursts, ABurstHitsTheFirstTwentyHostilesOfItsCircleAndNoFriend)
{
    SetArea(400);  // radius 75 around the aimed point
    const Point aim{250, 250};
    const std::vector<Game::GameObject*> crowd = Crowd(aim, 22);
    Game::GameObject& friendly = Place(L"", {aim.x, aim.y - 12}, 1);
    Wait(friendly.Id());
    Game::GameObject& far = Place(L"", {aim.x, aim.y - 100});
    Wait(far.Id());
    Actions::ColdSnap snap(*actor_, skill_.get());
    snap.sequenceId = 4;
    snap.targetPoint = aim;
    snap.OnCast(Game::AnimationEvent{});
    const auto waiting = std::count_if(crowd.begin(), crowd.end(), [&](auto* o) { return Waits(*o); });
    EXPECT_EQ(waiting, 2);  // the 21st and 22nd wait for the action's end
    EXPECT_TRUE(Waits(friendly));
    EXPECT_TRUE(Waits(far));

    // Around the caster, an empty circle takes nothing.
    Actions::ShockNova nova(*actor_, skill_.get());
    nova.sequenceId = 4;
    nova.OnCast(Game::AnimationEvent{});
    EXPECT_EQ(actor_->PendingHits().size(), 4u);
}

TEST_F(Bursts, ThreeBurstsHaveSharedFactories)
{
    std::vector<std::string> made;
    for (const Actions::ActionRegistration& row : Actions::ActionRegistrations()) {
        const std::string_view name = row.className;
        if (name != "ColdSnap" && name != "TotemEarthquake" && name != "IceNova" && name != "ShockNova" &&
            name != "Discharge")
            continue;
        const auto action = row.factory(*actor_, skill_.get());
        EXPECT_NE(dynamic_cast<Actions::BurstSpell*>(action.get()), nullptr) << row.name;
        EXPECT_EQ(action->typeId, Actions::NameId16(row.name)) << row.name;
        made.push_back(row.name);
    }
    EXPECT_EQ(made, (std::vector<std::string>{"ColdSnap", "TotemEarthquake", "IceNova"}));
}

TEST_F(Bursts, TheEarthquakeStartsItsAnimationWithoutTurning)
{
    auto& place = static_cast<Game::Positioned&>(shooter_->GetPositioned());
    const float facing = place.Rotation();
    Actions::TotemEarthquake quake(*actor_, skill_.get());
    quake.targetPoint = {100, 300};
    quake.DoBegin();
    EXPECT_EQ(actor_->kinds, (std::vector<uint32_t>{16}));
    EXPECT_EQ(place.Rotation(), facing);
}

TEST_F(Bursts, TheIceNovaRingHitsWhatItReachesAndTheRestAtTheEnd)
{
    Game::GameObject& near = Place(L"", {115, 100});  // 15 away
    Game::GameObject& next = Place(L"", {100, 125});  // 25 away
    Game::GameObject& edge = Place(L"", {129, 100});  // 29 away
    for (const Game::GameObject* o : {&near, &next, &edge}) Wait(o->Id());
    Actions::IceNova nova(*actor_, skill_.get());
    nova.sequenceId = 4;
    nova.OnCast(Game::AnimationEvent{});
    ASSERT_EQ(nova.targetCount, 3);
    EXPECT_EQ(nova.targets[0].objectId, near.Id());
    EXPECT_EQ(nova.targets[0].squaredDistance, 225u);
    EXPECT_EQ(nova.targets[2].objectId, edge.Id());
    nova.Update(0.25f);  // the ring at 15: not past the first yet
    EXPECT_TRUE(Waits(near));
    nova.Update(0.01f);
    EXPECT_FALSE(Waits(near));
    EXPECT_TRUE(Waits(next));
    nova.Update(0.17f);  // 0.43 s: 25.8
    EXPECT_FALSE(Waits(next));
    EXPECT_EQ(nova.nextTarget, 2);
    nova.DoActionComplete();
    EXPECT_FALSE(Waits(edge));
    EXPECT_EQ(nova.targetCount, 0);
    EXPECT_EQ(nova.nextTarget, 0);
    EXPECT_EQ(nova.elapsed, 0.0f);
}

TEST_F(Bursts, TheIceNovaKeepsThirtyTargets)
{
    SetArea(400);  // radius 150
    const std::vector<Game::GameObject*> crowd = Crowd({100, 100}, 32);
    Actions::IceNova nova(*actor_, skill_.get());
    nova.sequenceId = 4;
    nova.OnCast(Game::AnimationEvent{});
    EXPECT_EQ(nova.targetCount, 30);
    EXPECT_TRUE(std::is_sorted(nova.targets.begin(), nova.targets.end(),
                               [](const auto& a, const auto& b) { return a.squaredDistance < b.squaredDistance; }));
    nova.DoActionComplete();
    EXPECT_EQ(std::count_if(crowd.begin(), crowd.end(), [&](auto* o) { return Waits(*o); }), 2);
}

}  // namespace
