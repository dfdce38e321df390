// Skill actions: the base of every action that uses a skill other than by a weapon
// strike. A skill may be delivered by laying a trap, throwing a mine or placing a
// totem instead of being used directly; the outer operations handle the three
// deliveries and otherwise forward to the inner operations that subclasses fill.
#pragma once

#include "actions/RepeatingAction.h"

#include <cstdint>
#include <functional>

namespace Actions {

enum class Delivery : uint8_t { Direct, Trap, Mine, Totem };

// Animation kinds the skill layers play.
namespace SkillKind {
inline constexpr uint32_t SpellAreaOfEffect = 16, Throw = 27, LayTrap = 29;
}

// The point a delivered skill is placed at: a target farther than `reach` from the
// user is brought onto the circle of that radius along the same line, then walked back
// towards the user to the first point where an object of the user's size may stand;
// the user's own position when none may.
Utility::Point PlaceDeliveredSkill(const Terrain::TileMap& map, Utility::Point user, int32_t userSize,
                                   Utility::Point target, uint32_t reach);
// The same clamp and walk back with the caller's test of where the user may stand.
Utility::Point PlaceWithinReach(Utility::Point user, Utility::Point target, uint32_t reach,
                                const std::function<bool(Utility::Point)>& mayStand);

class SkillAction : public RepeatingAction {
public:
    // Repeats by stat 218; the delivery from stats 903, 339 and 884 (trap over mine over
    // totem).
    SkillAction(Game::Actor& actor, Skill* skill, uint16_t typeId);

    // Outer operations.
    void Begin() override;
    void OnAnimationEvent(const Game::AnimationEventBase& event) override;
    void OnAnimationComplete() override;
    void OnActionComplete() override;
    bool CanStart() override;
    uint32_t GetMinimumDistance() const override;
    uint32_t GetMaximumDistance() const override;
    int32_t GetLineOfSightLevel() const override;
    bool IsInterruptible() const override;

    // Inner operations: what the skill does when used directly.
    virtual void DoBegin() {}
    virtual void DoAnimationEvent(const Game::AnimationEventBase& event) { (void)event; }
    virtual void DoAnimationComplete() {}
    virtual bool DoIsInterruptible() const { return true; }
    virtual bool DoCanStart() { return Action::CanStart(); }
    virtual uint32_t DoGetMinimumDistance() const { return 0; }
    virtual uint32_t DoGetMaximumDistance() const { return 0; }
    virtual int32_t DoGetLineOfSightLevel() const { return 1; }
    virtual uint32_t GetRadius() const { return DoGetMaximumDistance(); }
    virtual void DoActionComplete() { RepeatingAction::OnActionComplete(); }

    // Handed to the place-trap and place-mine operations.
    uint32_t GetPlacementRadius() const;
    // Handed to the place-totem operation.
    int32_t GetTotemRange() const;
    Delivery GetDelivery() const { return delivery_; }

    Game::Actor* user;
    bool deliveredAsTrap;
    bool deliveredAsMine;
    bool deliveredAsTotem;

private:
    Delivery delivery_;
};

}  // namespace Actions
