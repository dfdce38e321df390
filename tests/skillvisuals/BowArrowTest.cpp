// Arrows from a bow: the arrow held on the bow, the trail behind it, arrows stuck in what
// they struck, the fuse arrow's bursts; and what the other projectile skills leave on the
// object they hit.
#include "SkillVisualFixture.h"
#include "actions/ActionTable.h"
#include "animation/BoneGroupTrail.h"
#include "animation/FixedMesh.h"
#include "animation/ParticleEffects.h"
#include "objects/AttachedAnimatedObject.h"
#include "scripting/Render.h"
#include "skillvisuals/FuseArrowVisuals.h"
#include "skillvisuals/ProjectileVisuals.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "skillvisuals/SkillVisualRegistration.h"
#include "stats/SortedStatList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Actions::WeaponKind::Bow;
using Actions::WeaponKind::Wand;

// Linear search of the weapon projectile table. The reference points into that table, so nothing
// is copied. A name that is not there throws, which fails the test at once instead of handing an
// action a wrong entry.
const Actions::WeaponProjectileMember& Member(std::string_view name)
{
    for (const Actions::WeaponProjectileMember& member : Actions::WeaponProjectileMembers)
        if (member.name == name) return member;
    throw std::logic_error("no member");
}

// An archer and a target with skeletons, the archer's main-hand weapon a fixed mesh on
// its "R_Weapon" bone, and arrows whose art has a trail.
class BowArrows : public SkillVisualTests::SkillVisualFixture {
protected:
    // The order here matters because body_ is reassigned twice: the fighter and post types are
    // made while it names the rigged art, the arrow type after it names the arrow art. Moving a
    // Type call across one of those assignments pairs the type with a different body_.
    BowArrows() : SkillVisualFixture(120)
    {
        // Saved before body_ is overwritten, because the weapon attached at the end of the
        // archer's setup uses the fixture's own body rather than the rigged one.
        const std::wstring weapon = body_;
        WriteSkeleton(Narrow(Path("rig.ast")));
        body_ = WriteAo("rigged", BodyMetadata, L"", L"AttachedAnimatedObject { }\r\n");
        WriteAoc("rigged", L"AnimatedRender { } ClientAnimationController { skeleton = \"" + Path("rig.ast") +
                               L"\" } BoneGroups { } ParticleEffects { } SoundEvents { }");
        const auto fighter = Type("fighter", L"Pathfinding { } Stats { } Life { } Actor { }\r\n", L"Render { }\r\n");
        archer_ = &Make(fighter);
        target_ = &Make(fighter);
        Place(*archer_, {40, 60});
        Place(*target_, {60, 60});
        // A thing with a skeleton but without Life.
        post_ = &Make(Type("post", L"", L"Render { }\r\n"));
        Place(*post_, {50, 70});
        Game::GetRenderComponent(*archer_)->AttachEquipment("R_Weapon", 0, weapon, L"");

        // The trail in this art is what TrailOf reads, and the AttachedAnimatedObject part is what
        // the pulse test counts attachments on. Removing either breaks those lookups.
        body_ = WriteAo("arrowart", L"version 1 1\r\n\"fly\" loop 1000 0\r\n", L"default_animation = \"fly\"",
                        L"AttachedAnimatedObject { }\r\n");
        WriteAoc("arrowart", L"AnimatedRender { } FixedMesh { fixed_mesh = \"" + Path("body.fmt") +
                                 L"\" } BoneGroups { } BoneGroupTrail { }");
        arrowType_ = Type("arrow", L"", L"Render { }\r\n");
    }

