// Spells with their own start checks, the freezing mine's radius, corpse consumption
// and the zombie boss's extraction.
#include "ProjectileFixture.h"
#include "actions/ActionFactoryRegistry.h"
#include "actions/ActionRegistration.h"
#include "actions/NameIds.h"
#include "actions/monsters/ZombieBossExtract.h"
#include "actions/spells/CheckedSpells.h"
#include "actions/spells/CorpseSpells.h"
#include "objects/CorpseSearch.h"
#include "objects/components/ObjectMagicProperties.h"
#include "objects/pathing/LineWalk.h"
#include "support/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace ProjectileTests;

// These tests build spell actions on the fixture's actor and ask their start checks and casts
// directly, without waiting for a cast to play. Each test paints the ground or places a corpse,
// hands the action its target, point, flags or stats, then compares the answer. Stats reach an
// action through statsOverride, which has to be attached before the check reads them. The corpse
// tests also tick the actor, because the sinking runs as a background child action that outlives
// the OnCast call that started it.
class CheckedSpells : public ProjectileWorld {
protected:
    // A dead object of the team with its corpse usable, and of the rarity when given.
    Game::GameObject& Corpse(Point p, uint8_t team = 2, int32_t rarity = -1)
    {
        Game::GameObject* object;
        // A negative rarity stands for a corpse whose rarity the test does not set, so the plain
        // fixture object will do.
        if (rarity < 0) {
            object = &Place(L"", p, team);
        } else {
            // The counter gives each call its own type name, so one test can make several of these
            // objects.
            object = &Make(Type("Metadata/M" + std::to_string(types_++),
                                L"Positioned { }\r\nStats { stat_248 = 10 }\r\nLife { }\r\nObjectMagicProperties { }\r\nActor { }\r\n"));
            EXPECT_TRUE(static_cast<Game::Positioned&>(object->GetPositioned()).Teleport(p));
            object->SetTeam(team);
            // Only the first byte varies: it carries the rarity, which goes in through the
            // component's own ReadFull rather than a setter.
            const std::vector<uint8_t> state{static_cast<uint8_t>(rarity), 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            auto stream = TestSupport::StreamOf(state);
            Game::GetObjectMagicPropertiesComponent(*object)->ReadFull(*stream);
        }
        // Life is emptied last and for both branches; a test that needs a living object raises it
        // again afterwards.
        Game::GetLifeComponent(*object)->LifeOf().SetCurrent(0);
        return *object;
    }
    // A wall across x = 70.
    void Wall()
    {
        // Both layers are zeroed over the full 460 units of y, so no line from the actor at x =
        // 100 to a point below x = 70 can go round the wall.
        for (int y = 0; y < 20 * 23; ++y) map_.SetGridLayerValue(70, y, 1, 0);
        for (int y = 0; y < 20 * 23; ++y) map_.SetGridLayerValue(70, y, 0, 0);
    }
};

TEST_F(CheckedSpells, TargetPointAndInPlaceChecks)
{
    Wall();
    Game::GameObject& behind = Place(L"", {50, 100});
    struct Case {
        Game::GameObject* target;
        Point point;
        bool inPlace;
        bool targetPoint;  // the target-point check's answer
        bool line;         // the in-place line check's answer
    };
    // The two checks answer separately. The point (50, 100) fails the target-point check without a
    // target, yet passes the line check, which refuses only the row with the in-place flag.
    const Case cases[] = {
        // In the wall without a target: no ground to cast at.
        {nullptr, {70, 100}, false, false, true},
        // A target without the in-place flag passes the target-point check regardless.
        {&behind, {50, 100}, false, true, true},
        // Behind the wall, in place: neither check passes.
        {&behind, {50, 100}, true, false, false},
        {nullptr, {150, 100}, false, true, true},
        {nullptr, {50, 100}, false, false, true},
    };
    for (const Case& c : cases) {
        Actions::MineFreeze mine(*actor_, nullptr);
        mine.SetTargetObject(c.target);
        mine.targetPoint = c.point;
        mine.flags = c.inPlace ? Actions::ActionFlag::StandStill : 0;
        EXPECT_EQ(mine.TargetPointStartCheck(), c.targetPoint) << c.point.x << ' ' << c.inPlace;
        EXPECT_EQ(mine.InPlaceLineStartCheck(), c.line) << c.point.x << ' ' << c.inPlace;
    }
    Actions::TrapBeartrap trap(*actor_, nullptr);
    // The stats are attached by address, so CannotCast can still be set on them afterwards.
    trap.statsOverride = &stats_;
    stats_.Set(Actions::SkillStat::CannotCast, 1);
    EXPECT_FALSE(trap.DoCanStart());
}

// The skills the registry makes with the target-point check: aimed into the wall or
// behind it they do not start (no mana paid, no cast played); aimed at open ground in
// sight they do.
TEST_F(CheckedSpells, GroundTrapsAndSummonsAskTheTargetPointCheck)
{
    // The lookups by name below need the registration to have run, and its result is held until
    // the test ends.
    const auto registration = Actions::RegisterActionTypes();
    Wall();
    const struct {
        Point point;
        bool starts;
    } points[] = {{{70, 100}, false}, {{50, 100}, false}, {{150, 100}, true}};
    for (const char* name : {"TrapGroundFire", "TrapGroundPoison", "RaiseSkeleton", "SummonWaterElementals"}) {
        const Actions::ActionFactory make = Actions::ActionFactoryRegistry::Instance().Find(Actions::NameId16(name), 0);
        // Stops the test here, since the factory is called in the loop that follows.
        ASSERT_NE(make, nullptr) << name;
        for (const auto& c : points) {
            const std::unique_ptr<Actions::Action> action = make(*actor_, nullptr);
            action->targetPoint = c.point;
            // This asks the general CanStart on a plain Action, so it shows that the registry's
            // own product carries the check, not just the spell class.
            EXPECT_EQ(action->CanStart(), c.starts) << name << ' ' << c.point.x;
        }
    }
}

TEST_F(CheckedSpells, RadiiGrowWithTheAreaStat)
{
    stats_.Set(Actions::SkillStat::AreaOfEffect, 25);
    Actions::MineFreeze mine(*actor_, nullptr);
    Actions::TrapBeartrap bear(*actor_, nullptr);
    Actions::TrapConvert convert(*actor_, nullptr);
    for (Actions::SpellAction* spell : std::initializer_list<Actions::SpellAction*>{&mine, &bear, &convert})
        spell->statsOverride = &stats_;
    // The stat leaves the base field alone and is applied when the radius is asked for: 16 * 1.25
    // = 20.
    EXPECT_EQ(mine.mineRadius, 16);
    EXPECT_EQ(mine.GetRadius(), 20u);
    EXPECT_EQ(bear.GetRadius(), 10u);
    EXPECT_EQ(convert.GetRadius(), 18u);
}

TEST_F(CheckedSpells, RevivalNeedsAnOwnCorpseOfAnAllowedRarity)
{
    struct Case {
        uint8_t team;
        int32_t rarity;
        int32_t allowed;  // stat 1073
        bool alive;
        bool starts;
    };
    // The actor's own side is team 1. A rarity passes up to and including the allowed one: 3
    // against 2 is refused, 3 against 3 starts. A corpse without a set rarity passes even at 0,
    // but a corpse of team 2 is refused although 5 is allowed, and so is a living object.
    const Case cases[] = {
        {1, 1, 0, false, false}, {1, 1, 1, false, true},  {1, 3, 2, false, false}, {1, 3, 3, false, true},
        {1, 0, 0, false, true},  {1, -1, 0, false, true}, {2, -1, 5, false, false}, {1, -1, 0, true, false},
    };
    for (const Case& c : cases) {
        Game::GameObject& corpse = Corpse({130, 100}, c.team, c.rarity);
        // Corpse() always returns a dead object, so the row for a living one has to give life
        // back.
        if (c.alive) Game::GetLifeComponent(corpse)->LifeOf().SetCurrent(5);
        stats_.Set(Actions::CheckedSpellStat::MaximumReviveRarity, c.allowed);
        Actions::ReviveSkeleton revive(*actor_, nullptr);
        revive.statsOverride = &stats_;
        revive.SetTargetObject(&corpse);
        revive.targetPoint = {130, 100};
        EXPECT_EQ(revive.DoCanStart(), c.starts) << int(c.team) << ' ' << c.rarity << ' ' << c.allowed;
        // The next row puts its corpse on the same spot, so the used one is told to leave.
        corpse.RequestRemoval();
    }
    // Without a target there is nothing to revive, and the check has to answer false rather than
    // fail.
    Actions::ReviveSkeleton none(*actor_, nullptr);
    EXPECT_FALSE(none.DoCanStart());
}

TEST_F(CheckedSpells, SpectresNeedTheCorpseOfANonUniqueMonster)
{
    // The limit lies between rarity 2 and 3. These corpses are of team 2, which the skeleton
    // revival above refuses, so the side does not matter here.
    const std::pair<int32_t, bool> cases[] = {{-1, true}, {2, true}, {3, false}};
    for (const auto& [rarity, starts] : cases) {
        Game::GameObject& corpse = Corpse({130, 100}, 2, rarity);
        Actions::RaiseSpectre spectre(*actor_, nullptr);
        spectre.SetTargetObject(&corpse);
        EXPECT_EQ(spectre.DoCanStart(), starts) << rarity;
        // The same action with the same target now refuses, so life is read at each check and not
        // remembered from the first.
        Game::GetLifeComponent(corpse)->LifeOf().SetCurrent(3);
        EXPECT_FALSE(spectre.DoCanStart());
        corpse.RequestRemoval();
    }
}

TEST_F(CheckedSpells, AConsumedCorpseSinksOverTwoSecondsInAChild)
{
    Place(L"", {130, 100});  // alive: never consumed
    Actions::TotemConsumeCorpse totem(*actor_, nullptr);
    totem.targetPoint = {130, 100};
    totem.OnCast(Game::AnimationEvent{});
    // A cast that finds no corpse starts no child and leaves the target empty, so the same totem
    // can cast again below.
    EXPECT_EQ(actor_->BackgroundActionCount(), 0u);
    EXPECT_EQ(totem.target, nullptr);

    // Found within 30 units of the target point.
    Game::GameObject& corpse = Corpse({150, 110});
    // From (130, 100) the corpse is 20 and 10 units off, about 22.4 in all; from (110, 100) it is
    // 40 and 10, about 41.2, and out of reach. The living object standing right on the first point
    // is passed over.
    EXPECT_EQ(Game::FindCorpseNear(map_, {130, 100}), &corpse);
    EXPECT_EQ(Game::FindCorpseNear(map_, {110, 100}), nullptr);
    totem.OnCast(Game::AnimationEvent{});
    EXPECT_EQ(totem.target, &corpse);
    EXPECT_EQ(totem.childIndex, 1);
    ASSERT_EQ(actor_->BackgroundActionCount(), 1u);
    const auto& place = static_cast<const Game::Positioned&>(corpse.GetPositioned());
    // The sinking is measured from the ground under the corpse, not from the target point.
    const int32_t base = map_.GetGridHeight(150, 110);
    const struct {
        int32_t sunk;
        float elevation;
    } after[] = {{3, 32.608695f}, {6, 65.21739f}};
    for (const auto& step : after) {
        // Two half-second ticks make the one second that each row stands for.
        actor_->Tick(0.5f);
        actor_->Tick(0.5f);
        EXPECT_EQ(place.Height(), base - step.sunk);
        EXPECT_NEAR(place.Z(), step.elevation, 1e-3f);
    }
    // At exactly 2.0 seconds the child is still running; the next tick, to 2.1, ends it.
    EXPECT_EQ(actor_->BackgroundActionCount(), 1u);
    actor_->Tick(0.1f);
    EXPECT_EQ(actor_->BackgroundActionCount(), 0u);
}

TEST_F(CheckedSpells, ACorpseThatGoesWhileSinkingLeavesTheChildToFinish)
{
    Game::GameObject& corpse = Corpse({130, 100});
    Actions::TotemConsumeCorpse totem(*actor_, nullptr);
    totem.SetTargetObject(&corpse);
    totem.OnCast(Game::AnimationEvent{});
    ASSERT_EQ(actor_->BackgroundActionCount(), 1u);
    actor_->Tick(0.5f);
    // The corpse is asked to leave a quarter of the way through, while the child is still sinking
    // it.
    corpse.RequestRemoval();
    // With the first tick this makes 2.5 seconds, past the two the sinking takes, so a child that
    // still hung on would show.
    for (int i = 0; i < 4; ++i) actor_->Tick(0.5f);
    EXPECT_EQ(actor_->BackgroundActionCount(), 0u);
}

TEST_F(CheckedSpells, TheZombieBossExtractsAtAnyRangeAndTakesItsSwordStanceWhenItHasOne)
{
    Actions::ZombieBossExtract extract(*actor_, nullptr);
    // The largest signed 32-bit value, which in practice sets no limit on the range.
    EXPECT_EQ(extract.GetMaximumDistance(), 0x7fffffffu);
    EXPECT_FALSE(extract.IsInterruptible());
    EXPECT_TRUE(extract.IsUninterruptible());
    extract.Begin();
    // The fixture's actor records the kinds of animation it is asked for, and the last one is the
    // throw.
    EXPECT_EQ(actor_->kinds.back(), Actions::ZombieBossExtract::ThrowKind);
    // The fixture's actor has no "WithSword" stance: it keeps its stance.
    const uint32_t before = actor_->Stance();
    extract.OnAnimationComplete();
    EXPECT_EQ(actor_->Stance(), before);

    auto stances = std::make_shared<TestActors::FixedStances>();
    stances->stances.push_back({L"default", {}, 30.0f});
    stances->stances.push_back({L"WithSword", {}, 30.0f});
    // The stances are changed on the type after the action was made and had completed once. The
    // second completion finds the new one, so the stance is looked up at the call.
    type_->stances = stances;
    extract.OnAnimationComplete();
    EXPECT_TRUE(actor_->IsInStance(L"WithSword"));
}

}  // namespace
