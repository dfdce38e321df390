// The client's actor: the shared actor bound to its world object, with the skill table
// the server fills and the reading of the server's actor state (skills, the current
// action and its hit events, the end of an action, the server's flag and keyed list).
#pragma once

#include "actions/ActionTable.h"
#include "app/CallbackList.h"
#include "objects/ObjectActorBody.h"

#include <cstdint>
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
inline constexpr uint32_t KeyedEntries = 1u << 9;
inline constexpr uint32_t AbortAll = 1u << 10;
}  // namespace ActorStateBit

class ClientActor : public ObjectBoundActor {
public:
    ClientActor(GameObject& object, ActorType& type);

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

    const std::vector<std::pair<uint32_t, uint16_t>>& KeyedEntries() const { return keyed_; }
    // Raised with each key the server touched.
    Utility::CallbackList<uint32_t> keyedEntryEvent;

private:
    // The action the state's current action record describes, with the record's own
    // fields read into it; an unknown or unusable skill's fields are read into a
    // scratch action, and null is given.
    std::unique_ptr<Actions::Action> ReadCurrentAction(Network::SocketStream& stream, uint16_t skillId);

    Actions::ActionTable table_;
    std::vector<std::pair<uint32_t, uint16_t>> keyed_;
};

}  // namespace Game
