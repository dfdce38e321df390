// The looks of the shields and buffs: attached while the buff lasts, waited for, taken
// off when it goes, and the lasting copy leaving after.
#include "SpellVisualFixture.h"
#include "animation/SkeletonWriter.h"
#include "objects/Actor.h"
#include "objects/AnimatedObjectType.h"
#include "objects/AnimationMetadata.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/types/ComponentLookup.h"
#include "skillvisuals/ShieldVisuals.h"
#include "skillvisuals/SkillVisualHelpers.h"

#include <gtest/gtest.h>

namespace {

using SkillVisualTests::ShownEffect;

// Casts the client shield and buff actions on a caster with a skeleton and checks what hangs on
// its body, which effect objects appear and when the lasting copy leaves the caster's background
// actions. A test sets stats_, casts, adds the buff before or after that, removes it through the
// Life component and then updates the copy. Looping tests share one caster, so a round has to end
// with the background list empty or the next Cast fails its count. The copy must not be touched
// after the update that takes it off the list.
class ShieldVisuals : public SkillVisualTests::SpellVisualFixture {
protected:
    // Replaces the caster_ made by the base fixture. Effects() leaves out whichever object caster_
    // names now, so the earlier caster is no longer filtered there, and the tests compare against
    // a list taken before the cast.
    ShieldVisuals()
    {
        // A caster whose body has a skeleton with a "root" bone (index 0).
        WriteSkeleton(Narrow(Path("rig.ast")));
        // The body is written and stored in body_ before Type() builds the caster's type. It needs
        // the AttachedAnimatedObject component because Attachments() dereferences the caster's
        // list without a check.
        body_ = WriteAo("rigged", BodyMetadata, L"", L"AttachedAnimatedObject { }\r\n");
        WriteAoc("rigged", L"AnimatedRender { } ClientAnimationController { skeleton = \"" + Path("rig.ast") + L"\" }");
        caster_ = &Make(Type("rigcaster", L"Pathfinding { } Stats { } Life { } Actor { }\r\n", L"Render { }\r\n"));
        // The place must be set here, since the base fixture placed its own caster and not this
        // one. The flash of the fire shield is later expected at this same point.
        Game::PlaceOf(*caster_).PlaceAt({40, 40}, Game::CentredDrawnPosition({40, 40}));
    }

