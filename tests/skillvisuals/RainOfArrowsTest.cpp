// The rain of arrows: the spread of a volley, the armed copy the shot hands to the actor,
// and the arrows it lands.
#include "SkillVisualFixture.h"
#include "animation/SoundEvents.h"
#include "audio/AudioDevice.h"
#include "objects/AnimationController.h"
#include "objects/AnimationMetadata.h"
#include "skillvisuals/RainOfArrowsVisuals.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "stats/SortedStatList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Utility::Point;

// Follows a volley of arrows from its spread formulas to the arrows on the ground. In the fixture
// tests Action sets the stats and builds the action; Fire then calls OnShotContact, which puts a
// copy armed with a 0.8 s delay among the caster's background actions, and updates that copy past
// the delay so that it spawns the arrows. The action that made the copy keeps a delay of zero and
// lands nothing itself. Fire uses the action that Action stored, so Action must come first.
TEST(RainSpread, RadiusAndCountFollowTheAreaIncrease)
{
    struct Case {
        int32_t area, radius, count;
    };
    // The radius grows with the increase and the count with the square of the radius: at 50, 18 x
    // 1.5 = 27 and 26 x 1.5 x 1.5 = 58.5, cut to 58. At -100 both are 0.
    for (const Case& c : {Case{0, 18, 26}, Case{50, 27, 58}, Case{100, 36, 104}, Case{-100, 0, 0}}) {
        const Skills::RainSpread spread = Skills::RainSpreadFor(c.area);
        EXPECT_EQ(spread.radius, c.radius) << c.area;
        EXPECT_EQ(spread.count, c.count) << c.area;
    }
    EXPECT_EQ(Skills::RainArrowRow(1), 68u);
    // Only look 1 has its own row; the other values tried, a negative one included, share the
    // default.
    for (const int32_t look : {0, 2, -1}) EXPECT_EQ(Skills::RainArrowRow(look), 55u);
}

TEST(RainSpread, TheFirstArrowFallsAtTheCentreAndTheLastNearTheRim)
{
    const Skills::RainSpread spread = Skills::RainSpreadFor(0);
    const Point target{100, 200};
    // An arrow's distance is radius x index / count, so index 0 has distance 0 and the draw cannot
    // move it.
    for (const uint32_t draw : {0u, 300u, 1023u}) EXPECT_EQ(Skills::RainArrowPoint(target, spread, 0, draw), target);
    // 18 x 25 / 26 = 17.3: a quarter turn puts it on +x, half a turn on +y (the y axis
    // points against the draw's cosine).
    EXPECT_EQ(Skills::RainArrowPoint(target, spread, 25, 256), (Point{117, 200}));
    EXPECT_EQ(Skills::RainArrowPoint(target, spread, 25, 512), (Point{100, 217}));
    // 200 - 17.3 = 182.7 becomes 183, so the result is rounded; cutting it off would give 182.
    EXPECT_EQ(Skills::RainArrowPoint(target, spread, 25, 0), (Point{100, 183}));
}

class RainOfArrows : public SkillVisualTests::SkillVisualFixture {
protected:
    // The registered action, aimed at (46, 46), with the stats given.
    Skills::ClientRainOfArrows& Action(int32_t area, int32_t look)
    {
        stats_.Set(Skills::AreaIncreaseStat, area);
        stats_.Set(Skills::LookVariantStat, look);
        action_ = std::make_unique<Skills::ClientRainOfArrows>(Caster(), nullptr);
        // The action keeps a pointer to the fixture's list. stats_ is declared before action_ and
        // so is destroyed after it.
        action_->statsOverride = &stats_;
        action_->targetPoint = {46, 46};
        return *action_;
    }
    // The shot's contact, then the actor's children updated until they are gone.
    void Fire()
    {
        action_->OnShotContact(Game::AnimationEventBase{});
        // A failed ASSERT leaves only Fire, not the test that called it.
        ASSERT_EQ(Caster().BackgroundActionCount(), 1u);
        auto& copy = dynamic_cast<Skills::ClientRainOfArrows&>(*Caster().BackgroundActions().front());
        EXPECT_FLOAT_EQ(copy.volleyDelay, 0.8f);
        copy.Update(0.5f);
        EXPECT_TRUE(Effects().empty()) << "landed before its delay";
        // The total is now 1.0 s, past the 0.8 s delay. The copy leaves the caster's list in this
        // update, so the reference must not be used afterwards.
        copy.Update(0.5f);
    }

    Stats::SortedStatList stats_;
    std::unique_ptr<Skills::ClientRainOfArrows> action_;
};

