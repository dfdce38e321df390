// Client object ids and the removal sweep.
#include "objects/ClientObjectManager.h"

#include "objects/GameObject.h"

namespace Game {

uint32_t ClientObjectManager::AllocateId(bool)
{
    return WorldObjectManager::AllocateId(false);
}

void ClientObjectManager::SweepRemoved()
{
    // By id: destroying one object may take others out of the map at once, so each
    // step looks up the next id above the last one visited.
    const auto& awake = AwakeObjects();
    for (auto at = awake.begin(); at != awake.end();) {
        const uint32_t id = at->first;
        GameObject* object = at->second;
        if (object->PendingRemoval() && (id & ClientIdBit) != 0) Destroy(object);
        at = awake.upper_bound(id);
    }
}

void SweepRemovedClientObjects(ClientObjectManager& manager)
{
    manager.SweepRemoved();
}

}  // namespace Game