    // Sets the position and the drawn position together, the second derived from the first, so the
    // two agree. An object whose positioned component is not a Game::Positioned throws
    // std::bad_cast.
    static void Place(Game::GameObject& object, Utility::Point at)
    {
        dynamic_cast<Game::Positioned&>(object.GetPositioned()).PlaceAt(at, Game::CentredDrawnPosition(at));
    }
    // Dereferences the lookup without a check, so it may be given only the archer or the target.
    // The post and the arrows are made without an Actor.
    Game::Actor& ActorOf(const Game::GameObject& object) const
    {
        return *Game::FindComponentAs<Game::Actor>(object, Game::ActorType::ComponentName);
    }
    // Changes only the weapon kinds in the archer's action table. The mesh attached in the
    // constructor stays, which is why a wand case can still watch the arrow on the bow.
    void Wield(uint32_t mainHand) { ActorOf(*archer_).GetActionTable().SetWeaponKinds(mainHand, 38); }
    // The constructor attaches a single piece of equipment, so index 0 is the weapon. The fixed
    // mesh is reached through the weapon's own animated object, not through the archer's.
    Animation::FixedMesh& HeldArrow() const
    {
        const auto weapon = Game::SharedRefList::At(Game::GetRenderComponent(*archer_)->Equipment(), 0);
        if (!weapon) throw std::logic_error("no weapon");
        return Get<Animation::FixedMesh>(*weapon, Animation::ComponentNames::FixedMesh);
    }
    // A flying arrow of the action, at the archer.
    Game::GameObject& Arrow(Actions::ProjectileAction& action)
    {
        Game::GameObject& arrow = Make(arrowType_);
        Place(arrow, {40, 60});
        // The action must have its object before it is launched or finished, so the tests call
        // this helper first.
        action.AttachProjectileObject(arrow);
        return arrow;
    }
    // Works only for objects made from arrowType_, since that art alone is written with a
    // BoneGroupTrail.
    static Animation::BoneGroupTrail& TrailOf(const Game::GameObject& arrow)
    {
        return Get<Animation::BoneGroupTrail>(*Game::GetAnimatedComponent(arrow)->GetAnimatedObject(),
                                              Animation::ComponentNames::BoneGroupTrail);
    }
    // A running total for the object, not the effects of one hit. Cases that share a target
    // therefore compare the count before and after.
    size_t ParticlesOn(const Game::GameObject& object) const
    {
        return Get<Animation::ParticleEffectsComponent>(*Game::GetAnimatedComponent(object)->GetAnimatedObject(),
                                                        Animation::ComponentNames::ParticleEffects)
            .Effects()
            .BoneEffects()
            .size();
    }
    static Game::AnimationEvent Event(const char* name)
    {
        Game::AnimationEvent event;
        event.kind = 0;
        event.name = name;
        // The id is computed from the same name, so a handler finds the same event whichever of
        // the two it compares.
        event.id = Actions::EventNameId16(name);
        return event;
    }

    // Picks out the fixture's effect type by comparing the addresses of the type objects, so
    // anything else in Effects() is left out.
    std::vector<Game::GameObject*> EffectObjects()
    {
        std::vector<Game::GameObject*> found;
        for (Game::GameObject* object : Effects())
            if (&object->Type() == &effectType_->Type()) found.push_back(object);
        return found;
    }
    // The Render scale and place of each effect object made since `before`.
    std::vector<std::pair<float, Utility::Point>> BurstsSince(const std::vector<Game::GameObject*>& before)
    {
        // The earlier pointers are only compared, never dereferenced, so an effect that has gone
        // since the snapshot does no harm in that list.
        std::vector<std::pair<float, Utility::Point>> bursts;
        for (Game::GameObject* effect : EffectObjects())
            if (std::find(before.begin(), before.end(), effect) == before.end())
                bursts.emplace_back(Game::GetRenderComponent(*effect)->scaleX,
                                    dynamic_cast<const Game::Positioned&>(effect->GetPositioned()).Position());
        return bursts;
    }

    Game::GameObject* archer_ = nullptr;
    Game::GameObject* target_ = nullptr;
    Game::GameObject* post_ = nullptr;
    Game::GameObjectTypeHandle arrowType_;
};

