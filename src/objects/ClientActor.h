// The client's actor: the shared actor bound to its world object, with the skill table
// the server fills and the reading of the server's actor state (skills, the current
// action and its hit events, the end of an action, the server's flag and the minions),
// and what plays along with its animations: the item animation of an equipment slot
// and the kind's effect, attached or left in the world.
#pragma once

#include "actions/ActionTable.h"
#include "app/CallbackList.h"
#include "objects/ObjectActorBody.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Game {

// Bits of the actor state's mask.
namespace ActorStateBit {
inline constexpr uint32_t CurrentAction = 1u << 0;
inline constexpr uint32_t ActionEnd = 1u << 1;
inline constexpr uint32_t ActionEvents = 1u << 2;
inline constexpr uint32_t ActionEventEnds = 1u << 3;
inline constexpr uint32_t SkillChanges = 1u << 4;
inline constexpr uint32_t Skills = 1u << 5;
inline constexpr uint32_t Stance = 1u << 6;
inline constexpr uint32_t Team = 1u << 7;
inline constexpr uint32_t ServerFlag = 1u << 8;
inline constexpr uint32_t Minions = 1u << 9;
inline constexpr uint32_t AbortAll = 1u << 10;
}  // namespace ActorStateBit

class AnimatedObject;
class WorldObjectManager;

// The first equipment visual of a slot kind (0 "MainHand" to 6 "Back") of an object,
// as its Render component keeps them. That component lives in a library above this
// one, which installs the getter while its types are registered; until then (null)
// actors play no item animations.
using EquipmentVisualGetter = std::shared_ptr<AnimatedObject> (*)(GameObject& object, uint32_t slotKind);
EquipmentVisualGetter& InstalledEquipmentVisualGetter();

class ClientActor : public ObjectBoundActor {
public:
    ClientActor(GameObject& object, ActorType& type);
    // Stops listening to the detached effects it still lists; they stay in the world.
    ~ClientActor() override;

    // The kind's animation; unless the kind (idle or run) was already playing one of its
    // clips, then the item animation of the kind's slot and the kind's effect: attached
    // to the shown object, or detached as an effect object at the actor, listed while
    // the actor has a current action.
    void PlayAnimation(uint32_t kind, float speed, uint32_t position) override;
    // The action was cut off: its detached effects are removed, at once outside a walk
    // of the object manager, else when the walk is done.
    void OnActionCancelled() override;
    // The action ended: its detached effects are let go and play on.
    void OnActionEnded() override;
    // Ids of the detached effects of the current action, in creation order. Ids, not
    // pointers: an effect destroyed elsewhere leaves the list through its destroyed
    // event, and a stale id finds nothing.
    const std::vector<uint32_t>& EffectObjects() const { return effects_; }

    // Fills the table with the type's innate skills.
    void OnCreated() override;
    // The full state is an update with every needed bit set. A stream that runs short
    // stops the read: what rows 2 to 5 did stays (and a position snap already made),
    // nothing else is applied and a read action is destroyed.
    void ReadFull(Network::SocketStream& stream) override { ReadDelta(stream); }
    void ReadDelta(Network::SocketStream& stream) override;

    Actions::ActionTable& GetActionTable() override { return table_; }
    // Set on the local player's actor: its own actions (sequence bit 15 clear) that
    // the server echoes are not queued again.
    bool LocallyDriven() const { return Components().checksCosts; }
    void SetLocallyDriven(bool driven) { Components().checksCosts = driven; }

private:
    // The action the state's current action record describes, with the record's own
    // fields read into it; an unknown or unusable skill's fields are read into a
    // scratch action, and null is given.
    std::unique_ptr<Actions::Action> ReadCurrentAction(Network::SocketStream& stream, uint16_t skillId);
    // Whether the controller plays one of the kind's clips now.
    bool PlayingKind(uint32_t kind) const;
    void PlayItemAnimation(uint32_t slot, float speed);
    // The effect object made for a detached effect; null when none could be made.
    GameObject* SpawnDetachedEffect(const AnimatedObjectTypeHandle& type, int32_t animation, float speed);
    void OnEffectDestroyed(GameObject* effect);
    // Unsubscribes from every listed effect and empties the list.
    void ForgetEffects();

    Actions::ActionTable table_;
    // The manager owns the effects and outlives every object it holds.
    WorldObjectManager* manager_;
    std::vector<uint32_t> effects_;
};

}  // namespace Game