TEST_F(RainOfArrows, TheArmedCopyLandsItsArrowsInsideTheSpreadAndLeaves)
{
    struct Case {
        int32_t area, look;
        size_t arrows;
        int32_t radius, animation;
    };
    for (const Case& c : {Case{0, 0, 26, 18, 0}, Case{50, 0, 58, 27, 0}, Case{0, 1, 26, 18, 1}, Case{0, 2, 26, 18, 0}}) {
        SCOPED_TRACE("area " + std::to_string(c.area) + " look " + std::to_string(c.look));
        // Fire expects no effects before the delay is over, so the arrows of the previous round
        // have to go first.
        for (Game::GameObject* effect : Effects()) effect->RequestRemoval();
        Action(c.area, c.look);
        Fire();
        EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
        const auto arrows = Effects();
        ASSERT_EQ(arrows.size(), c.arrows);
        size_t atCentre = 0;
        for (Game::GameObject* arrow : arrows) {
            const auto& place = dynamic_cast<const Game::Positioned&>(arrow->GetPositioned());
            const double dx = place.Position().x - 46, dy = place.Position().y - 46;
            // The last arrow's distance stays below the radius, 17.3 of 18, which leaves room for
            // rounding to whole points.
            EXPECT_LE(std::sqrt(dx * dx + dy * dy), c.radius);
            EXPECT_LT(place.Rotation(), Game::TwoPi);
            if (dx == 0 && dy == 0) ++atCentre;
            const Game::AnimationController* controller = Skills::ShownController(*arrow);
            ASSERT_NE(controller, nullptr);
            EXPECT_EQ(controller->CurrentIndex(), c.animation);
            EXPECT_GE(controller->Time(), 0.0f);
            EXPECT_LT(controller->Time(), 0.4f);
        }
        // Arrow 0 falls exactly on the target, but arrow 1 lies only 18 / 26 = 0.69 away and can
        // round onto it too, so more than one is allowed.
        EXPECT_GE(atCentre, 1u);
    }
}

TEST_F(RainOfArrows, TheRegisteredActionNeverLands)
{
    Skills::ClientRainOfArrows& rain = Action(0, 0);
    rain.OnShotContact(Game::AnimationEventBase{});
    EXPECT_EQ(rain.volleyDelay, 0.0f);
    // Far longer than the copy's 0.8 s, so a landing that was merely late would show.
    rain.Update(5.0f);
    EXPECT_TRUE(Effects().empty());
    // The copy took the counter as it was; the action's own moved on.
    EXPECT_EQ(Caster().BackgroundActions().front()->childIndex, 0u);
    EXPECT_EQ(rain.childIndex, 1u);
    // Copies keep the class.
    EXPECT_NE(dynamic_cast<Skills::ClientRainOfArrows*>(rain.Clone().get()), nullptr);
}

TEST_F(RainOfArrows, OnlyTheFirstArrowSounds)
{
    // The arrows' art can sound; the rain's group comes from the sample pack.
    WriteAoc("arrows", L"AnimatedRender { } SoundEvents { }");
    Audio::AudioDevice device{Audio::AudioDeviceOptions{.loopback = true}};
    // Has to be in place before Fire, because the sound starts when the arrows land.
    Audio::ScopedAudioDevice use{device};
    Action(0, 0);
    Fire();
    auto arrows = Effects();
    ASSERT_EQ(arrows.size(), 26u);
    // Sorting by id makes index 0 the arrow with the lowest id, whatever order Effects() gives.
    std::sort(arrows.begin(), arrows.end(), [](const auto* a, const auto* b) { return a->Id() < b->Id(); });
    std::vector<size_t> sounding;
    for (size_t i = 0; i < arrows.size(); ++i) {
        Game::AnimatedObject* shown = Game::GetAnimatedComponent(*arrows[i])->GetAnimatedObject();
        Animation::SoundEvents* sounds = Animation::GetSoundEventsComponent(*shown);
        ASSERT_NE(sounds, nullptr);
        // A source belongs to an arrow when it follows that arrow's own sound component, compared
        // by address. Every match is recorded, so a second sound on arrow 0 would fail the
        // comparison below as well.
        for (uint32_t slot = 0; slot < device.SourceCount(); ++slot)
            if (device.SlotAt(slot).followed == &sounds->Followed() && device.SlotAt(slot).priority == 2)
                sounding.push_back(i);
    }
    EXPECT_EQ(sounding, std::vector<size_t>{0});
    // The arrows' sounds go before the device does.
    world_.GetObjectManager().Clear();
}

}  // namespace
