// Monster projectiles, the spark, monster spells and aura casts on an actor over a
// painted world.
#include "ProjectileFixture.h"
#include "actions/ActionRegistration.h"
#include "actions/AuraAction.h"
#include "actions/monsters/MonsterProjectiles.h"
#include "actions/monsters/MonsterSpells.h"
#include "actions/monsters/Spark.h"
#include "objects/Buff.h"
#include "objects/pathing/LineWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Utility::Point;

// Stage for the skill tests: the actor of the base world plus one bare projectile type, with
// helpers that give an action its projectile object, launch sparks and move time on. Stats live in
// stats_, which an action reads through its statsOverride pointer, so a test sets them before the
// call that uses them.
class MonsterSkills : public ProjectileTests::ProjectileWorld {
protected:
    MonsterSkills()
    {
        // A projectile needs nothing but a position here, so the type carries that single
        // component.
        projectileType_ = Type("Metadata/Projectiles/Flier", L"Positioned { }\r\n");
        // The local player's actions start without waiting for the server.
        actor_->Components().checksCosts = true;
    }

    // The cast is unchecked: it holds only for an object whose position component is a
    // Game::Positioned.
    static Game::Positioned& Placed(const Game::GameObject& object)
    {
        return static_cast<Game::Positioned&>(object.GetPositioned());
    }
    // Objects start asleep; a flying one is ticked.
    void Wake(const Game::GameObject& object)
    {
        Game::WorldObjectManager& manager = world_.GetObjectManager();
        // The check lets the helper be called for an object that is already awake.
        if (manager.IsAsleep(object.Id())) manager.Wake(object.Id());
    }
    // A projectile object at p of size 2 given to the action, which hears its moves.
    Game::GameObject& Attach(Actions::ProjectileAction& action, Point p)
    {
        Game::GameObject& object = Make(projectileType_);
        EXPECT_TRUE(Placed(object).Teleport(p));
        // SetSize takes one more than the size meant, so 3 gives the size of 2.
        Placed(object).SetSize(3);
        Wake(object);
        action.AttachProjectileObject(object);
        // The listener is registered by address, so the action must stay where it is while its
        // object moves. LaunchSpark meets this: moving the unique_ptr passes on ownership but
        // leaves the spark in place.
        Placed(object).AddListener(&action);
        return object;
    }
    // A spark from p towards t, living in the actor's background list.
    Actions::Spark& LaunchSpark(Point p, Point t, uint16_t sequence)
    {
        auto spark = std::make_unique<Actions::Spark>(*actor_, nullptr);
        spark->statsOverride = &stats_;
        spark->sequenceId = sequence;
        // Taken before the move below empties the pointer.
        Actions::Spark& launched = *spark;
        Attach(launched, p);
        // The spark joins the list before it is launched, because a launch from a blocked place
        // can end it at once and take it off the actor again. In that case the returned reference
        // must not be used.
        actor_->AddBackgroundAction(std::move(spark));
        launched.LaunchProjectile(t, 0, 40.0f, 1);
        return launched;
    }
    // Advances the world first and the actor second by the same time, so projectile objects have
    // moved when the actor's actions get their turn.
    void Step(float seconds)
    {
        world_.GetObjectManager().Tick(seconds);
        actor_->Tick(seconds);
    }
    // The spark object's positions after each of `frames` steps of 0.05 s.
    std::vector<Point> Route(Actions::Spark& spark, int frames)
    {
        std::vector<Point> route;
        // The pointer is read once, so the spark must outlive all the steps: 20 frames take 1 s
        // and need a lifetime above that.
        Game::GameObject* object = spark.projectileObject;
        for (int frame = 0; frame < frames; ++frame) {
            Step(0.05f);
            route.push_back(Placed(*object).Position());
        }
        return route;
    }

    // Set once in the constructor; Attach makes a fresh object of it on each call.
    Game::GameObjectTypeHandle projectileType_;
};

