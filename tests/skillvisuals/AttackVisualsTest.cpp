// The melee attacks' effects: on a landed blow only, the chest rule, the conversion
// strike's reach, the lightning strike's flash, the flicker strike without a target, the
// glacial hammer's timing, the shield charge's shoves, the puncture's impact sound and
// the boss hook's chain and pull.
#include "SpellVisualFixture.h"
#include "actions/ActionFactoryRegistry.h"
#include "actions/ActionRegistration.h"
#include "actions/SkillStats.h"
#include "actions/attacks/ShieldCharge.h"
#include "animation/SoundEvents.h"
#include "audio/AudioDevice.h"
#include "objects/Actor.h"
#include "objects/AnimatedObjectType.h"
#include "objects/types/ComponentLookup.h"
#include "objects/AnimationMetadata.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/Stats.h"
#include "objects/World.h"
#include "skillvisuals/AttackVisuals.h"
#include "skillvisuals/LightningVisuals.h"
#include "skillvisuals/ShieldVisuals.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "skillvisuals/SkillVisualRegistration.h"

#include <gtest/gtest.h>

namespace {

using SkillVisualTests::ShownEffect;
using Utility::Point;

// Gives each test a caster, an enemy and a chest within reach, and an audio device whose sources
// can be counted. A test makes an action by name, records the hit it wants to land and calls the
// contact method directly, so no animation has to play up to the event.
class AttackVisuals : public SkillVisualTests::SpellVisualFixture {
protected:
    AttackVisuals()
    {
        Actions::RegisterActionTypes();
        // With these registered, the action names give the client classes that the tests below
        // cast to.
        Skills::SkillVisualRegistration();
        // The enemy and the chest each stand 2 from the caster at (40, 40), well within a reach of
        // 10.
        stats_.Set(Actions::SkillStat::Reach, 10);
        enemy_ = &TestSupport::ClientObjectFixture::Make(Type("enemy", L"Stats { } Life { }\r\n", L"Render { }\r\n"));
        Game::PlaceOf(*enemy_).PlaceAt({42, 40}, Game::CentredDrawnPosition({42, 40}));
        chest_ = &TestSupport::ClientObjectFixture::Make(Type("chest", L"Stats { } Life { } Chest { }\r\n", L"Render { }\r\n"));
        Game::PlaceOf(*chest_).PlaceAt({40, 42}, Game::CentredDrawnPosition({40, 42}));
    }
    ~AttackVisuals() override
    {
        // The actions go first, since they may still refer to the objects cleared next. The
        // clearing has to be done here by hand: audio_ belongs to this class and would otherwise
        // be destroyed before the base fixture's world.
        Caster().ResetActions();
        // Sounds follow the objects: they go before the device they play on.
        world_.GetObjectManager().Clear();
    }

    // Makes an action through the registry as the game would, owned by the test and not by the
    // caster.
    std::unique_ptr<Actions::Action> Make(const char* name)
    {
        auto made = Actions::CreateActionFromRegistry(Actions::NameId16(name), Caster(), nullptr);
        // A helper that returns a value cannot use ASSERT. An unknown name is reported here and
        // gives null, which the callers do not check.
        EXPECT_NE(made, nullptr) << name;
        if (made) {
            made->sequenceId = 9;
            made->statsOverride = &stats_;
        }
        return made;
    }
    // The server's hit of the action's current strike on the object.
    void Pending(const Actions::Action& action, const Game::GameObject& object)
    {
        // A hit is matched by sequence, child and strike, so it is filled from the action's
        // present state and has to be recorded before the contact that should find it.
        Game::HitRecord hit;
        hit.sequence = action.sequenceId;
        hit.childIndex = action.childIndex;
        hit.strikeIndex = action.strikeIndex;
        hit.target = object.Id();
        Caster().AddPendingHit(hit);
    }
    // Runs one contact and returns only the effects it made. The hit is recorded before the call,
    // and the target is set just for its duration, so the same strike can be used on another
    // object next.
    std::vector<ShownEffect> Blow(Actions::StrikeAction& strike, Game::GameObject& target, bool lands)
    {
        if (lands) Pending(strike, target);
        const auto before = Effects();
        strike.SetTargetObject(&target);
        strike.OnHitTarget(target, Game::AnimationEvent{});
        strike.SetTargetObject(nullptr);
        return NewEffects(before);
    }

