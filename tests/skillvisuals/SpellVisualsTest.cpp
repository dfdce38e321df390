// The one-shot spells' effects: rows, animations, places and sizes.
#include "SpellVisualFixture.h"
#include "actions/ActionFactoryRegistry.h"
#include "actions/ActionRegistration.h"
#include "objects/AnimationMetadata.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "skillvisuals/SkillVisualRegistration.h"
#include "skillvisuals/SpellVisuals.h"
#include "actions/attacks/LeapSlam.h"
#include "animation/EffectPack.h"
#include "objects/Animated.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using SkillVisualTests::ShownEffect;
using Utility::Point;

// Casts one-shot spells made by name from the action registry and compares the effect objects they
// leave in the world with expected rows, animations, places and sizes. Make gives an action the
// shared stats_ and a target point, and Cast lists the objects that were not there before OnCast
// ran. Since stats_ lasts through a whole test, a loop has to set the values it depends on in
// every round. Portal events and frost wall segments are driven directly instead of through Cast.
class SpellVisuals : public SkillVisualTests::SpellVisualFixture {
protected:
    // Make finds its classes by name in the registry, so the registrations have to run before the
    // first test body. The tests rely on getting the client classes from it, as their casts to
    // ClientDischarge and ClientFrostWall show.
    SpellVisuals()
    {
        Actions::RegisterActionTypes();
        Skills::SkillVisualRegistration();
    }
    // The registered class of the name, with this fixture's stats and target point.
    std::unique_ptr<Actions::Action> Make(const char* name, Point target = {30, 20})
    {
        std::unique_ptr<Actions::Action> made =
            Actions::CreateActionFromRegistry(Actions::NameId16(name), Caster(), nullptr);
        // This reports a missing class but does not stop the test, so null can still be returned.
        // A caller that cannot rule that out has to check before using the action.
        EXPECT_NE(made, nullptr) << name;
        if (made) {
            made->statsOverride = &stats_;
            made->targetPoint = target;
        }
        return made;
    }
    std::vector<ShownEffect> Cast(Actions::Action& action)
    {
        const auto before = Effects();
        // The reference cast throws for an action that is not a SpellAction, so this helper fits
        // spells alone.
        dynamic_cast<Actions::SpellAction&>(action).OnCast(Game::AnimationEvent{});
        return NewEffects(before);
    }
};

// The discharge radius of 30 grows to 45 with an increase of 50, giving 45 / 30 * 1.66 = 2.49, and
// halving the scale doubles the spread. The earthquake divides its radius by 12: 20 / 12 is about
// 1.67 and 30 / 12 is 2.5. Decreases beyond the whole radius give 0, not a negative size.
TEST(SpellVisualSizes, FollowTheIntegerRadii)
{
    EXPECT_FLOAT_EQ(Skills::DischargeSpread(0, 1.0f), 1.66f);
    EXPECT_FLOAT_EQ(Skills::DischargeSpread(0, 0.5f), 3.32f);
    EXPECT_FLOAT_EQ(Skills::DischargeSpread(50, 1.0f), 45.0f * 1.66f * 0.033333335f);
    EXPECT_EQ(Skills::DischargeSpread(-200, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(Skills::ShockNovaScale(26, 0), 0.8f);
    EXPECT_FLOAT_EQ(Skills::ShockNovaScale(26, 50), 1.2f);
    EXPECT_EQ(Skills::ShockNovaScale(26, -300), 0.0f);
    EXPECT_FLOAT_EQ(Skills::TotemEarthquakeFactor(0), 20.0f * 0.083333336f);
    EXPECT_FLOAT_EQ(Skills::TotemEarthquakeFactor(0), 1.6666667f);
    EXPECT_FLOAT_EQ(Skills::TotemEarthquakeFactor(50), 30.0f * 0.083333336f);
}

// Look 1 halves the object's scale and doubles the render factor, so the product stays the same:
// 3.32 * 0.5 = 1.66.
TEST_F(SpellVisuals, DischargeShowsOneEffectPerChargeKindHeldAtItsStart)
{
    struct Case {
        int32_t look;
        float factor, scale;
    };
    for (const Case& c : {Case{0, 1.66f, 1.0f}, Case{1, 3.32f, 0.5f}}) {
        SCOPED_TRACE(c.look);
        stats_.Set(Skills::LookVariantStat, c.look);
        auto discharge = Make("Discharge");
        auto& client = dynamic_cast<Skills::ClientDischarge&>(*discharge);
        // The flags are set by hand because Begin, which would read them from the caster's buffs,
        // is not called here. In this order they stand for rows 60, 61 and 62.
        client.hasEnduranceCharges = client.hasFrenzyCharges = client.hasPowerCharges = true;
        const auto shown = Cast(*discharge);
        ASSERT_EQ(shown.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(shown[i].row, 60u + i);
            EXPECT_FLOAT_EQ(shown[i].factorX, c.factor);
            EXPECT_FLOAT_EQ(shown[i].factorY, c.factor);
            EXPECT_EQ(shown[i].scale, c.scale);
            EXPECT_EQ(shown[i].at, (Point{30, 20}));
        }
    }
    // Nothing held at the start: nothing of its own.
    stats_.Set(Skills::LookVariantStat, 0);
    // A newly made discharge has no flag set, so without Begin the cast adds no effect.
    EXPECT_TRUE(Cast(*Make("Discharge")).empty());
}

// Begin turns the buffs held at that moment into flags, and the later cast reads the flags. With
// frenzy_counter and charge_counter present, rows 61 and 62 appear and row 60 is left out.
TEST_F(SpellVisuals, DischargeRecordsTheChargesTheCasterHoldsAtItsStart)
{
    AddBuff(*caster_, 1, L"frenzy_counter");
    AddBuff(*caster_, 2, L"charge_counter");
    auto discharge = Make("Discharge");
    discharge->Begin();
    const auto& client = dynamic_cast<Skills::ClientDischarge&>(*discharge);
    EXPECT_FALSE(client.hasEnduranceCharges);
    EXPECT_TRUE(client.hasFrenzyCharges);
    EXPECT_TRUE(client.hasPowerCharges);
    const auto shown = Cast(*discharge);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].row, 61u);
    EXPECT_EQ(shown[1].row, 62u);
}