TEST_F(MonsterSkills, MonsterProjectilesChooseTheirObjectRangeAndCast)
{
    EXPECT_EQ(Actions::SandSpitterPath(0), L"Metadata/Projectiles/SandSpitter");
    EXPECT_EQ(Actions::SandSpitterPath(4), L"Metadata/Projectiles/SandSpitterChaos");
    EXPECT_EQ(Actions::SandSpitterPath(7), L"Metadata/Projectiles/Fireball");

    // The two stats differ so that a result shows its source: the spitter's maximum of 44 is
    // Reach, while the 120 and 85 of other rows equal neither.
    stats_.Set(Actions::ProjectileStat::Range, 20);
    stats_.Set(Actions::SkillStat::Reach, 44);
    Actions::MonsterBolt wave(*actor_, nullptr, Actions::MonsterBoltRows[0]);
    Actions::MonsterBolt skeleton(*actor_, nullptr, Actions::MonsterBoltRows[1]);
    Actions::MonsterBolt minion(*actor_, nullptr, Actions::MonsterBoltRows[4]);
    Actions::MonsterSpit spitter(*actor_, nullptr, Actions::MonsterSpitRows[0]);
    Actions::MonsterSpit insect(*actor_, nullptr, Actions::MonsterSpitRows[2]);
    const std::vector<Actions::ProjectileAction*> all{&wave, &skeleton, &minion, &spitter, &insect};
    // All five share one set of stats by pointer, so a later Set reaches actions that already
    // exist.
    for (Actions::ProjectileAction* action : all) action->statsOverride = &stats_;
    EXPECT_EQ(wave.GetMinimumDistance(), 4u);
    EXPECT_EQ(wave.GetMaximumDistance(), 30u);
    EXPECT_EQ(skeleton.GetMaximumDistance(), 120u);
    EXPECT_EQ(minion.GetMaximumDistance(), 85u);
    EXPECT_EQ(spitter.GetMaximumDistance(), 44u);
    EXPECT_EQ(insect.GetMaximumDistance(), 120u);
    EXPECT_TRUE(spitter.FacesAwayFromTarget());
    EXPECT_FALSE(insect.FacesAwayFromTarget());
    EXPECT_EQ(minion.GetProjectileObjectPath(), L"Metadata/Projectiles/IncaMinionProjectile");
    // The path is worked out on each call: the same objects now name other projectiles, without
    // being built again.
    stats_.Set(Actions::ProjectileVariantStat, 1);
    EXPECT_EQ(minion.GetProjectileObjectPath(), L"Metadata/Projectiles/IncaBossMinionProjectile");
    EXPECT_EQ(spitter.GetProjectileObjectPath(), L"Metadata/Projectiles/SandSpitterFire");
    EXPECT_EQ(skeleton.GetProjectileObjectPath(), L"Metadata/Projectiles/SkeletonProjectileFire");

    // Casting forbidden: the bolts cannot start, the spits (attacks) can.
    stats_.Set(Actions::SkillStat::CannotCast, 1);
    EXPECT_FALSE(wave.CanStart());
    EXPECT_TRUE(spitter.CanStart());
    stats_.Set(Actions::SkillStat::CannotCast, 0);
    // Begin is called directly, past the queue, so the last recorded kind is the one this action
    // chose.
    wave.Begin();
    EXPECT_EQ(actor_->kinds.back(), Actions::SpellProjectileKind::SpellProjectile);
    minion.Begin();
    // This row is a bolt like the first, yet it starts the melee kind.
    EXPECT_EQ(actor_->kinds.back(), Actions::SpellProjectileKind::Melee);
}