    // The sounds started at the object's shown body with that priority.
    int Sounds(const Game::GameObject& object, int32_t priority)
    {
        // The chain of calls is not checked for null, so this serves only objects whose type has a
        // SoundEvents component.
        Animation::SoundEvents* sounds =
            Animation::GetSoundEventsComponent(*Game::GetAnimatedComponent(object)->GetAnimatedObject());
        // The result of both tests is added as 0 or 1, so this counts the sources that follow this
        // object's body with the given priority.
        int n = 0;
        // placeholder
        for (uint32_t i = 0; i < audio_.SourceCount(); ++i)
            n += audio_.SlotAt(i).followed == &sounds->Followed() && audio_.SlotAt(i).priority == priority;
        return n;
    }

    // The device is declared before the guard that refers to it, so it is built first and
    // destroyed last.
    Audio::AudioDevice audio_{Audio::AudioDeviceOptions{.loopback = true}};
    Audio::ScopedAudioDevice useAudio_{audio_};
    Game::GameObject* enemy_ = nullptr;
    Game::GameObject* chest_ = nullptr;
};

// Each strike is tried three times: a miss on the enemy, a landed blow on the enemy and a landed
// blow on the chest. The miss must show nothing even though the contact itself happened.
TEST_F(AttackVisuals, ALandedBlowShowsItsEffectOnTheTargetAndAMissNothing)
{
    struct Case {
        const char* name;
        uint32_t row;
        bool onClosedChest;
    };
    const Case cases[] = {{"DoubleStrike", 126, false}, {"DualStrike", 127, false}, {"HeavyStrike", 52, true},
                          {"InfernalBlow", 15, true},   {"ViperStrike", 22, true},  {"ConversionStrike", 53, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto action = Make(c.name);
        auto& strike = dynamic_cast<Actions::StrikeAction&>(*action);
        EXPECT_TRUE(Blow(strike, *enemy_, false).empty());
        const auto landed = Blow(strike, *enemy_, true);
        ASSERT_EQ(landed.size(), 1u);
        EXPECT_EQ(landed[0].row, c.row);
        EXPECT_EQ(landed[0].at, (Point{42, 40}));
        if (c.row == 53) EXPECT_EQ(landed[0].animation, "convhit");
        // A chest that stays closed when struck: only the classes without the chest test
        // (the conversion strike tests its reach instead).
        const auto onChest = Blow(strike, *chest_, true);
        // The count is the whole difference: a class with the chest test gives 0 here although the
        // hit was recorded just as for the enemy.
        EXPECT_EQ(onChest.size(), c.onClosedChest ? 1u : 0u);
    }
}

// The three cases separate the two conditions. A miss on the enemy shows nothing, a hit shows row
// 129, and a hit on the chest that stays closed again shows nothing.
TEST_F(AttackVisuals, TheShieldChargeShowsItsHitOnlyWhenItLands)
{
    struct Case {
        bool onChest;
        bool lands;
        size_t shown;
    };
    for (const Case& c : {Case{false, false, 0}, Case{false, true, 1}, Case{true, true, 0}}) {
        auto action = Make("ShieldCharge");
        Game::GameObject& target = c.onChest ? *chest_ : *enemy_;
        action->SetTargetObject(&target);
        if (c.lands) Pending(*action, target);
        const auto before = Effects();
        // Called directly, so the contact is tested without running a charge up to the target.
        dynamic_cast<Actions::ShieldCharge&>(*action).HitTargetOnContact();
        const auto shown = NewEffects(before);
        ASSERT_EQ(shown.size(), c.shown);
        if (c.shown) EXPECT_EQ(shown[0].row, 129u);
        action->SetTargetObject(nullptr);
        // The next round starts with a new action and a caster that carries none from this one.
        Caster().ResetActions();
    }
}

TEST_F(AttackVisuals, TheConversionStrikeShowsNothingBeyondItsReach)
{
    auto action = Make("ConversionStrike");
    auto& strike = dynamic_cast<Actions::StrikeAction&>(*action);
    // 45 away on both axes, about 64 in a straight line, against a reach of 10. The blow below is
    // recorded as landed, so only the reach can stop the effect.
    Game::PlaceOf(*enemy_).SetPosition({85, 85}, 0, Game::CentredDrawnPosition({85, 85}));
    EXPECT_TRUE(Blow(strike, *enemy_, true).empty());
}

TEST(LightningFlashPoint, LiesEightUnitsTowardsTheAim)
{
    struct Case {
        Point caster, aim, at;
    };
    // The offset is cut towards zero before it is added. From (10, 10) to (7, 6) the distance is
    // 5, so eight units are (-4.8, -6.4), cut to (-4, -6), which gives (6, 4); cutting the sum
    // (5.2, 3.6) would give (5, 3). The flash may lie beyond a near aim, as (4, 6) does for (3,
    // 4), and an aim at the caster's own place leaves it there instead of dividing by zero.
    for (const Case& c : {Case{{0, 0}, {100, 0}, {8, 0}}, Case{{0, 0}, {3, 4}, {4, 6}}, Case{{10, 10}, {7, 6}, {6, 4}},
                          Case{{5, 5}, {5, 5}, {5, 5}}})
        EXPECT_EQ(Skills::LightningFlashPoint(c.caster, c.aim), c.at);
}

TEST_F(AttackVisuals, TheLightningStrikeFlashesWithoutAWeaponToo)
{
    auto action = Make("LightningStrike");
    // Straight along x from the caster at (40, 40), so eight units towards it is (48, 40).
    action->targetPoint = {60, 40};
    const auto before = Effects();
    dynamic_cast<Actions::AttackAction&>(*action).OnContact(Game::AnimationEvent{});
    const auto shown = NewEffects(before);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].row, 78u);
    EXPECT_EQ(shown[0].at, (Point{48, 40}));
    EXPECT_EQ(dynamic_cast<Skills::ClientLightningStrike&>(*action).weapon, nullptr);
    // The slash it released is the client's.
    bool clientSlash = false;
    // The slash may stand anywhere among the background actions, so all are searched; the pointer
    // cast gives null for other classes.
    for (const auto& child : Caster().BackgroundActions())
        clientSlash = clientSlash || dynamic_cast<const Skills::ClientLightningSlash*>(child.get()) != nullptr;
    EXPECT_TRUE(clientSlash);
}

