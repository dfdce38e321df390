// The shared presentation tools: effect objects spawned, placed and turned, animations
// played by name.
#include "SkillVisualFixture.h"
#include "actions/Action.h"
#include "app/Random.h"
#include "objects/AnimationController.h"
#include "objects/Positioned.h"
#include "skillvisuals/SkillVisualHelpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using SkillVisualTests::SkillVisualFixture;

class Helpers : public SkillVisualFixture {};

TEST_F(Helpers, AnEffectObjectShowsItsRowAndStandsAtTheCentreOfItsWorldUnit)
{
    Actions::Action action(&Caster(), nullptr, 0);
    Game::GameObject& effect = Skills::SpawnEffectObject(action, 3);
    Game::Animated* animated = Game::GetAnimatedComponent(effect);
    ASSERT_NE(animated, nullptr);
    ASSERT_NE(animated->GetAnimatedObject(), nullptr);
    Game::AnimationController* controller = Skills::ShownController(effect);
    ASSERT_NE(controller, nullptr);
    Skills::PlayNamedAnimation(*controller, "rainofarrows");
    EXPECT_EQ(controller->CurrentIndex(), 0);
    EXPECT_THROW(Skills::PlayNamedAnimation(*controller, "nosuchanimation"), std::runtime_error);

    struct Case {
        Utility::Point world;
        float drawn;
    };
    for (const Case& c : {Case{{0, 0}, 5.4347825f}, Case{{23, 23}, 255.43478f}}) {
        Skills::PlaceAtWorldPoint(effect, c.world);
        const auto& place = dynamic_cast<const Game::Positioned&>(effect.GetPositioned());
        EXPECT_EQ(place.Position(), c.world);
        EXPECT_FLOAT_EQ(place.Drawn().x, c.drawn);
        EXPECT_FLOAT_EQ(place.Drawn().y, c.drawn);
    }
    // A row past the table's end fails instead of showing nothing.
    EXPECT_ANY_THROW(Skills::SpawnEffectObject(action, 71));
}

TEST_F(Helpers, FacingsStayBelowAFullTurn)
{
    EXPECT_FLOAT_EQ(Skills::FacingFromDraw(1023), 1023.0f * Game::TwoPi / 1024.0f);
    EXPECT_LT(Skills::FacingFromDraw(1023), Game::TwoPi);
    EXPECT_EQ(Skills::FacingFromDraw(0), 0.0f);
    EXPECT_EQ(Game::ReduceRotation(Game::TwoPi), 0.0f);

    // One draw from the generator, replayed.
    Actions::Action action(&Caster(), nullptr, 0);
    Game::GameObject& effect = Skills::SpawnEffectObject(action, 1);
    for (const uint32_t state : {1u, 77u, 123456789u}) {
        Utility::SetRandomState(state);
        const uint32_t draw = Utility::RandomBelow(1024);
        Utility::SetRandomState(state);
        Skills::RandomFacing(effect);
        EXPECT_EQ(dynamic_cast<const Game::Positioned&>(effect.GetPositioned()).Rotation(), Skills::FacingFromDraw(draw));
    }
}

}  // namespace