TEST_F(MonsterSkills, TheBossFansItsProjectilesAroundTheFacingAndCastsOnlyInItsStance)
{
    // The third projectile (two fired before) flies at facing - 3 pi / 21, whatever
    // its drawn length.
    for (const uint32_t seed : {1u, 77u}) {
        const Actions::FanLaunch fan = Actions::PlanFan({200, 200}, 0.0f, 2, seed);
        // The fan moves by 2 pi / 21 per projectile: none fired gives -7 pi / 21, two fired give
        // -3 pi / 21. A negative angle comes back with a full turn added, here -0.4488 as 5.8344.
        EXPECT_NEAR(fan.angle, 6.283185f - 3.0f * 3.14159265f / 21.0f, 1e-5f);
        EXPECT_EQ(fan.start, (Point{200 - 5, 200 - 10}));
        const float dx = static_cast<float>(fan.end.x - 200), dy = static_cast<float>(fan.end.y - 200);
        const float length = std::sqrt(dx * dx + dy * dy);
        // The end is a whole grid point, so its measured length and angle are slightly off the
        // drawn ones. At a length of 20, one unit sideways already turns the angle by about 0.05,
        // hence the tolerance of 0.1 below.
        EXPECT_GE(length, 19.0f);
        EXPECT_LT(length, 91.0f);
        // y grows southwards, so atan2(dx, -dy) measures clockwise from north, as the facing does.
        EXPECT_NEAR(std::atan2(dx, -dy), -3.0f * 3.14159265f / 21.0f, 0.1f);
    }
    // The first of a cast flies at facing - 7 pi / 21.
    EXPECT_NEAR(Actions::PlanFan({0, 0}, 1.0f, 0, 3).angle, 6.283185f + 1.0f - 7.0f * 3.14159265f / 21.0f, 1e-5f);

    // The flag chooses between two variants with opposite answers to the stance: in each of the
    // two stances tried, just one of them can start.
    Actions::IncaBossFan spray(*actor_, nullptr, false);
    Actions::IncaBossFan summon(*actor_, nullptr, true);
    EXPECT_FALSE(spray.CanStart());  // in "default", not "stance3"
    EXPECT_TRUE(summon.CanStart());
    actor_->SetStanceByName(L"stance3");
    EXPECT_TRUE(spray.CanStart());
    EXPECT_FALSE(summon.CanStart());
    EXPECT_FALSE(spray.UsesHeight());

    // Cast onto the actor's own point the spray is placed but not launched.
    spray.firedCount = 2;
    spray.targetPoint = body_.position;
    Game::GameObject& still = Attach(spray, {200, 200});
    spray.LaunchProjectile({0, 0}, 0, 50.0f, 1);
    // The start is the object's (200, 200) shifted by (-5, -10), as in the plan above; the {0, 0}
    // passed in plays no part in it.
    EXPECT_EQ(Placed(still).Position(), (Point{195, 190}));
    EXPECT_FALSE(Placed(still).Walking());

    Actions::IncaBossFan thrown(*actor_, nullptr, false);
    thrown.firedCount = 2;
    // The only change from the case before is a target away from the actor, and that is what makes
    // the object walk.
    thrown.targetPoint = {300, 300};
    Game::GameObject& flying = Attach(thrown, {200, 200});
    thrown.LaunchProjectile({0, 0}, 0, 50.0f, 1);
    EXPECT_EQ(Placed(flying).Position(), (Point{195, 190}));
    EXPECT_TRUE(Placed(flying).Walking());
}

TEST_F(MonsterSkills, TheDemonShootsFromAlternateSides)
{
    // The registry can find the factory only after registration.
    Actions::RegisterActionTypes();
    auto made = Actions::ActionFactoryRegistry::Instance().Find(Actions::NameId16("RangedDemonFemaleProjectile"), 3);
    ASSERT_NE(made, nullptr);
    auto action = made(*actor_, nullptr);
    // The factory returns a general action; the cast relies on this name being registered for
    // exactly this class.
    auto& demon = static_cast<Actions::RangedDemonFemaleProjectile&>(*action);
    EXPECT_EQ(demon.sideFlag, 1);
    EXPECT_TRUE(demon.mainHand);

    // Facing north: the right side first, 8 units east; aimed 1.1 times as far along
    // the facing, cut to 150 units from the start.
    body_.rotation = 0.0f;
    Game::GameObject& first = Attach(demon, {200, 200});
    demon.LaunchProjectile({200, 150}, 0, 60.0f, 1);
    EXPECT_EQ(Placed(first).Position(), (Point{208, 200}));
    // From the start at (208, 200) the end (189, 51) lies 19 west and 149 north, a length of about
    // 150.2, which is the 150 limit on whole grid points. The path crosses the middle line x = 200
    // because the start is beside it.
    EXPECT_EQ(Placed(first).Walk().EndX(), 200 - 11);
    EXPECT_EQ(Placed(first).Walk().EndY(), 200 - 149);

    // Each firing swaps the side (no projectile row is needed for that).
    demon.Fire(Game::AnimationEvent{});
    EXPECT_EQ(demon.sideFlag, 0);
    demon.Fire(Game::AnimationEvent{});
    EXPECT_EQ(demon.sideFlag, 1);
    // Two firings brought the flag back to 1, so the left side is chosen by hand.
    demon.sideFlag = 0;
    // The first object is let go before the second is attached, so the launch below moves the
    // second one.
    demon.ReleaseProjectileObject();
    Game::GameObject& second = Attach(demon, {200, 200});
    demon.LaunchProjectile({200, 150}, 0, 60.0f, 1);
    // The left side mirrors the right: 8 units west of 200.
    EXPECT_EQ(Placed(second).Position(), (Point{192, 200}));
}