TEST_F(AttackVisuals, AFlickerStrikeWithoutAnyTargetEndsAtOnceAndLeavesTheCamera)
{
    auto action = Make("FlickerStrike");
    // A point alone is not enough: no object is set, and the strike has to find nothing to go to.
    action->targetPoint = {90, 90};
    action->Begin();
    EXPECT_FALSE(caster_->GetWorld().cameraGlide);
    EXPECT_FALSE(dynamic_cast<Skills::ClientFlickerStrike&>(*action).started);
}

// The one glide flag the in-game camera reads while it follows the player: set for the
// whole strike, cleared when the strike goes.
TEST_F(AttackVisuals, AFlickerStrikeAtATargetGlidesTheCameraUntilItGoes)
{
    auto action = Make("FlickerStrike");
    // The target has to be set before Begin, which decides there whether the strike starts.
    action->SetTargetObject(enemy_);
    action->targetPoint = {42, 40};
    action->Begin();
    EXPECT_TRUE(dynamic_cast<Skills::ClientFlickerStrike&>(*action).started);
    EXPECT_TRUE(caster_->GetWorld().cameraGlide);
    Caster().ResetActions();
    // The test owns the strike, so clearing the caster's actions does not destroy it; this does,
    // and with it the glide flag must go.
    action.reset();
    EXPECT_FALSE(caster_->GetWorld().cameraGlide);
}

