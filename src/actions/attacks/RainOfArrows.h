// Attacks on the skill-action base, and RainOfArrows among them: a volley shot into the
// air that comes down, after a short delay, on every hostile object around the target
// point. The client times and shows the volley; these classes decide which objects it
// previews and hits.
#pragma once

#include "actions/SkillAction.h"

#include <cstdint>
#include <vector>

namespace Actions {

// An attack delivered like a skill, with the strike rules of attacks: the main hand,
// its attack speed, and the fresh target a repeated shot looks for.
class SkillAttackAction : public SkillAction {
public:
    using SkillAction::SkillAction;

    void DoBegin() override = 0;
    // "contact" is the shot's.
    void DoAnimationEvent(const Game::AnimationEventBase& event) override;
    void DoAnimationComplete() override { OnActionComplete(); }
    bool DoCanStart() override { return CanStart(); }
    uint32_t DoGetMinimumDistance() const override;
    uint32_t DoGetMaximumDistance() const override;

    // The attack start check over the skill's user.
    bool CanStart() override;
    virtual void OnShotContact(const Game::AnimationEventBase& event) { (void)event; }
    virtual float GetAttackDurationFactor() const;

    // Starts one shot of `seconds` before the attack speed; every shot after the first
    // looks for a fresh target around the user.
    void StartShot(float seconds);

    bool mainHand = true;
    std::vector<Game::GameObject*> struckTargets;
};

class RainOfArrows : public SkillAttackAction {
public:
    RainOfArrows(Game::Actor& actor, Skill* skill);

    // A shot of stat 329 milliseconds.
    void DoBegin() override;
    bool DoCanStart() override { return RainOfArrows::CanStart(); }
    // A target object is enough unless the shot is made in place; else the ground at
    // the target point must be open and seen from the user.
    bool CanStart() override;

    // Sets the delay before the arrows come down and previews the objects they hit.
    void PrepareVolley();
    // Hits what stands under the volley now (at most 20), finishes the strike, and a
    // volley running as a child action leaves its actor's list.
    void ApplyVolley();
    // Called for each object the volley hits; `late` for one the preview did not find.
    virtual void OnVolleyTarget(Game::GameObject& target, bool late) { (void)target, (void)late; }

    // (18 x stat 216 + 1800) / 100.
    uint32_t ImpactRadius() const;

    float volleyDelay = 0.0f;
    std::vector<uint32_t> previewedTargets;
};

}  // namespace Actions