TEST_F(MonsterSkills, SparksWithEqualSeedsWalkEqualRoutes)
{
    stats_.Set(Actions::SparkLifetimeStat, 3000);
    // Route returns copied positions, so this spark may fly on while the next two are recorded.
    // The third argument is the sequence id, the only thing that differs in the last launch.
    const std::vector<Point> first = Route(LaunchSpark({200, 200}, {260, 200}, 9), 20);
    const std::vector<Point> again = Route(LaunchSpark({200, 200}, {260, 200}, 9), 20);
    const std::vector<Point> other = Route(LaunchSpark({200, 200}, {260, 200}, 10), 20);
    ASSERT_EQ(first.size(), 20u);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    // The first leg heads for the target, 15 to 25 units long.
    EXPECT_GT(first[3].x, 200);
}

TEST_F(MonsterSkills, ASparkLivesForItsLifetimeAndForgetsItsHitsOncePerSecond)
{
    // 3 s is longer than the 1.9 s stepped below, so the spark is still there when its hit list is
    // asked.
    stats_.Set(Actions::SparkLifetimeStat, 3000);
    Actions::Spark& wandering = LaunchSpark({200, 200}, {260, 200}, 3);
    // Entered by hand, so no collision is needed to fill the list.
    wandering.AddToHitSet(99);
    for (int frame = 0; frame < 18; ++frame) Step(0.05f);
    // Within the first second no leg end may empty the list.
    EXPECT_TRUE(wandering.IsInHitSet(99));
    // Every leg lasts under 0.8 s: one ended between 1 s and 1.9 s.
    for (int frame = 0; frame < 20; ++frame) Step(0.05f);
    EXPECT_FALSE(wandering.IsInHitSet(99));
    // Removed so that the counts below concern the second spark alone; the reference is not used
    // after this.
    actor_->RemoveBackgroundAction(wandering);

    stats_.Set(Actions::SparkLifetimeStat, 1500);
    Actions::Spark& spark = LaunchSpark({200, 200}, {260, 200}, 3);
    // The stat is in milliseconds and the field in seconds.
    EXPECT_FLOAT_EQ(spark.remainingLifetime, 1.5f);
    // 29 steps make 1.45 s, just short of the lifetime. Two more make 1.55 s, one step past it, so
    // rounding in the summed steps cannot decide the result. After that only the count is read,
    // since the list owned the spark.
    for (int frame = 0; frame < 29; ++frame) Step(0.05f);
    EXPECT_EQ(actor_->BackgroundActionCount(), 1u);
    EXPECT_EQ(spark.finished, 0);
    for (int frame = 0; frame < 2; ++frame) Step(0.05f);
    EXPECT_EQ(actor_->BackgroundActionCount(), 0u);
}

TEST_F(MonsterSkills, ASparkSpawnedInABlockedPlaceMovesOntoItsCasterOrEnds)
{
    stats_.Set(Actions::SparkLifetimeStat, 1000);
    map_.SetGridLayerValue(200, 200, 0, 1);
    Actions::Spark& moved = LaunchSpark({200, 200}, {260, 200}, 3);
    EXPECT_EQ(moved.finished, 0);
    // The launch point is blocked, so the spark starts from the caster's position instead of
    // ending.
    EXPECT_EQ(Placed(*moved.projectileObject).Position(), body_.position);
    actor_->RemoveBackgroundAction(moved);

    // With the caster's cell blocked as well, there is no place left to fall back to.
    map_.SetGridLayerValue(body_.position.x, body_.position.y, 0, 1);
    // Ended at once: it has left the actor.
    LaunchSpark({200, 200}, {260, 200}, 4);
    EXPECT_EQ(actor_->BackgroundActionCount(), 0u);
}

