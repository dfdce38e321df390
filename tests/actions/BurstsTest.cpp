// Burst spells and the charges Discharge needs: radii, what each burst's circle takes,
// the ice nova's ring, and counting and spending charges.
#include "ProjectileFixture.h"
#include "actions/ActionRegistration.h"
#include "actions/lasting/Charges.h"
#include "actions/spells/Bursts.h"
#include "stats/StatSet.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ProjectileTests;

// Spells here read their stats through a skill, not an override. A hit that has left the actor's
// pending list is the sign that a burst took its target.
class Bursts : public ProjectileWorld {
protected:
    Bursts() { skill_->stats = &skillStats_; }

    // The old contribution is removed first, so repeated calls replace the value. Without that, 40
    // followed by 50 would add up to 90.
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
            // Seven objects to a row, from 36 left to 36 right of the centre. The 22nd (i = 21)
            // opens the fourth row at (-36, +48), 60 units away; the 32nd is about 60 away as
            // well, at (0, +60).
            const Point p{centre.x - 36 + (i % 7) * 12, centre.y + 12 + (i / 7) * 12};
            placed.push_back(&Place(L"", p));
            Wait(placed.back()->Id());
        }
        return placed;
    }
    // The child and strike indexes keep their defaults, and Waits looks the hit up under 0 for
    // both. An action must therefore have sequenceId 4 to take these hits.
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
    // The increase is a percentage in whole numbers: 15 with 40 gives 21, 26 with 50 gives 39.
    // Discharge at -150 gives 30 x -50 / 100 = -15, which reads as 0xFFFFFFF1 when unsigned.
    // ShockNova at -200 gives -2600, which wraps to 4294964696 before the division and so ends at
    // 42949646.
    const Case cases[] = {
        {"ColdSnap", 0, 15},        {"ColdSnap", 40, 21},        {"ShockNova", 50, 39},
        {"ShockNova", 0, 26},       {"TotemEarthquake", 0, 20},  {"TotemEarthquake", 50, 30},
        {"IceNova", 0, 30},         {"Discharge", 50, 45},       {"Discharge", -150, 0xFFFFFFF1u},
        {"ShockNova", -200, 42949646u},  // its division alone is unsigned
    };
    for (const Case& c : cases) {
        SetArea(c.area);
        std::unique_ptr<Actions::BurstSpell> burst;
        const std::string name = c.name;
        // Each name in the table needs a line here, because burst is dereferenced right after and
        // would be null for an unknown name.
        if (name == "ColdSnap") burst = std::make_unique<Actions::ColdSnap>(*actor_, skill_.get());
        if (name == "ShockNova") burst = std::make_unique<Actions::ShockNova>(*actor_, skill_.get());
        if (name == "TotemEarthquake") burst = std::make_unique<Actions::TotemEarthquake>(*actor_, skill_.get());
        if (name == "IceNova") burst = std::make_unique<Actions::IceNova>(*actor_, skill_.get());
        if (name == "Discharge") burst = std::make_unique<Actions::Discharge>(*actor_, skill_.get());
        EXPECT_EQ(burst->GetRadius(), c.radius) << c.name << " " << c.area;
    }
    Actions::ShockNova nova(*actor_, skill_.get());
    // The product is about 26.1 and is cut to 26, the base radius used in the table above.
    EXPECT_EQ(nova.novaRadius, static_cast<int32_t>(0.092f * 355.0f * 0.8f));
    EXPECT_EQ(nova.ringSize, 14);
}

TEST_F(Bursts, ABurstHitsTheFirstTwentyHostilesOfItsCircleAndNoFriend)
{
    SetArea(400);  // radius 75 around the aimed point
    const Point aim{250, 250};
    const std::vector<Game::GameObject*> crowd = Crowd(aim, 22);
    // The friend stands 12 units from the aim, well inside the circle, so only its side can spare
    // it. The far object is hostile but 100 units away, beyond the 75.
    Game::GameObject& friendly = Place(L"", {aim.x, aim.y - 12}, 1);
    Wait(friendly.Id());
    Game::GameObject& far = Place(L"", {aim.x, aim.y - 100});
    Wait(far.Id());
    Actions::ColdSnap snap(*actor_, skill_.get());
    snap.sequenceId = 4;
    snap.targetPoint = aim;
    snap.OnCast(Game::AnimationEvent{});
    // Hits that the burst took have left the list, so 20 of the 22 are gone.
    const auto waiting = std::count_if(crowd.begin(), crowd.end(), [&](auto* o) { return Waits(*o); });
    EXPECT_EQ(waiting, 2);  // the 21st and 22nd wait for the action's end
    EXPECT_TRUE(Waits(friendly));
    EXPECT_TRUE(Waits(far));

    // Around the caster, an empty circle takes nothing.
    Actions::ShockNova nova(*actor_, skill_.get());
    // The nova's radius is 26 x 5 = 130 here, and the closest object with a waiting hit is the far
    // one, about 158 from the caster. The four hits are the two left of the crowd, the friend's
    // and the far one's.
    nova.sequenceId = 4;
    nova.OnCast(Game::AnimationEvent{});
    EXPECT_EQ(actor_->PendingHits().size(), 4u);
}

