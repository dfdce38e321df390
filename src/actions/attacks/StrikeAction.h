// Melee strikes: one swing at the target object when it stands within reach, else at
// the first hostile object on the line towards the target point; the hit lands at the
// animation's "contact" event. One class serves every plain strike, with a row per
// registered name giving its animation kinds, its attack time and its hand.
#pragma once

#include "actions/AttackAction.h"
#include "actions/TargetSearch.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace Actions {

// The deterministic hit roll of the action's current strike on the target with the
// hand (1 main, 0 off), over the action's stats.
bool RollAttackHit(const Action& action, Game::GameObject& target, uint8_t hand);

// Calls `visit` for each world object filed in the first `lists` lists of the cells
// within `cellReach` of p whose box gap to p, less its size, is below `gapBelow`, until a
// call gives true (then true).
bool VisitObjectsNear(const Terrain::TileMap& map, Utility::Point p, int32_t cellReach, int32_t lists, int64_t gapBelow,
                      const std::function<bool(Game::GameObject&)>& visit);

// An actor of the other side that is no protected NPC: what leaps land among and
// charges shove aside.
bool IsHostileActor(const TargetFacts& facts, uint8_t team);

class StrikeAction : public AttackAction {
public:
    using AttackAction::AttackAction;

    void OnContact(const Game::AnimationEventBase& event) override;

    // Starts one strike with the animation kind for `seconds` (before the attack speed)
    // in the given hand, then picks what it strikes.
    void StartStrike(uint32_t kind, float seconds, bool mainHand);
    // Replaces the target by the first hostile object on the line from the owner
    // towards the point; no target when none is found.
    void FindStrikeTargetOnLine(Utility::Point point);

    // Called when a strike begins on a target whose hit roll succeeded.
    virtual void OnStrikeStarted(Game::GameObject& target) { (void)target; }
    virtual void OnHitTarget(Game::GameObject& target, const Game::AnimationEventBase& event);
    // The deterministic hit roll of this strike on the target.
    virtual bool RollStrikeHit(Game::GameObject& target);

    // Whether the last contact applied a waiting hit.
    bool strikeLanded = false;

protected:
    // The reach slack: 1 for an action in place, else 10.
    uint32_t Slack() const;
    // Box distance from the owner to the target object.
    uint32_t DistanceToTarget() const;
};

// How a plain strike times itself and which hand it uses.
enum class StrikeTiming : uint8_t {
    // The hand rule picks the hand; stat 329 or 330 of that hand, in milliseconds.
    ByHand,
    // The main hand, stat 329.
    MainHand,
    // The main hand, the mean of stats 329 and 330; the attack speed is the mean of
    // both hands' too, and both hands roll to hit.
    BothHands,
};

struct StrikeStyle {
    std::string_view name;
    uint32_t mainKind;
    uint32_t offKind;
    StrikeTiming timing;
};

// Animation kinds of the strikes.
namespace StrikeKind {
inline constexpr uint32_t Melee = 1, OffMelee = 2, DoubleStrike = 13, DualStrike = 31;
inline constexpr uint32_t GlacialHammer = 34, OffGlacialHammer = 35, HeavyStrike = 38, OffHeavyStrike = 39;
inline constexpr uint32_t Frenzy = 43, OffFrenzy = 44;
}  // namespace StrikeKind

// The plain strikes, one row per class of the family.
inline constexpr StrikeStyle MeleeStrikeStyle{"Melee", StrikeKind::Melee, StrikeKind::OffMelee, StrikeTiming::ByHand};
inline constexpr StrikeStyle DoubleStrikeStyle{"DoubleStrike", StrikeKind::DoubleStrike, StrikeKind::DoubleStrike,
                                               StrikeTiming::MainHand};
inline constexpr StrikeStyle DualStrikeStyle{"DualStrike", StrikeKind::DualStrike, StrikeKind::DualStrike,
                                             StrikeTiming::BothHands};
inline constexpr StrikeStyle GlacialHammerStyle{"GlacialHammer", StrikeKind::GlacialHammer,
                                                StrikeKind::OffGlacialHammer, StrikeTiming::ByHand};
inline constexpr StrikeStyle HeavyStrikeStyle{"HeavyStrike", StrikeKind::HeavyStrike, StrikeKind::OffHeavyStrike,
                                              StrikeTiming::ByHand};
inline constexpr StrikeStyle FrenzyStyle{"Frenzy", StrikeKind::Frenzy, StrikeKind::OffFrenzy, StrikeTiming::ByHand};

// A plain strike of one style.
class MeleeStrike : public StrikeAction {
public:
    MeleeStrike(Game::Actor& actor, Skill* skill, uint16_t typeId, const StrikeStyle& style = MeleeStrikeStyle);

    void Begin() override;
    float GetAttackDurationFactor() const override;
    bool RollStrikeHit(Game::GameObject& target) override;

    const StrikeStyle& Style() const { return *style_; }

    // The two rolls of a strike with both hands.
    bool mainHandHit = false;
    bool offHandHit = false;

private:
    const StrikeStyle* style_;
};

}  // namespace Actions