TEST_F(SpellVisuals, EachSpellShowsItsEffectWhereItsCastIs)
{
    const Point caster{40, 40};
    const Point aim{30, 20};
    struct Effect {
        uint32_t row;
        // An empty string means the animation is not compared for this effect.
        const char* animation;
        Point at;
        // The scale is read from the object's Positioned component, while the factor is read from
        // scaleX and scaleY of its Render. A spell may size its effect through either, so both are
        // checked.
        float scale = 1.0f;
        float factor = 1.0f;
    };
    struct Case {
        const char* name;
        int32_t area, look;
        std::vector<Effect> effects;
    };
    // An empty effect list demands that the cast adds nothing, as for RaiseSkeleton. The sizes
    // follow from the area: MineFreeze with 25 gives 1.25, and ShockNova goes from 0.8 to 1.2 with
    // 50. Where two effects are listed, their order matters, because they are compared in the
    // order the world lists them.
    const Case cases[] = {
        {"ColdSnap", 0, 1, {{136, "", aim, 1.35f}, {135, "", aim, 1.3f}}},
        {"IceNova", 0, 0, {{11, "frostnova", caster}}},
        {"IceNova", 0, 1, {{10, "waternova", caster, 1.4f}}},
        {"ShockNova", 0, 0, {{20, "lightning_nove", caster, 0.8f}}},
        {"ShockNova", 50, 0, {{20, "lightning_nove", caster, 1.2f}}},
        {"EnduringCry", 0, 0, {{9, "warcry", caster}}},
        {"TotemTaunt", 0, 0, {{9, "warcry", caster}}},
        {"ImmortalCall", 0, 0, {{59, "immortalcall", caster}}},
        {"TotemEarthquake", 0, 0, {{93, "", caster, 1.0f, 1.6666667f}}},
        {"MineFreeze", 25, 0, {{90, "icetrap", aim, 1.25f}}},
        {"RaiseSpectre", 0, 0, {{14, "raise", aim}}},
        {"RaiseSkeleton", 0, 0, {}},
        {"ReviveSkeleton", 0, 0, {{94, "", caster}}},
        {"SerethFireForm", 0, 0, {{60, "", caster}}},
        {"SerethIceForm", 0, 0, {{61, "", caster}}},
        {"SuicideExplosion", 0, 0, {}},
        {"TrapGroundFire", 0, 0, {{88, "", aim}}},
        {"TrapGroundPoison", 0, 0, {{89, "", caster}}},
        {"TrapConvert", 0, 0, {{92, "", caster}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " area " + std::to_string(c.area) + " look " + std::to_string(c.look));
        // Both stats are written in every round, zeros included, since a value left by the case
        // before would otherwise change this one.
        stats_.Set(Skills::AreaIncreaseStat, c.area);
        stats_.Set(Skills::LookVariantStat, c.look);
        auto action = Make(c.name, aim);
        ASSERT_NE(action, nullptr);
        const auto shown = Cast(*action);
        // The sizes must agree before the loop indexes both lists with the same i.
        ASSERT_EQ(shown.size(), c.effects.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].row, c.effects[i].row);
            if (*c.effects[i].animation) EXPECT_EQ(shown[i].animation, c.effects[i].animation);
            EXPECT_EQ(shown[i].at, c.effects[i].at);
            EXPECT_FLOAT_EQ(shown[i].scale, c.effects[i].scale);
            EXPECT_FLOAT_EQ(shown[i].factorX, c.effects[i].factor);
            EXPECT_FLOAT_EQ(shown[i].factorY, c.effects[i].factor);
        }
    }
}

