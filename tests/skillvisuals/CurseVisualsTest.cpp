// The curses' effect: its row, its scale from the integer curse radius, its place.
#include "SpellVisualFixture.h"
#include "actions/ActionFactoryRegistry.h"
#include "actions/ActionRegistration.h"
#include "objects/AnimationMetadata.h"
#include "skillvisuals/CurseVisuals.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "skillvisuals/SkillVisualRegistration.h"

#include <gtest/gtest.h>

namespace {

using SkillVisualTests::ShownEffect;

// Checks curse effects at two levels: the functions that turn an area increase into a radius and a
// scale, and whole casts that go through OnCast. The cast checks share one pattern: take the list
// of effects, cast, then look at what NewEffects finds beyond that list. One of them creates the
// curses through the registry by name id, the other builds a ClientVulnerability directly and
// feeds it stats.
class CurseVisuals : public SkillVisualTests::SpellVisualFixture {};

TEST(CurseEffectScale, FollowsTheIntegerRadius)
{
    struct Case {
        int32_t area;
        uint32_t radius;
        float scale;
    };
    // The base radius is 16, and the radius is cut to a whole number before the scale is taken: an
    // increase of 10 gives 17.6, cut to 17, and 17 / 16 = 1.0625. Sixteenths are exact in a float,
    // so plain equality holds.
    for (const Case& c : {Case{0, 16, 1.0f}, Case{50, 24, 1.5f}, Case{10, 17, 1.0625f}, Case{-100, 0, 0.0f}}) {
        EXPECT_EQ(Actions::CurseRadius(c.area), c.radius) << c.area;
        EXPECT_EQ(Skills::CurseEffectScale(c.area), c.scale) << c.area;
    }
    // An increase below -100 leaves no radius, never a wrapped one.
    EXPECT_EQ(Skills::CurseEffectScale(-300), 0.0f);
}

TEST_F(CurseVisuals, EveryCurseShowsItsRowAtTheTargetPointEvenWhenNobodyIsCursed)
{
    // Both registrations must run before the first CreateActionFromRegistry below, which finds the
    // class by its name id.
    Actions::RegisterActionTypes();
    Skills::SkillVisualRegistration();
    struct Case {
        const char* name;
        uint32_t row;
    };
    const Case cases[] = {{"TemporalChains", 39},   {"ElementalWeakness", 40}, {"FireWeakness", 41},
                          {"ColdWeakness", 42},     {"LightningWeakness", 43}, {"DrainEssence", 44},
                          {"Punishment", 45},       {"Enfeeble", 46},          {"CriticalWeakness", 47},
                          {"ProjectileWeakness", 48}, {"Vulnerability", 49}};
    // Ties the table to CurseNames by count, so a curse added there needs its row here.
    ASSERT_EQ(std::size(cases), Actions::CurseNames.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t type = Actions::NameId16(c.name);
        std::unique_ptr<Actions::Action> made = Actions::CreateActionFromRegistry(type, Caster(), nullptr);
        auto* curse = dynamic_cast<Actions::Curse*>(made.get());
        ASSERT_NE(curse, nullptr);
        EXPECT_EQ(curse->typeId, type);
        curse->targetPoint = {0, 0};
        const auto before = Effects();
        curse->OnCast(Game::AnimationEvent{});
        const std::vector<ShownEffect> shown = NewEffects(before);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].row, c.row);
        EXPECT_EQ(shown[0].animation, "curse");
        EXPECT_EQ(shown[0].at, (Utility::Point{0, 0}));
        // One world unit is 250 / 23 drawn units, so the centre of unit 0 lies at 5.4347825.
        EXPECT_FLOAT_EQ(shown[0].drawn.x, 5.4347825f);
        EXPECT_FLOAT_EQ(shown[0].drawn.y, 5.4347825f);
        EXPECT_EQ(shown[0].scale, 1.0f);
    }
}

TEST_F(CurseVisuals, TheEffectIsScaledToTheCursesRadius)
{
    struct Case {
        int32_t area;
        float scale;
    };
    for (const Case& c : {Case{0, 1.0f}, Case{50, 1.5f}, Case{10, 1.0625f}}) {
        stats_.Set(Skills::AreaIncreaseStat, c.area);
        Skills::ClientVulnerability curse(Caster(), nullptr, Actions::NameId16("Vulnerability"));
        // The cast takes the area increase through this pointer, so it has to be set before
        // OnCast.
        curse.statsOverride = &stats_;
        curse.targetPoint = {30, 20};
        const auto before = Effects();
        curse.OnCast(Game::AnimationEvent{});
        const std::vector<ShownEffect> shown = NewEffects(before);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].scale, c.scale) << c.area;
        EXPECT_EQ(shown[0].at, (Utility::Point{30, 20}));
        EXPECT_EQ(shown[0].row, 49u);
    }
}

}  // namespace