TEST_F(BowArrows, TheBowHoldsItsArrowFromArrowAppearUntilContactAndAWandNeverTouchesIt)
{
    struct Case {
        uint32_t weapon;
        const char* event;
        bool before, after;
    };
    // Each row forces the arrow's visibility first, so rows do not depend on one another. The
    // footstep row shows that other events leave a bow alone, and the last row starts visible so
    // that a wand wrongly hiding the arrow at contact would be seen.
    const Case cases[] = {
        {Bow, "arrow_appear", false, true},
        {Bow, "contact", true, false},
        {Bow, "footstep", false, false},
        {Wand, "arrow_appear", false, false},
        {Wand, "contact", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + (c.weapon == Bow ? " bow" : " wand"));
        Wield(c.weapon);
        // Built after Wield, because firedFromBow is already expected to match the weapon right
        // after construction.
        Skills::ClientPoisonArrow shot(ActorOf(*archer_), nullptr, Member("PoisonArrow"));
        EXPECT_EQ(shot.firedFromBow, c.weapon == Bow);
        // Set after the action is built, so the state the event meets is the one in the row.
        HeldArrow().SetVisible(c.before);
        shot.DoAnimationEvent(Event(c.event));
        EXPECT_EQ(HeldArrow().IsVisible(0), c.after);
    }
}

TEST_F(BowArrows, ABowArrowTrailsUntilItStopsAndLingersAQuarterSecondAWandShotHasNone)
{
    for (const uint32_t weapon : {Bow, Wand}) {
        SCOPED_TRACE(weapon == Bow ? "bow" : "wand");
        Wield(weapon);
        Skills::ClientBurningArrow shot(ActorOf(*archer_), nullptr, Member("BurningArrow"));
        // The copy is what flies. The cast below proves that it kept its derived type; a copy of
        // the base class would lose the trail behaviour under test.
        const std::unique_ptr<Actions::ProjectileAction> flying = shot.Clone();
        ASSERT_NE(dynamic_cast<Skills::ClientBurningArrow*>(flying.get()), nullptr);
        Game::GameObject& arrow = Arrow(*flying);
        flying->LaunchProjectile({80, 60}, Game::NoHeight, 5.0f, 1);
        const Animation::BoneGroupTrail& trail = TrailOf(arrow);
        // Group 0 is being recorded while a bow arrow flies, and -1 means that nothing is.
        EXPECT_EQ(trail.RecordingGroup(), weapon == Bow ? 0 : -1);
        EXPECT_FLOAT_EQ(trail.FadeTime().value, weapon == Bow ? Skills::ArrowTrailLingerSeconds : 0.0f);
        flying->OnProjectileFinished(false);
        EXPECT_EQ(trail.RecordingGroup(), -1);
        // Stopping ends the recording but must leave the fade time in place, so that what was
        // already recorded lingers instead of vanishing with the arrow.
        EXPECT_FLOAT_EQ(trail.FadeTime().value, weapon == Bow ? Skills::ArrowTrailLingerSeconds : 0.0f);
    }
}

