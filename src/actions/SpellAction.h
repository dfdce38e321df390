// The spell layer: face the target, play a cast animation whose length comes from the
// skill's cast time and the caster's cast speed, and cast on the animation's "contact"
// event; repeats by stat 218.
#pragma once

#include "actions/SkillAction.h"

#include <cstdint>

namespace Actions {

// Seconds of a cast of `castTimeMs` with the cast speed increase in percent.
float CastSeconds(uint32_t castTimeMs, int32_t castSpeedIncrease);
// Spell range: (stat 677 + 100) x base range / 100 in unsigned arithmetic.
uint32_t SpellRange(int32_t rangeIncrease, uint32_t baseRange);

class SpellAction : public SkillAction {
public:
    using SkillAction::SkillAction;

    void BeginCast();

    void DoBegin() override { BeginCast(); }
    void DoAnimationEvent(const Game::AnimationEventBase& event) override;
    void DoAnimationComplete() override { DoActionComplete(); }
    bool DoCanStart() override;
    uint32_t DoGetMinimumDistance() const override { return GetMinimumRange(); }
    uint32_t DoGetMaximumDistance() const override;

    virtual float GetCastTime() const;
    virtual uint32_t GetMinimumRange() const { return 0; }
    virtual uint32_t GetBaseRange() const { return 120; }
    virtual void OnCast(const Game::AnimationEventBase& event) { (void)event; }
    virtual uint32_t GetAnimation() const { return SkillKind::SpellAreaOfEffect; }

    // The granted effect's cast time; 0 for a skill without data.
    uint32_t CastTimeMs() const;

    // The start checks many spells share. Casting allowed and the root check; then,
    // unless the target is an object and the spell is not cast in place, the target point
    // must be walkable and in sight.
    bool TargetPointStartCheck();
    // In place at a target object: the object must be in sight; then casting allowed
    // and the root check.
    bool InPlaceLineStartCheck();

protected:
    // The line from the owner to the target point passes the sight layer.
    bool TargetPointInSight() const;
    bool CastsInPlace() const { return (flags & ActionFlag::StandStill) != 0; }
};

}  // namespace Actions