// The caster's world unit and its drawn position are set apart on purpose, so that an effect
// placed at one can be told from an effect placed at the other.
TEST_F(SpellVisuals, TheNovasAndTheGroundPoisonStandWhereTheCasterIsDrawn)
{
    auto& place = Game::PlaceOf(*caster_);
    place.SetPosition({40, 40}, 0, {437.5f, 441.25f});
    for (const char* name : {"IceNova", "ShockNova", "TotemEarthquake", "TrapGroundPoison"}) {
        const auto shown = Cast(*Make(name));
        ASSERT_EQ(shown.size(), 1u) << name;
        EXPECT_EQ(shown[0].drawn.x, 437.5f) << name;
        EXPECT_EQ(shown[0].drawn.y, 441.25f) << name;
    }
    // The others stand at the centre of the caster's world unit.
    const auto cry = Cast(*Make("EnduringCry"));
    ASSERT_EQ(cry.size(), 1u);
    // The centre of unit 40 lies at 40.5 * 250 / 23, about 440.2, which differs from the drawn
    // 437.5 set above.
    EXPECT_FLOAT_EQ(cry[0].drawn.x, 40.5f * 250.0f / 23.0f);
}

// An event has to match in both kind and name: portal_open with kind 3 shows nothing, and neither
// does contact with kind 0. One action takes all the events in turn, so an earlier opening does
// not hinder the blast.
TEST_F(SpellVisuals, ThePortalShowsItsOpeningAndItsBlastFacingAsTheCasterDoesAndNothingElse)
{
    Game::PlaceOf(*caster_).SetRotation(1.25f);
    auto portal = Make("PortalEscape");
    struct Case {
        int32_t kind;
        const char* event;
        std::vector<uint32_t> rows;
    };
    for (const Case& c : {Case{0, "portal_open", {97}}, Case{0, "portal_blast", {98}}, Case{0, "contact", {}},
                          Case{3, "portal_open", {}}}) {
        SCOPED_TRACE(c.event);
        Game::AnimationEvent event;
        event.kind = c.kind;
        event.name = c.event;
        // The id is derived from the same name, so the event is consistent whichever of the two
        // the action goes by.
        event.id = Actions::EventNameId16(c.event);
        const auto before = Effects();
        portal->OnAnimationEvent(event);
        const auto shown = NewEffects(before);
        ASSERT_EQ(shown.size(), c.rows.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].row, c.rows[i]);
            EXPECT_EQ(shown[i].facing, 1.25f);
            EXPECT_EQ(shown[i].at, (Point{40, 40}));
        }
    }
}

}  // namespace

