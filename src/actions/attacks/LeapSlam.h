// LeapSlam: the owner jumps to a point and strikes everything around it on landing.
// The flight lasts exactly from the leap animation's "leave_ground" event to its
// "hit_ground" event; on landing hostile objects around are rolled for hits and hostile
// actors the owner would overlap are shoved aside. Repeats jump again from where the
// owner landed.
#pragma once

#include "actions/AttackAction.h"
#include "objects/GameObject.h"

#include <cstdint>

namespace Actions {

// The object type of the 1-based row number of "Data/MiscObjects.dat" (the path in the
// row's ObjectType column), loaded through the manager of MiscObjectTypeManager; a null
// handle for 0 or a number past the last row. The effects of the leap and the ice
// blocks of the frost wall are such objects.
Game::GameObjectTypeHandle GetMiscObjectType(uint32_t rowNumber);
// The manager that holds the misc object types, made on first use and kept until the
// process ends.
Resource::ResourceManager& MiscObjectTypeManager();

class LeapSlam : public AttackAction {
public:
    LeapSlam(Game::Actor& actor, Skill* skill);

    // Plays the leap and brings a target point beyond reach back to the nearest spot
    // on the way where the owner may land.
    void Begin() override;
    // The point lies in the map, the line to it is open at the owner's height and the
    // owner may land there.
    bool CanStart() override;
    // "leave_ground" starts the jump (an animation without a later "hit_ground" cannot
    // be followed and raises "No hit event in leap slam"), "hit_ground" lands.
    void OnAnimationEvent(const Game::AnimationEventBase& event) override;
    // 70 for the first leap, the weapon's reach for repeats.
    uint32_t GetMaximumDistance() const override;
    int32_t GetLineOfSightLevel() const override { return OwnerSize() + 1; }
    bool IsInterruptible() const override { return !inAir; }
    void OnActionComplete() override;

    // Starts the flight towards the target point over jumpDuration seconds.
    virtual void StartJump();
    // Rolls the landing's hits, shoves overlapping enemies aside and ends the strike.
    virtual void Land();
    // Called for each object whose landing roll hit.
    virtual void OnLandingHit(Game::GameObject& target) { (void)target; }

    // Whether the owner may land at p: the ground holds it and no object stands too
    // close, except the owner, hostile actors and (with `chestsBlock` false) chests.
    bool MayLandAt(Utility::Point p, bool chestsBlock) const;
    // (stat 216 + 100) x 15 / 100.
    uint32_t LandingRadius() const;

    float jumpDuration = 0.0f;
    bool inAir = false;
};

}  // namespace Actions
