// Dancing and escaping through a portal, run on an actor over a painted world.
#include "ProjectileFixture.h"
#include "actions/ActionRegistration.h"
#include "actions/monsters/Departures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Utility::Point;

class Departures : public ProjectileTests::ProjectileWorld {
protected:
    Departures() { actor_->SetStartDelay(0.0f); }
};

TEST_F(Departures, ADanceStartsOnlyFromAWorldThatIsNotAuthoritativeAndEndsOnItsSecondUpdate)
{
    Actions::Dance checked(*actor_, nullptr);
    EXPECT_EQ(checked.typeId, Actions::NameId16("Dance"));
    checked.sequenceId = 0x7FFF;
    EXPECT_FALSE(checked.CanStart());
    checked.sequenceId = 0x8001;
    EXPECT_TRUE(checked.CanStart());
    checked.Begin();
    ASSERT_FALSE(actor_->kinds.empty());
    EXPECT_EQ(actor_->kinds.back(), Actions::MonsterKind::Dance);

    auto dance = std::make_unique<Actions::Dance>(*actor_, nullptr);
    dance->sequenceId = 0x8001;
    dance->flags = Actions::ActionFlag::StandStill;
    Actions::Dance& running = *dance;
    ASSERT_TRUE(actor_->QueueAction(std::move(dance)));
    ASSERT_EQ(actor_->CurrentAction(), &running);
    // However long the dance, the second update ends the action.
    running.Update(0.0f);
    EXPECT_EQ(actor_->CurrentAction(), &running);
    running.Update(0.0f);
    EXPECT_EQ(actor_->CurrentAction(), nullptr);
}

TEST_F(Departures, AnEscapeTurnsOnlyWithATargetAndAPointElsewhere)
{
    Game::GameObject& other = Place(L"", {100, 140});
    struct Case {
        bool withTarget;
        Point point;
        float rotation;
    };
    // East of the actor is a quarter turn; the target's own place (south) is not
    // what the escape turns to.
    const Case cases[] = {{false, {100, 130}, 1.0f}, {true, {100, 100}, 1.0f}, {true, {130, 100}, 1.5707964f}};
    for (const Case& c : cases) {
        body_.rotation = 1.0f;
        Actions::PortalEscape escape(*actor_, nullptr);
        if (c.withTarget) escape.SetTargetObject(&other);
        escape.targetPoint = c.point;
        escape.Begin();
        EXPECT_NEAR(body_.rotation, c.rotation, 1e-5f) << c.point.x << ',' << c.point.y;
        EXPECT_EQ(actor_->kinds.back(), Actions::MonsterKind::SpellBuff);
        escape.SetTargetObject(nullptr);
    }
}

TEST_F(Departures, AnEscapedObjectLeavesTheWorldWithoutPullingItsActorAwayUnderTheCall)
{
    auto escape = std::make_unique<Actions::PortalEscape>(*actor_, nullptr);
    escape->flags = Actions::ActionFlag::StandStill;
    escape->targetPoint = {100, 100};
    Actions::PortalEscape& running = *escape;
    ASSERT_TRUE(actor_->QueueAction(std::move(escape)));
    ASSERT_EQ(actor_->CurrentAction(), &running);
    const uint32_t id = shooter_->Id();
    running.OnAnimationComplete();
    EXPECT_TRUE(shooter_->PendingRemoval());
    // Still filed: it goes with the world's sweep, not under the actor's call.
    EXPECT_EQ(world_.GetObjectManager().Find(id), shooter_);
    // An object already leaving is left as it is.
    running.OnAnimationComplete();
    EXPECT_EQ(world_.GetObjectManager().Find(id), shooter_);
}

TEST_F(Departures, BothHaveRowsInTheStartUpTable)
{
    const auto missing = Actions::MissingRegistrations();
    for (const char* name : {"Dance", "PortalEscape"})
        EXPECT_TRUE(std::none_of(missing.begin(), missing.end(),
                                 [&](const Actions::RegistrationSlot& slot) { return slot.name == name; }))
            << name;
}

}  // namespace