    Game::AttachedAnimatedObject& Attachments() { return *Skills::CasterAttachmentsOf(*caster_); }
    // The caster's attachments as (row, point) pairs.
    std::vector<std::pair<uint32_t, int32_t>> Attached()
    {
        std::vector<std::pair<uint32_t, int32_t>> attached;
        for (const auto& [object, attachment] : Attachments().Attachments())
            attached.emplace_back(RowOf(*object), attachment.point);
        return attached;
    }
    // Reads the row back from the art's file name, which the fixture builds as "row" plus the
    // number. For a name ending in "row117.ao" the text after the last "row" is "117.ao", and
    // stoul stops at the dot and gives 117. A name without "row" and digits does not fit this
    // helper.
    static uint32_t RowOf(const Game::AnimatedObject& object)
    {
        const std::wstring& name = object.TypeHandle()->Name();
        return static_cast<uint32_t>(std::stoul(std::wstring(name.substr(name.rfind(L"row") + 3))));
    }
    // Dereferences the component directly, so the object has to carry an animation controller, as
    // the fixture's row art does.
    static Game::AnimationController& ControllerOf(Game::AnimatedObject& object)
    {
        return *Game::FindComponentAs<Game::AnimationController>(object, Game::AnimationControllerType::ComponentName);
    }
    // Casts and gives the lasting copy on the caster's list.
    template <class Client> Client& Cast(Client& cast)
    {
        // The stats must be in place before OnCast, because the look variant and the area are
        // taken from them.
        cast.statsOverride = &stats_;
        // This id marks the cast. A buff added with sequence 5 counts as its own, while the 6 and
        // 9 used further down stand for some other action's buff.
        cast.sequenceId = 5;
        cast.OnCast(Game::AnimationEvent{});
        EXPECT_EQ(Caster().BackgroundActionCount(), 1u);
        // The lasting copy is a different object from the action passed in, so tests have to
        // update the returned reference. The reference cast throws if the last background action
        // is of another class.
        return dynamic_cast<Client&>(*Caster().BackgroundActions().back());
    }
};

// The flash belongs to the cast itself and shows even though the buff never arrives; the attached
// look depends on the buff.
TEST_F(ShieldVisuals, AFireShieldWhoseBuffNeverComesLeavesAfterThreeSecondsWithoutAttachingAnything)
{
    Skills::ClientFireShield shield(Caster(), nullptr);
    const auto before = Effects();
    auto& copy = Cast(shield);
    const auto flash = NewEffects(before);
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_EQ(flash[0].row, 79u);
    EXPECT_EQ(flash[0].at, (Utility::Point{40, 40}));
    // 29 steps of 0.1 make about 2.9 seconds, just inside the wait. The next step of 0.11 brings
    // the sum to about 3.01, clear of the limit despite float rounding.
    for (int i = 0; i < 29; ++i) copy.Update(0.1f);
    EXPECT_EQ(Caster().BackgroundActionCount(), 1u);
    copy.Update(0.11f);
    EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
    EXPECT_TRUE(Attached().empty());
}

// The look is expected on the body straight after AddBuff, with no update between, so the copy
// answers to the buff's arrival rather than polling for it. Removal then starts the bursts on the
// hanging parts, and the copy outlives its buff until a burst has played.
TEST_F(ShieldVisuals, AFireShieldArrivingLateIsAttachedAndItsRemovalBurstsThenDetaches)
{
    struct Case {
        int32_t look;
        uint32_t row;
    };
    for (const Case& c : {Case{0, 69}, Case{1, 117}}) {
        SCOPED_TRACE(c.look);
        stats_.Set(Skills::LookVariantStat, c.look);
        Skills::ClientFireShield shield(Caster(), nullptr);
        auto& copy = Cast(shield);
        // One second is still inside the three-second wait, so the late buff finds the copy
        // listening.
        copy.Update(1.0f);
        AddBuff(*caster_, 1, L"fire_shield", 5);
        ASSERT_EQ(Attached(), (std::vector<std::pair<uint32_t, int32_t>>{{c.row, -2}}));
        EXPECT_EQ(ControllerOf(*copy.look).CurrentIndex(), ControllerOf(*copy.look).FindAnimation("spinsheild"));
        // Two parts hang on the shield; the buff goes.
        auto* parts = Skills::AttachmentsOfAnimated(*copy.look);
        ASSERT_NE(parts, nullptr);
        // The parts are attached to the shield's look and not to the caster, so Attached() does
        // not list them.
        const auto first = parts->AttachFromFile(Path("row1.ao"), -1, false, 0);
        const auto second = parts->AttachFromFile(Path("row2.ao"), -1, false, 0);
        Game::GetLifeComponent(*caster_)->RemoveBuff(1);
        for (const auto& part : {first, second})
            EXPECT_EQ(ControllerOf(*part).CurrentIndex(), ControllerOf(*part).FindAnimation("spinner_spinsheildexplode"));
        // Long after the wait the copy stays until the first burst has played.
        copy.Update(5.0f);
        EXPECT_EQ(Caster().BackgroundActionCount(), 1u);
        // This is the first part in the container's own order, which need not be the one attached
        // first. The copy waits for this one, and the other burst is never advanced here.
        Game::AnimatedObject* firstBurst = parts->Attachments().begin()->first;
        // Advancing past the end of the burst does not remove the copy by itself. The count is
        // still 1 until the next update, for which a step of zero time is enough.
        ControllerOf(*firstBurst).Advance(1.5f);
        EXPECT_EQ(Caster().BackgroundActionCount(), 1u);
        copy.Update(0.0f);
        EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
        EXPECT_TRUE(Attached().empty());
    }
}

// With the buff already present, the look is attached during the cast. No parts hang on it, so
// there is no burst to wait for and one zero-length update after the removal ends everything.
TEST_F(ShieldVisuals, AFireShieldWithNothingToBurstEndsWithItsBuff)
{
    AddBuff(*caster_, 1, L"fire_shield", 5);
    Skills::ClientFireShield shield(Caster(), nullptr);
    auto& copy = Cast(shield);
    EXPECT_EQ(Attached().size(), 1u);
    Game::GetLifeComponent(*caster_)->RemoveBuff(1);
    copy.Update(0.0f);
    EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
    EXPECT_TRUE(Attached().empty());
}

// Look 0 plays an animation, and on removal switches to its ending and stays attached until that
// has played. Look 1 plays nothing, hence the index of -1, and is detached as soon as the buff
// goes.
TEST_F(ShieldVisuals, TheIceShieldsLooksAttachAndGoAsTheirVariantSays)
{
    struct Case {
        int32_t look;
        uint32_t row;
        int32_t point;
        const char* playing;
        bool goneAtOnce;
    };
    for (const Case& c : {Case{0, 107, -2, "frozen_barrier", false}, Case{1, 108, 0, nullptr, true}}) {
        SCOPED_TRACE(c.look);
        stats_.Set(Skills::LookVariantStat, c.look);
        AddBuff(*caster_, 1, L"ice_shield", 5);
        Skills::ClientIceShield shield(Caster(), nullptr);
        auto& copy = Cast(shield);
        ASSERT_EQ(Attached(), (std::vector<std::pair<uint32_t, int32_t>>{{c.row, c.point}}));
        // The test keeps a handle of its own, because removing the buff clears copy.look while the
        // ending animation still has to be read.
        auto look = copy.look;
        const int32_t playing = ControllerOf(*look).CurrentIndex();
        if (c.playing)
            EXPECT_EQ(playing, ControllerOf(*look).FindAnimation(c.playing));
        else
            EXPECT_EQ(playing, -1);
        Game::GetLifeComponent(*caster_)->RemoveBuff(1);
        EXPECT_EQ(copy.look, nullptr);
        EXPECT_EQ(Attached().empty(), c.goneAtOnce);
        if (!c.goneAtOnce) {
            EXPECT_EQ(ControllerOf(*look).CurrentIndex(), ControllerOf(*look).FindAnimation("frozen_barrierend"));
            // The ending is played out first and the caster's attachment list advanced after it;
            // the look is expected gone once both have run.
            ControllerOf(*look).Advance(1.5f);
            Attachments().Advance(0.0f);
            EXPECT_TRUE(Attached().empty());
        }
        copy.Update(0.0f);
        EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
    }
}

// The scale is the radius over the size of the art. With no increase it is 10 / 34, about 0.29; an
// increase of 50 makes the radius 15 and the scale about 0.44. A decrease as large as -500 gives 0
// rather than a negative scale.
TEST_F(ShieldVisuals, TheBurningAuraIsScaledToItsRadiusOverItsSize)
{
    EXPECT_FLOAT_EQ(Skills::RighteousFireAuraScale(0, 34), 10.0f / 34.0f);
    EXPECT_FLOAT_EQ(Skills::RighteousFireAuraScale(50, 34), 15.0f / 34.0f);
    EXPECT_EQ(Skills::RighteousFireAuraScale(-500, 34), 0.0f);
    struct Case {
        int32_t area, look;
        const wchar_t* buff;
        float scale;  // 0: nothing attached
    };
    for (const Case& c : {Case{0, 0, L"righteous_fire", 10.0f / 34.0f}, Case{50, 0, L"righteous_fire", 15.0f / 34.0f},
                          Case{0, 1, L"demon_righteous_fire", 0.0f}}) {
        SCOPED_TRACE(c.area);
        stats_.Set(Skills::AreaIncreaseStat, c.area);
        stats_.Set(Skills::LookVariantStat, c.look);
        AddBuff(*caster_, 1, c.buff, 5);
        Skills::ClientRighteousFire fire(Caster(), nullptr);
        auto& copy = Cast(fire);
        if (c.scale == 0.0f) {
            EXPECT_TRUE(Attached().empty());
        } else {
            ASSERT_EQ(Attached(), (std::vector<std::pair<uint32_t, int32_t>>{{84, -2}}));
            const Game::Attachment& aura = Attachments().Attachments().begin()->second;
            ASSERT_EQ(aura.transform, copy.auraTransform);
            // Elements 0, 5 and 10 are the diagonal of the 4x4 matrix: the aura is widened along x
            // and y while z keeps its size.
            EXPECT_FLOAT_EQ(aura.transform[0], c.scale);
            EXPECT_FLOAT_EQ(aura.transform[5], c.scale);
            EXPECT_FLOAT_EQ(aura.transform[10], 1.0f);
        }
        Game::GetLifeComponent(*caster_)->RemoveBuff(1);
        copy.Update(0.0f);
        EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
        EXPECT_TRUE(Attached().empty());
    }
}

// The buff's sequence is compared with the cast's 5. A buff from 6 still keeps the copy alive and
// still ends it, but shows no exit effect.
TEST_F(ShieldVisuals, BloodRageShowsItsExitOnlyForTheBuffOfItsOwnCast)
{
    struct Case {
        uint16_t appliedBy;
        size_t exits;
    };
    for (const Case& c : {Case{5, 1}, Case{6, 0}}) {
        SCOPED_TRACE(c.appliedBy);
        AddBuff(*caster_, 1, L"blood_rage", c.appliedBy);
        Skills::ClientBloodRage rage(Caster(), nullptr, Actions::NameId16("BloodRage"));
        EXPECT_EQ(rage.GetAnimation(), 17u);
        auto before = Effects();
        auto& copy = Cast(rage);
        const auto cast = NewEffects(before);
        ASSERT_EQ(cast.size(), 1u);
        EXPECT_EQ(cast[0].row, 8u);
        EXPECT_EQ(cast[0].animation, "bloodfrenzy_cast");
        // Ten seconds pass without the copy leaving, since the buff is present and the copy lasts
        // as long as it does.
        copy.Update(10.0f);
        EXPECT_EQ(Caster().BackgroundActionCount(), 1u);
        // The list is taken afresh so that the cast effect is not counted among the exits.
        before = Effects();
        Game::GetLifeComponent(*caster_)->RemoveBuff(1);
        const auto exits = NewEffects(before);
        ASSERT_EQ(exits.size(), c.exits);
        if (c.exits) EXPECT_EQ(exits[0].animation, "bloodfrenzy_exit");
        copy.Update(0.0f);
        EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
    }
}

// The same ownership rule as for blood rage: the start shows in both rounds, the end only when the
// buff's sequence is the cast's 5.
TEST_F(ShieldVisuals, PhaseRunShowsItsStartAndTheEndOfItsOwnBuff)
{
    for (const uint16_t appliedBy : {uint16_t{5}, uint16_t{9}}) {
        AddBuff(*caster_, 1, L"phase_run", appliedBy);
        Skills::ClientPhaseRun run(Caster(), nullptr);
        auto before = Effects();
        auto& copy = Cast(run);
        const auto start = NewEffects(before);
        ASSERT_EQ(start.size(), 1u);
        EXPECT_EQ(start[0].row, 23u);
        EXPECT_EQ(start[0].animation, "start");
        before = Effects();
        Game::GetLifeComponent(*caster_)->RemoveBuff(1);
        const auto end = NewEffects(before);
        ASSERT_EQ(end.size(), appliedBy == 5 ? 1u : 0u);
        if (!end.empty()) EXPECT_EQ(end[0].animation, "end");
        copy.Update(0.0f);
        EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
    }
}

TEST_F(ShieldVisuals, TheLightningShieldNeedsAnOffHandVisualAndForgetsItsPackWhenTheOffHandChanges)
{
    Skills::ClientLightningShield shield(Caster(), nullptr);
    auto& copy = Cast(shield);
    // No off-hand visual: nothing applied, nothing registered, and the copy, which
    // nothing would end, leaves on its next update.
    EXPECT_FALSE(copy.packApplied);
    EXPECT_EQ(copy.listening, 0);
    EXPECT_EQ(copy.ended, 1);
    struct Case {
        uint32_t slot;
        bool cleared;
        bool keeps;
    };
    for (const Case& c : {Case{0, false, true}, Case{1, false, false}, Case{4, true, true}, Case{1, true, false}}) {
        // The flag is set by hand before each event, because the caster has no off-hand visual
        // that would apply a pack. Setting or clearing slot 1 drops the flag; events on slots 0
        // and 4 leave it alone.
        copy.packApplied = true;
        Game::VisibleEquipmentSlot slot;
        slot.slotIndex = c.slot;
        if (c.cleared)
            copy.OnSlotCleared(slot);
        else
            copy.OnSlotSet(slot);
        EXPECT_EQ(copy.packApplied, c.keeps) << c.slot;
    }
    copy.packApplied = false;
    copy.Update(0.0f);
    EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
}

}  // namespace