TEST_F(BowArrows, AnArrowStaysInItsTargetOnlyWhileTheShooterStillHoldsABow)
{
    struct Case {
        const char* name;
        // The weapon kind is set twice per row, once before the action is built and once just
        // before landing. An arrow sticks only when both are a bow.
        uint32_t atShot, atLanding;
        bool continues;
        bool onTarget;
        size_t stuck;
    };
    const Case cases[] = {
        {"Melee", Bow, Bow, false, true, 1},
        {"Frenzy", Bow, Bow, false, true, 1},
        {"Puncture", Bow, Bow, false, true, 1},
        // Switched to a wand before the arrow arrived.
        {"Melee", Bow, Wand, false, true, 0},
        {"Melee", Wand, Wand, false, true, 0},
        // Flying on, or ending on nothing.
        {"Melee", Bow, Bow, true, true, 0},
        {"Melee", Bow, Bow, false, false, 0},
        // Poison arrows never stick.
        {"PoisonArrow", Bow, Bow, false, true, 0},
    };
    // All rows share this target and its stuck arrows pile up: the Puncture row starts with two
    // and ends with three. Only the difference is compared with the row.
    const Game::Render& targetRender = *Game::GetRenderComponent(*target_);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.continues ? " flying on" : "") + (c.onTarget ? "" : " on nothing"));
        Wield(c.atShot);
        std::unique_ptr<Actions::Action> shot;
        const std::string_view name = c.name;
        if (name == "Melee") shot = std::make_unique<Skills::ClientMelee>(ActorOf(*archer_), nullptr, Member("Melee"));
        if (name == "Frenzy") shot = std::make_unique<Skills::ClientFrenzy>(ActorOf(*archer_), nullptr, Member("Frenzy"));
        if (name == "Puncture")
            shot = std::make_unique<Skills::ClientPunctureProjectile>(ActorOf(*archer_), nullptr, Member("Puncture"));
        if (name == "PoisonArrow")
            shot = std::make_unique<Skills::ClientPoisonArrow>(ActorOf(*archer_), nullptr, Member("PoisonArrow"));
        // Every class built above is a projectile action, which the static_cast relies on. A new
        // name in the table needs its own branch, or shot stays null here.
        const auto flying = static_cast<Actions::ProjectileAction&>(*shot).Clone();
        // The id is kept rather than the reference, because the world object may be gone once the
        // arrow has stuck.
        const uint32_t arrowId = Arrow(*flying).Id();
        // No flight is simulated, so what the arrow ended on is set by hand. Left unset, it stands
        // for ending on nothing.
        if (c.onTarget) flying->stopTarget = &dynamic_cast<const Game::Positioned&>(target_->GetPositioned());
        Wield(c.atLanding);
        const size_t before = targetRender.Arrows().Arrows().size();
        flying->OnProjectileFinished(c.continues);
        EXPECT_EQ(targetRender.Arrows().Arrows().size() - before, c.stuck);
        // A stuck arrow's world object goes; the arrow now belongs to the target.
        EXPECT_EQ(flying->projectileObject == nullptr, c.stuck == 1);
        const Game::GameObject* arrow = world_.GetObjectManager().Find(arrowId);
        // Gone means either already out of the object manager or marked for removal, so the check
        // does not depend on when removals are carried out. An arrow that did not stick must still
        // be found and unmarked.
        EXPECT_EQ(arrow == nullptr || arrow->PendingRemoval(), c.stuck == 1);
    }
}