TEST_F(MonsterSkills, ASparkAimedAtItsOwnSpotSetsOutWithoutADivisionByZero)
{
    EXPECT_EQ(Actions::FirstSparkLeg({50, 60}, {50, 60}, 20.0f), (Point{50, 60}));
    // The target is 100 units off along y, and the leg covers 20 of them: 60 becomes 80. With both
    // points equal there is no direction, and the start itself comes back.
    EXPECT_EQ(Actions::FirstSparkLeg({50, 60}, {50, 160}, 20.0f), (Point{50, 80}));
    stats_.Set(Actions::SparkLifetimeStat, 1000);
    Actions::Spark& spark = LaunchSpark({200, 200}, {200, 200}, 5);
    EXPECT_EQ(spark.finished, 0);
    const std::vector<Point> route = Route(spark, 10);
    // The leg of length zero must not leave the spark stuck: within 0.5 s it has wandered off.
    EXPECT_NE(route.back(), (Point{200, 200}));
    stats_.Set(Actions::ProjectileVariantStat, 1);
    EXPECT_EQ(spark.GetProjectileObjectPath(), L"Metadata/Projectiles/SkeletonSpark");
}

TEST_F(MonsterSkills, ASummonLandsWithinRangeOrWalksBackToWhereItFits)
{
    // Builds a fresh summon each time and returns the target point as DoBegin left it, which may
    // differ from the one given.
    auto begin = [&](Point target) {
        Actions::RaiseSkeleton summon(*actor_, nullptr, Actions::NameId16("RaiseSkeleton"));
        summon.targetPoint = target;
        summon.DoBegin();
        return summon.targetPoint;
    };
    // The caster stands at x 100, so a target 100 units away is pulled in to 60 units.
    EXPECT_EQ(begin({200, 100}), (Point{160, 100}));
    // Blocked at 60 and 59: the first point back that fits.
    for (int32_t x = 157; x <= 160; ++x) map_.SetGridLayerValue(x, 100, 0, 0);
    // The walk back starts at 160 and passes the four blocked cells down to 157.
    EXPECT_EQ(begin({200, 100}), (Point{156, 100}));
    // 40 away it keeps its point however blocked.
    map_.SetGridLayerValue(140, 100, 0, 0);
    EXPECT_EQ(begin({140, 100}), (Point{140, 100}));
    // Nothing fits back to the caster: the caster's own position.
    for (int32_t x = 100; x <= 160; ++x) map_.SetGridLayerValue(x, 100, 0, 0);
    EXPECT_EQ(begin({200, 100}), body_.position);
}

TEST_F(MonsterSkills, CorpsesOfMonstersOnlyAndInSightWhenCastInPlace)
{
    // The counter gives each corpse its own type name, so the differing Life settings do not
    // collide.
    auto corpse = [&](const std::wstring& extra, Point p) -> Game::GameObject& {
        const auto type = Type("Metadata/C" + std::to_string(types_++),
                               L"Positioned { }\r\nStats { }\r\nLife { " + extra + L" }\r\n");
        Game::GameObject& object = Make(type);
        EXPECT_TRUE(Placed(object).Teleport(p));
        return object;
    };
    Game::GameObject& living = Place(L"", {120, 100});
    Game::GameObject& dead = corpse(L"", {130, 100});
    Game::GameObject& spent = corpse(L"corpse_usable = false", {140, 100});
    // The objects are made alive; emptying their life is what turns them into corpses.
    Game::GetLifeComponent(dead)->LifeOf().SetCurrent(0);
    Game::GetLifeComponent(spent)->LifeOf().SetCurrent(0);
    const Actions::MonsterSpellRow& zombie = Actions::MonsterSpellRows[5];
    // Rows are taken by index, so a reordered table stops the test here instead of testing another
    // spell.
    ASSERT_EQ(zombie.name, "RaiseZombie");
    auto starts = [&](Game::GameObject* target, bool inPlace) {
        Actions::MonsterSpell raise(*actor_, nullptr, zombie);
        raise.SetTargetObject(target);
        if (target) raise.targetPoint = Placed(*target).Position();
        raise.flags = inPlace ? Actions::ActionFlag::StandStill : 0;
        return raise.CanStart();
    };
    EXPECT_FALSE(starts(nullptr, false));
    EXPECT_FALSE(starts(&living, false));
    EXPECT_FALSE(starts(&spent, false));
    EXPECT_TRUE(starts(&dead, false));
    // A wall between: only a cast in place looks.
    for (int32_t y = 90; y <= 110; ++y) map_.SetGridLayerValue(125, y, 1, 0);
    EXPECT_TRUE(starts(&dead, false));
    EXPECT_FALSE(starts(&dead, true));

    // MassPower and MassFrenzy: one class, their own type ids.
    Actions::MonsterSpell power(*actor_, nullptr, Actions::MonsterSpellRows[3]);
    Actions::MonsterSpell frenzy(*actor_, nullptr, Actions::MonsterSpellRows[1]);
    EXPECT_EQ(power.typeId, Actions::NameId16("MassPower"));
    EXPECT_EQ(frenzy.typeId, Actions::NameId16("MassFrenzy"));
    Actions::MonsterSpell sereth(*actor_, nullptr, Actions::MonsterSpellRows[13]);
    EXPECT_EQ(sereth.GetMaximumDistance(), 0u);
    Actions::MonsterSpell mines(*actor_, nullptr, Actions::MonsterSpellRows[11]);
    // For this row the answer follows the actor's server flag: false until it is set.
    EXPECT_FALSE(mines.QueryActorState());
    actor_->SetServerFlag(true);
    EXPECT_TRUE(mines.QueryActorState());
}