namespace {

// A usable corpse gives two effects at its own place, rows 115 and 118, the second at scale 1.35.
// A corpse with corpse_usable set to false gives none, although it is passed as the target in the
// same way.
TEST_F(SpellVisuals, TheTotemShowsTheCorpseSinkingOnlyForAUsableCorpse)
{
    // Without a maximum life both lie dead; only the first may be used. The aim lies away
    // from every corpse: the shared cast would take one near it in place of the target.
    for (const bool usable : {true, false}) {
        // The qualified name is needed because this class's Make, which takes an action name,
        // hides the fixture's Make, which builds an object from a type.
        Game::GameObject& corpse = TestSupport::ClientObjectFixture::Make(
            Type(usable ? "corpse" : "keptcorpse",
                 usable ? L"Stats { } Life { }\r\n" : L"Stats { } Life { corpse_usable = false }\r\n", L"Render { }\r\n"));
        // The drawn position is given explicitly, so the checks below can tell that the effects
        // stand where the corpse is drawn and not at the caster or the aim.
        Game::PlaceOf(corpse).SetPosition({50, 60}, 0, {545.0f, 655.0f});
        auto totem = Make("TotemConsumeCorpse", {90, 2});
        totem->SetTargetObject(&corpse);
        const auto shown = Cast(*totem);
        ASSERT_EQ(shown.size(), usable ? 2u : 0u);
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].row, i == 0 ? 115u : 118u);
            EXPECT_EQ(shown[i].scale, i == 0 ? 1.0f : 1.35f);
            EXPECT_EQ(shown[i].at, (Point{50, 60}));
            EXPECT_EQ(shown[i].drawn.x, 545.0f);
            EXPECT_EQ(shown[i].drawn.y, 655.0f);
            // The facing has no fixed expected value; it is only required to stay below a full
            // turn.
            EXPECT_LT(shown[i].facing, Game::TwoPi);
        }
        // The action lets go of its target while the corpse still exists.
        totem->SetTargetObject(nullptr);
    }
    Caster().ResetActions();
}

}  // namespace

namespace {

// A pack is applied to the object a segment creates, so the test starts two segments and looks at
// the shown art of each block.
TEST_F(SpellVisuals, EveryFrostWallBlockCarriesTheFrostWallPack)
{
    // The block (MiscObjects row 7) shows art with an EffectPack; the pack is empty.
    const std::wstring art = WriteAo("block", L"version 1 1\r\n\"emerge\" once 500 0\r\n", L"");
    // The art has to list the EffectPack component, since the pack applied to a block is read back
    // from it.
    WriteAoc("block", L"AnimatedRender { } FixedMesh { fixed_mesh = \"" + Path("body.fmt") +
                          L"\" } BoneGroups { } ParticleEffects { } EffectPack { }");
    // The file is written at the path where the pack is looked up, not in the test's own folder
    // like the art.
    Write("Metadata/Effects/StatusAilments/spells/frostwall/frostwallepk.epk", L"");
    Write(Narrow(Path("iceblock.ot")), L"version 2\r\nextends \"nothing\"\r\nPositioned { }\r\nAnimated { animated_object = \"" +
                                           art + L"\" }\r\n");
    Write(Narrow(Path("iceblock.otc")), L"version 2\r\nextends \"nothing\"\r\nRender { }\r\n");
    const auto blockType = Game::GetGameObjectType(Path("iceblock"), Actions::MiscObjectTypeManager(), reg_);
    Data::TableWriter rows(8);
    // Rows are counted from one, so the table is filled up to and including BlockRow. All of them
    // name the same block type.
    for (uint32_t number = 1; number <= Actions::FrostWallConstants::BlockRow; ++number) {
        const uint32_t row = rows.AddRow();
        rows.String(row, 0, L"Misc" + std::to_wstring(number));
        rows.String(row, 4, Path("iceblock"));
    }
    // The handle is kept to the end of the test, so the table is still loaded when the segments
    // look up their block.
    const auto table = Data::GetTableFromBytes<Data::MiscObjects_Row>(Resource::GetDefaultResourceManager(), rows.Bytes());
    // Each segment of a wall is an action of its own.
    for (const Point start : {Point{20, 20}, Point{30, 20}}) {
        auto wall = Make("FrostWall");
        auto& client = dynamic_cast<Skills::ClientFrostWall&>(*wall);
        // The segment is started directly, without a cast, and leaves the block it made in
        // wallObject.
        client.StartSegment(start, 1.0f, {1, 0}, {10, 0}, 0.5f, 1);
        ASSERT_NE(client.wallObject, nullptr);
        const Game::Animated* animated = Game::GetAnimatedComponent(*client.wallObject);
        ASSERT_NE(animated, nullptr);
        const Animation::EffectPack* pack = Animation::GetEffectPackComponent(*animated->GetAnimatedObject());
        ASSERT_NE(pack, nullptr);
        // The count is one for the second wall as well, because its block is a new object and does
        // not add to the packs of the first.
        ASSERT_EQ(pack->AppliedPacks().size(), 1u);
        EXPECT_EQ(pack->AppliedPacks()[0].pack->Name(), Skills::FrostWallPack);
    }
}

}  // namespace
