// LightningStrike.
#include "actions/attacks/LightningStrike.h"

#include "actions/projectiles/ArrowVariants.h"
#include "actions/projectiles/ProjectileAction.h"
#include "objects/Actor.h"

#include <cmath>

namespace Actions {

namespace {
// The slash's child index among the strike's children.
constexpr uint8_t SlashChild = 10;
}  // namespace

LightningStrike::LightningStrike(Game::Actor& actor_, Skill* skill_)
    : MeleeStrike(actor_, skill_, NameId16("LightningStrike"))
{
}

// The slash copies strikeLanded and target as they stand at the moment of the call, so an override
// or a new caller must run after the strike's contact has been resolved.
std::unique_ptr<StrikeProjectile> LightningStrike::CreateStrikeProjectile()
{
    auto slash = std::make_unique<StrikeProjectile>(*actor, skill.get());
    slash->SetTargetObject(target);
    slash->mainHand = mainHand;
    slash->strikeLanded = strikeLanded ? 1 : 0;
    slash->struckTarget = target;
    return slash;
}

void LightningStrike::OnContact(const Game::AnimationEventBase& event)
{
    // The strike resolves first because it sets strikeLanded, which the slash copies below. Built
    // earlier, the slash would carry the outcome from before this contact.
    StrikeAction::OnContact(event);
    std::unique_ptr<StrikeProjectile> slash = CreateStrikeProjectile();
    // This reference is taken before the pointer is moved away; slash itself may not be used after
    // that.
    StrikeProjectile& fired = *slash;
    fired.childIndex = SlashChild;
    fired.isChild = 1;
    fired.sequenceId = sequenceId;
    const Utility::Point owner = OwnerPosition();
    const float dx = static_cast<float>(int64_t{targetPoint.x} - owner.x);
    const float dy = static_cast<float>(int64_t{targetPoint.y} - owner.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    // With the owner on the target point there is no direction, and the division below would be by
    // zero.
    if (length == 0.0f) {
        fired.targetPoint = targetPoint;
    } else {
        // A stat of 6 means 30 units: for an offset of (30, 40) the length is 50, f is 0.6 and the
        // slash flies to the owner's position plus (18, 24).
        const float f = static_cast<float>(Stat(ProjectileStat::AdditionalProjectiles)) * 5.0f / length;
        fired.targetPoint = {owner.x + Utility::CheckedFloatToInt<int32_t>(dx * f),
                             owner.y + Utility::CheckedFloatToInt<int32_t>(dy * f)};
    }
    actor->AddBackgroundAction(std::move(slash));
    fired.Fire(event);
}

}  // namespace Actions