TEST_F(MonsterSkills, AnAuraFromTheSameSkillEndsFreeAndWithoutACast)
{
    const auto table = Data::GetBuffDefinitionsTable(Resource::GetDefaultResourceManager());
    // The action gets only a raw pointer to the skill, so this owner has to outlive each cast.
    auto skill = std::make_shared<Actions::Skill>();
    skill->id = 40;
    skill->hasRow = true;
    skill->manaCost = 10;
    // The owner id and the skill id are the two values the cases vary. Each buff goes in under key
    // 1, which is the key removed between cases.
    auto give = [&](uint32_t owner, uint16_t fromSkill) {
        auto buff = std::make_unique<Game::Buff>();
        buff->definition = table->RowAt(0);  // player_aura_speed
        buff->ownerId = owner;
        buff->value4 = fromSkill;
        Game::GetLifeComponent(*shooter_)->AddBuff(1, std::move(buff));
    };
    auto cast = [&] {
        auto aura = std::make_unique<Actions::AuraAction>(*actor_, skill.get(), Actions::NameId16("CastAuraSpeed"),
                                                          L"player_aura_speed");
        EXPECT_EQ(aura->GetAuraCode(), 28);
        // Read before queueing: the action is moved away there and may already be over when
        // QueueAction returns.
        const int32_t cost = aura->GetManaCost();
        // Cleared so that the list afterwards holds the kinds of this cast alone.
        actor_->kinds.clear();
        aura->flags = Actions::ActionFlag::StandStill;
        actor_->SetStartDelay(0.0f);
        EXPECT_TRUE(actor_->QueueAction(std::move(aura)));
        return cost;
    };
    // Cast by another object: not this actor's aura.
    give(shooter_->Id() + 1000, 40);
    EXPECT_EQ(cast(), 10);
    EXPECT_EQ(actor_->kinds, (std::vector<uint32_t>{Actions::SpellBuffKind}));
    actor_->EndCurrentAction();
    Game::GetLifeComponent(*shooter_)->RemoveBuff(1);
    // From another skill of the actor: free, and cast.
    give(shooter_->Id(), 41);
    // The owner alone decides the cost: skill 41 is not the one cast, but the aura is the actor's
    // own.
    EXPECT_EQ(cast(), 0);
    EXPECT_EQ(actor_->kinds, (std::vector<uint32_t>{Actions::SpellBuffKind}));
    actor_->EndCurrentAction();
    Game::GetLifeComponent(*shooter_)->RemoveBuff(1);
    // From this skill: free, no animation, over at once.
    give(shooter_->Id(), 40);
    EXPECT_EQ(cast(), 0);
    // Counts the one kind that must be absent, so the check does not depend on other kinds.
    EXPECT_EQ(std::count(actor_->kinds.begin(), actor_->kinds.end(), Actions::SpellBuffKind), 0);
    EXPECT_EQ(actor_->CurrentAction(), nullptr);
}

}  // namespace