TEST_F(BowArrows, HitParticlesLandOnTheNearestBoneAfterOrBeforeTheHitsAsEachSkillSays)
{
    Stats::SortedStatList stats;
    struct Case {
        const char* name;
        Game::GameObject* hit;
        bool continues;
        // Makes a difference only in the Snake rows, where 2 shows particles and 1 shows none. The
        // two IceSpear rows differ in continues instead: the particles come only when the spear
        // flies on.
        int32_t stat806;
        size_t particles;
    };
    // The post has a skeleton but no Life: a power shot shows nothing there.
    const Case cases[] = {
        {"PowerShot", target_, false, 0, 1},      {"PowerShot", post_, false, 0, 0},
        {"PowerShot", nullptr, false, 0, 0},      {"Snake", target_, false, 2, 1},
        {"Snake", target_, false, 1, 0},          {"IceSpear", target_, true, 0, 1},
        {"IceSpear", target_, false, 0, 0},       {"FreezingPulse", target_, false, 0, 1},
        {"ShadowProjectiles", target_, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stats.Set(Actions::AttackStat::MonsterProjectile, c.stat806);
        std::unique_ptr<Actions::ProjectileAction> shot;
        const std::string_view name = c.name;
        Game::Actor& archer = ActorOf(*archer_);
        if (name == "PowerShot") shot = std::make_unique<Skills::ClientPowerShot>(archer, nullptr, Member("PowerShot"));
        // Snake is just this table's label; the class and the table member carry another name.
        if (name == "Snake")
            shot = std::make_unique<Skills::ClientMonsterProjectileWeapon>(archer, nullptr,
                                                                           Member("MonsterProjectileWeapon"));
        if (name == "IceSpear") shot = std::make_unique<Skills::ClientIceSpear>(archer, nullptr);
        if (name == "FreezingPulse") shot = std::make_unique<Skills::ClientFreezingPulse>(archer, nullptr);
        if (name == "ShadowProjectiles") shot = std::make_unique<Skills::ClientShadowProjectiles>(archer, nullptr);
        // The stats object is shared by all rows and refilled at the top of the loop, so each shot
        // reads its own row's value when the hit is handled.
        shot->statsOverride = &stats;
        // With nothing hit, the target is watched instead, to show that no particles stray onto
        // it.
        const Game::GameObject& watched = c.hit != nullptr ? *c.hit : *target_;
        const size_t before = ParticlesOn(watched);
        const uint8_t strikes = shot->strikeIndex;
        shot->OnProjectileHit(c.hit, c.continues);
        EXPECT_EQ(ParticlesOn(watched) - before, c.particles);
        // The hits are applied whatever is shown.
        EXPECT_EQ(shot->strikeIndex, static_cast<uint8_t>(strikes + 1));
    }
}

TEST_F(BowArrows, TheUndyingPulseCarriesItsLookAndAShadowThatHitsNothingFizzlesWhereItIs)
{
    Stats::SortedStatList stats;
    for (const int32_t look : {0, 1}) {
        // Set before the launch, since the attachment is looked for as soon as the pulse has been
        // launched: one for look 1, none for look 0.
        stats.Set(Skills::LookVariantStat, look);
        Skills::ClientFreezingPulse pulse(ActorOf(*archer_), nullptr);
        pulse.statsOverride = &stats;
        Game::GameObject& flying = Arrow(pulse);
        pulse.LaunchProjectile({80, 60}, Game::NoHeight, 5.0f, 1);
        const auto& attached = Get<Game::AttachedAnimatedObject>(*Game::GetAnimatedComponent(flying)->GetAnimatedObject(),
                                                                 Game::AttachedAnimatedObjectType::ComponentName);
        EXPECT_EQ(attached.Attachments().size(), look == 1 ? 1u : 0u) << look;
        pulse.FinishProjectile(true);
    }

    Skills::ClientShadowProjectiles shadow(ActorOf(*archer_), nullptr);
    Game::GameObject& flying = Arrow(shadow);
    // Away from the archer's {40, 60}, where Arrow puts it, so the fizzle's place can only have
    // come from the projectile itself.
    Place(flying, {44, 66});
    // Unusual values for both height and Z, so that the checks below fail if the fizzle takes its
    // height from anywhere but the projectile.
    dynamic_cast<Game::Positioned&>(flying.GetPositioned()).SetHeight(-20, 156.25f);
    const auto before = EffectObjects();
    shadow.OnProjectileHit(nullptr, false);
    const auto fizzles = BurstsSince(before);
    ASSERT_EQ(fizzles.size(), 1u);
    EXPECT_EQ(fizzles[0].second, (Utility::Point{44, 66}));
    // BurstsSince gives only scale and place, so the object is looked up again for its height. The
    // assertion of exactly one fizzle guarantees that made is found and is the right one.
    Game::GameObject* made = nullptr;
    for (Game::GameObject* effect : EffectObjects())
        if (std::find(before.begin(), before.end(), effect) == before.end()) made = effect;
    const auto& fizzle = dynamic_cast<const Game::Positioned&>(made->GetPositioned());
    EXPECT_EQ(fizzle.Height(), -20);
    EXPECT_FLOAT_EQ(fizzle.Z(), 156.25f);
    // The projectile's art runs to its last moment.
    EXPECT_NEAR(shadow.ProjectileController()->Time(), 0.999f, 1e-5f);
}

// Fuse arrows over a buff table that knows the fuse orb, with R = (s216 + 100) x (s558 x
// charges + 15) / 100 at s216 = 50, s558 = 5: 30 for one charge, 45 for three.
class FuseArrows : public BowArrows {
protected:
    FuseArrows()
    {
        Data::TableWriter buffs(75);
        // Puts another buff in front so that the fuse orb sits in row 1, the row Orb uses. A
        // lookup that simply took the first row would be caught.
        buffs.String(buffs.AddRow(), 0, L"some_other_buff");
        buffs.String(buffs.AddRow(), 0, Skills::FuseOrbBuff);
        buffs_ = Data::GetTableFromBytes<Data::BuffDefinitions_Row>(Resource::GetDefaultResourceManager(), buffs.Bytes());
        stats_.Set(Skills::AreaIncreaseStat, 50);
        stats_.Set(Actions::ArrowStat::FuseRadiusPerOrb, 5);
        stats_.Set(Actions::ArrowStat::FuseMilliseconds, 500);
        // Comes before the shot is built, since a shot settles at construction whether it came
        // from a bow.
        Wield(Bow);
        shot_ = std::make_unique<Skills::ClientFuseArrow>(ActorOf(*archer_), nullptr);
        shot_->statsOverride = &stats_;
        life_ = Game::GetLifeComponent(*target_);
        // The target starts alive, so a hit sets up a watcher instead of bursting at once. The
        // kill test lowers this to 0 first.
        life_->LifeOf().SetFromServer(100, 0, 0);
    }

    // The charge count is the only thing a test varies. It feeds the burst radius, so three
    // charges give (50 + 100) x (5 x 3 + 15) / 100 = 45.
    std::unique_ptr<Game::Buff> Orb(uint32_t charges)
    {
        return std::make_unique<Game::Buff>(Data::RowRef<Data::BuffDefinitions_Row>(buffs_, &buffs_->Rows()[1]), 5.0f,
                                            charges, uint16_t(0), uint16_t(0), uint16_t(0), nullptr,
                                            Game::BuffReservation{}, std::vector<int32_t>{});
    }
    // Null when the index is past the end or the action there is of another class. Tests check
    // Watchers() before they dereference the result.
    Skills::ClientFuseArrow* Watcher(size_t index) const
    {
        const auto& background = ActorOf(*archer_).BackgroundActions();
        return index < background.size() ? dynamic_cast<Skills::ClientFuseArrow*>(background[index].get()) : nullptr;
    }
    size_t Watchers() const { return ActorOf(*archer_).BackgroundActionCount(); }
    // Puts the arrow in directly, without a shot, using the fuse arrow's look row so that it
    // counts as a fuse arrow when the target loses them.
    void StickFuseArrowInTarget()
    {
        Game::GetRenderComponent(*target_)->AttachArrow(std::make_shared<Game::AnimatedObject>(
            Game::AsObjectType(Game::GetMiscAnimatedObjectType(Skills::FuseArrowLookRow))));
    }
    size_t StuckInTarget() const { return Game::GetRenderComponent(*target_)->Arrows().Arrows().size(); }

    Data::TableHandle<Data::BuffDefinitions_Row> buffs_;
    // Declared before shot_, which points at it through statsOverride, so it is destroyed after
    // the shot.
    Stats::SortedStatList stats_;
    std::unique_ptr<Skills::ClientFuseArrow> shot_;
    Game::Life* life_ = nullptr;
    // Repeats the point where the BowArrows constructor places the target; the two must change
    // together.
    const Utility::Point targetAt_{60, 60};
};

TEST_F(FuseArrows, AKillBurstsAtOnceWithOneCharge)
{
    // The target is dead before the hit is handled, so there is nobody left to carry an orb and
    // the burst comes inside OnProjectileHit.
    life_->LifeOf().SetFromServer(0, 0, 0);
    const auto before = EffectObjects();
    const uint8_t strikes = shot_->strikeIndex;
    shot_->OnProjectileHit(target_, false);
    // One charge gives a radius of 30, and the expected scale is that over 15, so 2. Comparing
    // whole vectors also proves that there was exactly one burst.
    EXPECT_EQ(BurstsSince(before), (std::vector<std::pair<float, Utility::Point>>{{30.0f / 15.0f, targetAt_}}));
    EXPECT_EQ(shot_->strikeIndex, static_cast<uint8_t>(strikes + 1));
}

TEST_F(FuseArrows, ARemovedOrbOfThreeChargesBurstsWiderAndALaterDeathBurstsNoMore)
{
    // A hit on a living target puts a watcher among the archer's background actions. Everything
    // after this goes through that watcher, not through shot_.
    shot_->OnProjectileHit(target_, false);
    ASSERT_EQ(Watchers(), 1u);
    Skills::ClientFuseArrow& watcher = *Watcher(0);
    EXPECT_EQ(watcher.target, target_);
    EXPECT_FLOAT_EQ(watcher.orbWait, Skills::FuseOrbWaitSeconds);
    // The orb came in time.
    life_->AddBuff(7, Orb(3));
    // Zero means that the watcher has stopped waiting for the orb, so running out of time no
    // longer ends it.
    EXPECT_EQ(watcher.orbWait, 0.0f);
    const auto before = EffectObjects();
    // Removing the buff sets off the burst by itself, with no Update in between. The radius uses
    // the three charges the orb had: 45 / 15 is a scale of 3.
    life_->RemoveBuff(7);
    EXPECT_EQ(BurstsSince(before), (std::vector<std::pair<float, Utility::Point>>{{45.0f / 15.0f, targetAt_}}));
    EXPECT_EQ(watcher.done, 1);
    life_->Kill(0);
    // Counted from the same snapshot as before, so 1 means that the death added nothing to the
    // burst already made.
    EXPECT_EQ(BurstsSince(before).size(), 1u);
    // A watcher that has burst goes at its next update.
    watcher.Update(0.0f);
    EXPECT_EQ(Watchers(), 0u);
}

TEST_F(FuseArrows, WithoutItsOrbInTimeTheTargetQuietlyLosesItsFuseArrows)
{
    // OnProjectileHit is called alone here, and it is finishing the flight that leaves an arrow in
    // the target, so one is put in by hand.
    StickFuseArrowInTarget();
    ASSERT_EQ(StuckInTarget(), 1u);
    shot_->OnProjectileHit(target_, false);
    const auto before = EffectObjects();
    Watcher(0)->Update(0.2f);
    EXPECT_EQ(StuckInTarget(), 1u);
    ASSERT_EQ(Watchers(), 1u);
    // The two steps add up to 0.31 s and must lie on either side of Skills::FuseOrbWaitSeconds. A
    // longer or shorter wait needs new steps here.
    Watcher(0)->Update(0.11f);
    EXPECT_EQ(StuckInTarget(), 0u);
    EXPECT_EQ(Watchers(), 0u);
    // Running out of time is not a burst: the arrows and the watcher go without any effect object
    // being made.
    EXPECT_TRUE(BurstsSince(before).empty());
}

TEST_F(FuseArrows, AnArrowOnTheGroundBurstsWhenItsFuseBurnsDownAndAStruckOneSticks)
{
    // On the ground: the arrow lies there until the fuse of 500 ms burns down.
    const auto flying = shot_->Clone();
    Game::GameObject& arrow = Arrow(*flying);
    // Neither the archer's place nor the target's, so the burst checked below can only be at the
    // arrow.
    Place(arrow, {70, 30});
    const uint32_t arrowId = arrow.Id();
    // No stopTarget was set, so the arrow ends on the ground and the archer gains a watcher that
    // holds the arrow itself.
    flying->OnProjectileFinished(false);
    ASSERT_EQ(Watchers(), 1u);
    Skills::ClientFuseArrow& watcher = *Watcher(0);
    EXPECT_EQ(watcher.groundArrow, &arrow);
    const auto before = EffectObjects();
    // 0.3 s is short of the 0.5 s fuse. The next step brings the total to 0.55 s and passes it.
    watcher.Update(0.3f);
    EXPECT_TRUE(BurstsSince(before).empty());
    // The burst and the watcher's end come in the same update.
    watcher.Update(0.25f);
    EXPECT_EQ(Watchers(), 0u);
    // A ground arrow has no orb and bursts as one charge does: radius 30, scale 2.
    EXPECT_EQ(BurstsSince(before), (std::vector<std::pair<float, Utility::Point>>{{30.0f / 15.0f, {70, 30}}}));
    const Game::GameObject* lying = world_.GetObjectManager().Find(arrowId);
    EXPECT_TRUE(lying == nullptr || lying->PendingRemoval());

    // In a living target: the arrow sticks and no ground fuse starts.
    const auto second = shot_->Clone();
    Arrow(*second);
    second->stopTarget = &dynamic_cast<const Game::Positioned&>(target_->GetPositioned());
    const size_t stuck = StuckInTarget();
    second->OnProjectileFinished(false);
    EXPECT_EQ(StuckInTarget(), stuck + 1);
    // Still none, because the first watcher is gone and finishing in a target starts no other. The
    // watcher for a struck target comes from OnProjectileHit, which is not called here.
    EXPECT_EQ(Watchers(), 0u);
}

}  // namespace