TEST(GlacialHammerRow, FollowsTheMainHandWeapon)
{
    // Weapon values 15 and 18 have rows of their own, and 3 gets row 16, the one used for the
    // hammer in the miss test below.
    EXPECT_EQ(Skills::ClientGlacialHammer::HammerRow(15), 18u);
    EXPECT_EQ(Skills::ClientGlacialHammer::HammerRow(18), 17u);
    EXPECT_EQ(Skills::ClientGlacialHammer::HammerRow(3), 16u);
}

}  // namespace

namespace {

// The wait is the rest of the body's animation times 0.25, divided by S = 1 / (1 + attackSpeed /
// 100). At 0 that is 0.8 x 0.25 / 1 = 0.2 s; at 100, S is 0.5 and the wait 0.2 / 0.5 = 0.4 s.
TEST_F(AttackVisuals, AGlacialHammerThatMissesEndsAQuarterOfTheRemainingAnimationLater)
{
    struct Case {
        int32_t attackSpeed;
        float countdown;  // 0.8 s of the caster's "drop" left, x 0.25 / S
    };
    for (const Case& c : {Case{0, 0.2f}, Case{100, 0.4f}}) {
        SCOPED_TRACE(c.attackSpeed);
        stats_.Set(Actions::SkillStat::AttackSpeedMain, c.attackSpeed);
        auto action = Make("GlacialHammer");
        auto& hammer = dynamic_cast<Skills::ClientGlacialHammer&>(*action);
        // The hammer is put in place by hand, because the action is never begun here.
        hammer.hammer = std::make_shared<Game::AnimatedObject>(Game::AsObjectType(Game::GetMiscAnimatedObjectType(16)));
        Game::AnimationController& held = *Game::FindComponentAs<Game::AnimationController>(
            *hammer.hammer, Game::AnimationControllerType::ComponentName);
        Game::AnimationController& body = *Game::GetShownAnimationController(*caster_);
        // The countdown is taken from what the caster's body is playing, so a clip must be running
        // before the contact.
        Skills::PlayNamedAnimation(body, "drop");
        hammer.SetTargetObject(enemy_);
        // No hit was recorded, which makes this contact a miss.
        hammer.OnContact(Game::AnimationEvent{});
        hammer.SetTargetObject(nullptr);
        EXPECT_NEAR(hammer.missCountdown, c.countdown, 1e-5f);
        // The two updates lie on either side of the end: for 0.2 s the first stops at 0.19 and the
        // second reaches 0.21. This shows that the end clip starts neither early nor late.
        hammer.Update(c.countdown - 0.01f);
        EXPECT_NE(held.CurrentIndex(), held.FindAnimation("hitend"));
        hammer.Update(0.02f);
        EXPECT_EQ(held.CurrentIndex(), held.FindAnimation("hitend"));
        EXPECT_FLOAT_EQ(held.Speed(), 1.0f / (1.0f + c.attackSpeed * 0.01f));
        // Back at 0, the countdown cannot start the end clip a second time.
        EXPECT_EQ(hammer.missCountdown, 0.0f);
    }
}

TEST_F(AttackVisuals, AShoveBurstsOnTheBoneNearestTheCasterSoundsThePushAndStillShoves)
{
    // A bystander beside the charge's corridor from (40, 40) to (100, 40), facing it.
    Game::GameObject& bystander = TestSupport::ClientObjectFixture::Make(TwoBoneType(
        "bystander", L"Stats { } Life { }\r\n", L"BoneGroups { } ParticleEffects { } SoundEvents { }"));
    PlaceShown(bystander, {60, 43});
    auto action = Make("ShieldCharge");
    auto& charge = dynamic_cast<Actions::ShieldCharge&>(*action);
    // The corridor is set by hand, as the charge does not run. It stays the same in both rounds
    // while only the caster moves.
    charge.chargeStart = {40, 40};
    charge.targetPoint = {100, 40};
    struct Case {
        Point caster;
    };
    std::vector<int32_t> expected;
    // The bystander stands at x 60, so the caster is first on one side of it and then on the
    // other, which changes the nearest bone.
    for (const Case c : {Case{{40, 40}}, Case{{80, 40}}}) {
        Game::PlaceOf(*caster_).PlaceAt(c.caster, Game::CentredDrawnPosition(c.caster));
        // Worked out before the shove, which sets the bystander walking and could change where its
        // bones are.
        expected.push_back(NearestBoneInWorld(bystander, Game::HitPointOf(*caster_)));
        // Earlier sounds may still hold their sources, so the shove is judged by the increase and
        // not by the total.
        const int before = Sounds(bystander, 1);
        charge.PushAside(Game::PlaceOf(bystander));
        EXPECT_EQ(Sounds(bystander, 1), before + 1);
        EXPECT_TRUE(Game::PlaceOf(bystander).Walking());
    }
    // With equal bones the comparison below could not show that the caster's place matters.
    ASSERT_NE(expected[0], expected[1]) << "the caster's two places must lie nearest to different bones";
    EXPECT_EQ(BurstBones(bystander), expected);

    // Nothing to burst on or sound at: the shove alone.
    Game::PlaceOf(*enemy_).PlaceAt({60, 42}, Game::CentredDrawnPosition({60, 42}));
    // The enemy's type has neither bones nor sound events, and the shove must not depend on them.
    charge.PushAside(Game::PlaceOf(*enemy_));
    EXPECT_TRUE(Game::PlaceOf(*enemy_).Walking());
}

// The puncture makes no effect object either way; its sound belongs to the contact and not to the
// hit. The target is new, so its sounds can be counted from zero: one after the miss, two after
// the landed blow.
TEST_F(AttackVisuals, ThePunctureSoundsItsImpactOnTheTargetLandedOrNot)
{
    Game::GameObject& target = TestSupport::ClientObjectFixture::Make(
        TwoBoneType("punctured", L"Stats { } Life { }\r\n", L"SoundEvents { }"));
    Game::PlaceOf(target).PlaceAt({42, 40}, Game::CentredDrawnPosition({42, 40}));
    auto action = Make("Puncture");
    auto& strike = dynamic_cast<Actions::StrikeAction&>(*action);
    EXPECT_TRUE(Blow(strike, target, false).empty());
    EXPECT_EQ(Sounds(target, 1), 1);
    EXPECT_TRUE(Blow(strike, target, true).empty());
    EXPECT_EQ(Sounds(target, 1), 2);
}

// Follows one hook through its whole life, and the order matters: Begin makes the chain, the catch
// makes the pull, the way back drives both, and destroying the action takes both off. Each step
// relies on the state left by the one before.
TEST_F(AttackVisuals, TheHookThrowsItsChainPullsWhatItCaughtAndTakesBothOffAfterwards)
{
    stats_.Set(Actions::SkillStat::AttackSpeedMain, 100);
    auto action = Make("DeruruHook");
    auto& hook = dynamic_cast<Skills::ClientDeruruHook&>(*action);
    hook.Begin();
    ASSERT_NE(hook.chain, nullptr);
    const Game::AttachedAnimatedObject* onCaster = Skills::CasterAttachmentsOf(*caster_);
    EXPECT_TRUE(onCaster->IsAttached(hook.chain));
    Game::AnimationController& chain = *hook.ChainController();
    EXPECT_EQ(AnimationName(chain.CurrentIndex()), "spellcast_chain_out");
    // Twice the attack speed: the chain plays at 2, at the full pace of no slowing.
    EXPECT_FLOAT_EQ(chain.Speed(), 2.0f);
    // Two separate factors: the speed comes from the attack speed, 1 + 100 / 100 = 2, and the rate
    // from the slowing stat, so a slow does not disturb the speed.
    EXPECT_EQ(chain.Rate(), 1.0f);

    // Stat 355 of the caster slows the chain as it slows the hook.
    auto& stats = dynamic_cast<Game::ClientStats&>(*Game::GetStatsComponent(*caster_));
    struct Slow {
        int32_t value;
        float rate;
    };
    // The rate is 1 - value / 100 and does not go below 0: 40 gives 0.6, 150 gives 0 and not -0.5,
    // and -20 gives 1.2, since nothing caps it at 1.
    for (const Slow c : {Slow{40, 0.6f}, Slow{150, 0.0f}, Slow{-20, 1.2f}}) {
        // Setting the stat is all that happens here. No update runs, so the hook has to hear the
        // change from the stat list itself.
        stats.StatList().Set(Actions::DeruruHook::SlowStat, c.value);
        EXPECT_FLOAT_EQ(chain.Rate(), c.rate) << c.value;
        EXPECT_FLOAT_EQ(hook.chainSpeed, c.rate);
    }

    // What it catches: row 113 where it stands and the pull hanging on it.
    hook.SetTargetObject(enemy_);
    const auto before = Effects();
    hook.OnHookTarget(*enemy_);
    const auto shown = NewEffects(before);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].row, 113u);
    EXPECT_EQ(shown[0].at, (Point{42, 40}));
    ASSERT_NE(hook.pull, nullptr);
    Game::AttachedAnimatedObject* onEnemy = Skills::CasterAttachmentsOf(*enemy_);
    EXPECT_TRUE(onEnemy->IsAttached(hook.pull));

    // The pull back: the chain's clip starts again and follows the pull's time.
    chain.SetTime(0.7f);
    // The clip time was moved to 0.7 just before, so the 0 expected below can only come from a
    // restart.
    hook.StartPullIn();
    EXPECT_EQ(AnimationName(chain.CurrentIndex()), "spellcast_chain_in");
    EXPECT_EQ(chain.Time(), 0.0f);
    EXPECT_FLOAT_EQ(chain.Speed(), 2.0f);
    // The chain's time is set from the pull's and does not run by itself here, which keeps the two
    // in step.
    hook.SetPullInTime(0.3f);
    EXPECT_FLOAT_EQ(chain.Time(), 0.3f);

    // Back: the pull ends on the target, unless it no longer hangs there.
    Game::AnimationController& pull = *Game::FindComponentAs<Game::AnimationController>(
        *hook.pull, Game::AnimationControllerType::ComponentName);
    hook.OnHookBack();
    EXPECT_EQ(AnimationName(pull.CurrentIndex()), "playerpull_end");
    // Clears the current clip, leaving the index at -1, so that a second playing of the end clip
    // would show.
    pull.ForgetCurrent();
    onEnemy->Detach(hook.pull);
    // With the pull detached this call must leave it alone, and the index stays at -1.
    hook.OnHookBack();
    EXPECT_EQ(pull.CurrentIndex(), -1);
    // Hung up again, so that the end of the action has something to take off the enemy.
    onEnemy->Attach(hook.pull, -1, nullptr, false, 0);

    // Gone with the action: both come off, and the caster's stats are no longer heard.
    const auto chainObject = hook.chain;
    // Both objects are copied out first, since hook refers to the action and cannot be used after
    // the reset.
    const auto pullObject = hook.pull;
    action.reset();
    EXPECT_FALSE(onCaster->IsAttached(chainObject));
    EXPECT_FALSE(onEnemy->IsAttached(pullObject));
    // There is nothing to compare afterwards: the change must simply not reach the destroyed hook,
    // which listened to this stat until now.
    stats.StatList().Set(Actions::DeruruHook::SlowStat, 10);
}

}  // namespace
