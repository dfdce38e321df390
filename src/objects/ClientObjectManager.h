// The object manager of every client world: every object the client makes itself gets
// a counter id with bit 31 set (never a random one), so client-made objects are told
// apart from the server's by their id alone.
#pragma once

#include "objects/WorldObjectManager.h"

#include <cstdint>

namespace Game {

class ClientObjectManager : public WorldObjectManager {
public:
    static constexpr uint32_t ClientIdBit = 0x80000000u;

    // Ignores the type's random-id flag: the next free counter id with bit 31 set.
    uint32_t AllocateId(bool serialised) override;

    // Destroys the awake client-made objects whose removal was asked for, in
    // ascending id order. Flagged server objects stay until the server removes them;
    // the asleep objects are not looked at.
    void SweepRemoved();
};

// The last step of every world update.
void SweepRemovedClientObjects(ClientObjectManager& manager);

}  // namespace Game