TEST_F(Bursts, EachSharedBurstFactoryMakesItsOwnClass)
{
    std::vector<std::string> made;
    for (const Actions::ActionRegistration& row : Actions::ActionRegistrations()) {
        const std::string_view name = row.className;
        // Rows are picked by class name but compared by their own name, since the type id comes
        // from the latter.
        if (name != "ColdSnap" && name != "TotemEarthquake" && name != "IceNova" && name != "ShockNova" &&
            name != "Discharge")
            continue;
        const auto action = row.factory(*actor_, skill_.get());
        EXPECT_NE(dynamic_cast<Actions::BurstSpell*>(action.get()), nullptr) << row.name;
        EXPECT_EQ(action->typeId, Actions::NameId16(row.name)) << row.name;
        made.push_back(row.name);
    }
    std::sort(made.begin(), made.end());
    // ShockNova passes the filter above but is absent here, so a row with that class would fail
    // the test. Sorting removes the dependence on the registration order.
    EXPECT_EQ(made, (std::vector<std::string>{"ColdSnap", "Discharge", "IceNova", "TotemEarthquake"}));
}

TEST_F(Bursts, TheEarthquakeStartsItsAnimationWithoutTurning)
{
    auto& place = static_cast<Game::Positioned&>(shooter_->GetPositioned());
    const float facing = place.Rotation();
    Actions::TotemEarthquake quake(*actor_, skill_.get());
    // The aim lies away from the caster, so a turn towards it would show in the rotation.
    quake.targetPoint = {100, 300};
    quake.DoBegin();
    // Animation kind 16 is the only one started.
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
    // The cast itself hits nobody. It stores the hostile objects of the circle sorted by squared
    // distance, and the updates then work through them from nextTarget on.
    ASSERT_EQ(nova.targetCount, 3);
    EXPECT_EQ(nova.targets[0].objectId, near.Id());
    EXPECT_EQ(nova.targets[0].squaredDistance, 225u);
    EXPECT_EQ(nova.targets[2].objectId, edge.Id());
    // The ring grows by 60 units a second here, so it stands at exactly 15 after 0.25 s. A target
    // is hit only once the ring has passed its distance, not when it equals it.
    nova.Update(0.25f);  // the ring at 15: not past the first yet
    EXPECT_TRUE(Waits(near));
    // At 0.26 s the ring is at 15.6, past the first target but short of the second at 25.
    nova.Update(0.01f);
    EXPECT_FALSE(Waits(near));
    EXPECT_TRUE(Waits(next));
    nova.Update(0.17f);  // 0.43 s: 25.8
    EXPECT_FALSE(Waits(next));
    // The index now points at the edge object, 29 away, which the ring at 25.8 has not reached.
    EXPECT_EQ(nova.nextTarget, 2);
    // Completion hits whatever the ring has not reached and resets the list, the index and the
    // clock, so that the action starts afresh next time.
    nova.DoActionComplete();
    EXPECT_FALSE(Waits(edge));
    EXPECT_EQ(nova.targetCount, 0);
    EXPECT_EQ(nova.nextTarget, 0);
    EXPECT_EQ(nova.elapsed, 0.0f);
}

TEST_F(Bursts, TheIceNovaRingDividesUnsigned)
{
    // (30 x -101 + 3000) / 100 is 0 as the circle divides, but the ring's unsigned
    // division makes it vast: the first update reaches everything kept.
    SetArea(-101);
    Game::GameObject& kept = Place(L"", {115, 100});
    Wait(kept.Id());
    Actions::IceNova nova(*actor_, skill_.get());
    nova.sequenceId = 4;
    EXPECT_EQ(nova.GetRadius(), 0u);
    // The target is stored by hand because a cast with radius 0 would find nothing. For the ring,
    // -30 wraps to 4294967266, and a hundredth of that is 42949672, so even a step of 0.001 s
    // carries it past 15 units.
    nova.targets[0] = {kept.Id(), 225};
    nova.targetCount = 1;
    nova.Update(0.001f);
    EXPECT_FALSE(Waits(kept));
}

TEST_F(Bursts, TheIceNovaKeepsThirtyTargets)
{
    SetArea(400);  // radius 150
    // All 32 stand within the radius of 150, so the limit alone leaves two out.
    const std::vector<Game::GameObject*> crowd = Crowd({100, 100}, 32);
    Actions::IceNova nova(*actor_, skill_.get());
    nova.sequenceId = 4;
    nova.OnCast(Game::AnimationEvent{});
    EXPECT_EQ(nova.targetCount, 30);
    // The check runs over the whole array and not just targetCount entries, so it relies on the
    // thirty targets filling it.
    EXPECT_TRUE(std::is_sorted(nova.targets.begin(), nova.targets.end(),
                               [](const auto& a, const auto& b) { return a.squaredDistance < b.squaredDistance; }));
    nova.DoActionComplete();
    // The two that were not kept are missed even by the completion and still wait.
    EXPECT_EQ(std::count_if(crowd.begin(), crowd.end(), [&](auto* o) { return Waits(*o); }), 2);
}

