// Actions that run their Begin again a fixed number of times before they complete, and
// what every action of the skill layers reads of its owner: the actor, its object,
// position, size and team, its area's tile map and the action's stats.
#pragma once

#include "actions/Action.h"
#include "actions/SkillStats.h"
#include "app/MathHelpers.h"

#include <cstdint>

namespace Game {
class Actor;
class GameObject;
struct AnimationEvent;
}  // namespace Game

namespace Terrain {
class TileMap;
}

namespace Actions {


// The first entry after `event` in its animation with the id (0: the animation's end,
// whose time is the length); null when none follows or the event is no named event.
const Game::AnimationEvent* FindLaterEvent(const Game::AnimationEventBase& event, uint16_t id);
// The id of a named event; 0 for entries of other kinds.
uint16_t EventIdOf(const Game::AnimationEventBase& event);

class RepeatingAction : public Action {
public:
    RepeatingAction(Game::Actor& actor, Skill* skill, uint16_t typeId, int32_t repeatCount);

    // One run has finished: repeats (Begin again, the finished strike's hits applied)
    // while repeats are left, else completes the action.
    virtual void OnActionComplete();

    int32_t repeatCount;
    int32_t repeatsLeft;

protected:
    // What a child action's copy constructor runs: the root action's copy (identity,
    // target watched, a share of the skill, stats) and the repeats.
    void CopyRepeatingFrom(const RepeatingAction& other)
    {
        CopyFrom(other);
        repeatCount = other.repeatCount;
        repeatsLeft = other.repeatsLeft;
    }

    Game::Actor& Owner() const { return *actor; }
    Game::GameObject& OwnerObject() const;
    Utility::Point OwnerPosition() const;
    int32_t OwnerSize() const;
    uint8_t OwnerTeam() const;
    // Null while the owner's world has no area.
    const Terrain::TileMap* Map() const;
    int32_t Stat(int32_t statId) const;
    uint32_t AnimationSeed() const { return static_cast<uint32_t>(sequenceId) + static_cast<uint32_t>(repeatsLeft); }
    void PlayKind(uint32_t kind, float seconds);
};

}  // namespace Actions
