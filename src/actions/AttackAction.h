// Attack actions: the base of every weapon attack. Which hand strikes, the attack speed
// of that hand, a repeated strike's search for a fresh target near the owner, and the
// start check that refuses friends, the owner itself and the dead.
#pragma once

#include "actions/RepeatingAction.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Terrain {
class TileMap;
}

namespace Actions {

// The attack start check's rule for a target: not the owner itself, no actor of the
// owner's side, and alive.
bool IsAttackableTarget(const Game::GameObject& target, const Game::GameObject& owner);

// A repeated strike's fresh target: the action's target joins the struck ones; among
// the hostile objects within the radius of the centre, the one struck fewer times, else
// nearer the target point, becomes the target and its position the target point. No
// map or no such object leaves the action without a target.
void RetargetRepeatedStrike(Action& action, const Terrain::TileMap* map, Utility::Point centre, uint32_t radius,
                            uint8_t team, std::vector<Game::GameObject*>& struck);

class AttackAction : public RepeatingAction {
public:
    // Repeats by stat 224 of the skill's stats (none without a skill).
    AttackAction(Game::Actor& actor, Skill* skill, uint16_t typeId);

    bool CanStart() override;
    void OnAnimationEvent(const Game::AnimationEventBase& event) override;
    void OnAnimationComplete() override { OnActionComplete(); }
    uint32_t GetMinimumDistance() const override;
    uint32_t GetMaximumDistance() const override;

    // The strike classes apply their hits here.
    virtual void OnContact(const Game::AnimationEventBase& event) { (void)event; }
    virtual float GetAttackDurationFactor() const;

    // Starts one strike: every strike after the first looks for a fresh target around
    // the owner, preferring objects struck fewer times and nearer the last target point.
    void PlayStrike(bool mainHand, uint32_t kind, float baseSeconds);
    // True for the main hand: the strike hand rule over the user's wielded weapons.
    bool ChooseHand() const;

    bool mainHand = true;
    std::vector<Game::GameObject*> struckTargets;

private:
    void ChooseFreshTarget();
};

}  // namespace Actions
