// LightningStrike: the generic strike, whose contact also releases a slash of
// lightning that flies a set distance towards the target point.
#pragma once

#include "actions/attacks/StrikeAction.h"

#include <memory>

namespace Actions {

class StrikeProjectile;

class LightningStrike : public MeleeStrike {
public:
    LightningStrike(Game::Actor& actor, Skill* skill);

    // Strikes, then fires the slash as a child action: 5 x stat 176 world units from
    // the owner towards the target point.
    void OnContact(const Game::AnimationEventBase& event) override;
    // The slash, carrying this strike's target, hand and outcome.
    virtual std::unique_ptr<StrikeProjectile> CreateStrikeProjectile();
};

}  // namespace Actions