// Adds counter buffs to the caster's own Life, where charges are kept as buffs.
class Charges : public Bursts {
protected:
    Game::Life& OwnerLife() { return *Game::GetLifeComponent(*shooter_); }
    // value2 of the buff is the number of charges. Each buff needs its own key, even when two
    // share a definition.
    void AddCounter(uint32_t key, const wchar_t* id, int32_t count)
    {
        const auto table = Data::GetBuffDefinitionsTable(Resource::GetDefaultResourceManager());
        auto buff = std::make_unique<Game::Buff>();
        buff->definition = table->FindById(id);
        buff->value2 = static_cast<uint32_t>(count);
        OwnerLife().AddBuff(key, std::move(buff));
    }
};

TEST_F(Charges, DischargeNeedsAChargeOfAnyKind)
{
    Actions::Discharge discharge(*actor_, skill_.get());
    discharge.targetPoint = {100, 100};
    EXPECT_EQ(Actions::GetEnduranceChargeCount(OwnerLife()), 0);
    EXPECT_FALSE(Actions::HasCounterBuff(OwnerLife(), Actions::ChargeKind::Frenzy));
    EXPECT_FALSE(discharge.CanStart());
    AddCounter(1, L"frenzy_counter", 1);
    EXPECT_TRUE(Actions::HasCounterBuff(OwnerLife(), Actions::ChargeKind::Frenzy));
    EXPECT_EQ(Actions::GetFrenzyChargeCount(OwnerLife()), 1);
    EXPECT_TRUE(discharge.CanStart());
    // The stat forbids the cast although the charge is still there, so both conditions must hold.
    skillStats_.AddContribution(Actions::SkillStat::CannotCast, Stats::BaseStatSource, 1);
    EXPECT_FALSE(discharge.CanStart());
}

TEST_F(Charges, SpendingTakesOneFromTheFirstCounterAndKeepsItAtZero)
{
    AddCounter(1, L"endurance_counter", 2);
    // A second counter of the same kind is never drawn on. The count and the spending look at the
    // first one only, so the third step fails with 0 left although this one still holds 5.
    AddCounter(2, L"endurance_counter", 5);
    AddCounter(3, L"flask_effect_life", 3);  // not a spendable kind
    struct Step {
        uint32_t kind;
        bool spent;
        int32_t left;  // endurance charges after the step
    };
    // The last three steps show that a kind without a usable counter, or no valid kind at all, is
    // refused and changes nothing.
    const Step steps[] = {{1, true, 1}, {1, true, 0}, {1, false, 0}, {2, false, 0}, {4, false, 0}, {0, false, 0}};
    for (const Step& s : steps) {
        EXPECT_EQ(Actions::SpendCharge(OwnerLife(), s.kind), s.spent) << s.kind;
        EXPECT_EQ(Actions::GetEnduranceChargeCount(OwnerLife()), s.left);
    }
    // The actor pays a skill's charges from its own Life.
    AddCounter(4, L"frenzy_counter", 1);
    EXPECT_FALSE(Actions::SpendSkillCharge(*actor_, Actions::ChargeKind::Endurance));
    EXPECT_TRUE(Actions::SpendSkillCharge(*actor_, Actions::ChargeKind::Frenzy));
    EXPECT_EQ(Actions::GetFrenzyChargeCount(OwnerLife()), 0);
    EXPECT_FALSE(Actions::SpendSkillCharge(*actor_, 5));
    // All four buffs remain, so a counter that reaches 0 is not removed.
    EXPECT_EQ(OwnerLife().Buffs().size(), 4u);
    const auto flask = Data::GetBuffDefinitionsTable(Resource::GetDefaultResourceManager())->FindById(L"flask_effect_life");
    // The flask buff is present with a value of 3, but its definition is not a charge counter. An
    // empty definition is refused in the same way.
    EXPECT_FALSE(Actions::SpendCounterCharge(OwnerLife(), flask));
    EXPECT_FALSE(Actions::SpendCounterCharge(OwnerLife(), {}));
}

TEST_F(Charges, DischargeBurstsAroundItsCaster)
{
    SetArea(50);  // 45
    Game::GameObject& inside = Place(L"", {140, 100});
    Game::GameObject& outside = Place(L"", {160, 100});
    Wait(inside.Id());
    Wait(outside.Id());
    Actions::Discharge discharge(*actor_, skill_.get());
    discharge.sequenceId = 4;
    // The aim is far from both objects; the circle of 45 lies around the caster, taking the object
    // at 40 and missing the one at 60.
    discharge.targetPoint = {300, 300};
    discharge.OnCast(Game::AnimationEvent{});
    EXPECT_FALSE(Waits(inside));
    EXPECT_TRUE(Waits(outside));
}

}  // namespace
