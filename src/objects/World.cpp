// The world's timed effects, portals and local player.
#include "objects/World.h"

#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/components/Portal.h"
#include "objects/types/ComponentLookup.h"

#include <algorithm>
#include <iterator>

namespace Game {

namespace {

Portal* PortalOf(GameObject* object)
{
    return object == nullptr ? nullptr : FindComponentAs<Portal>(*object, PortalType::ComponentName);
}

}  // namespace

void World::SetLocalPlayer(GameObject* player)
{
    // Returning early for the same player keeps this world from being added as its listener a
    // second time.
    if (player == localPlayer_) return;
    localPlayer_ = player;
    if (player == nullptr) return;
    if (auto* component = GetPlayerComponent(*player))
        component->AddListener(this);
}

Player* World::LocalPlayerComponent() const
{
    return localPlayer_ != nullptr ? GetPlayerComponent(*localPlayer_) : nullptr;
}

void World::AddTimedEffect(uint32_t objectId, float duration, int32_t targetX, int32_t targetY, float rotation,
                           int32_t environmentIndex, bool fade)
{
    // The values follow the field order of TimedEffect: the first duration counts down, the second
    // keeps the starting time.
    timedEffects_.push_back({objectId, duration, rotation, duration, targetX, targetY, environmentIndex, fade});
}

void World::UpdateTimedEffects(float seconds)
{
    if (timedEffects_.empty()) return;
    // Handlers may add effects: those wait for the next frame.
    std::vector<TimedEffect> expired;
    std::vector<TimedEffect> pending;
    for (TimedEffect& effect : timedEffects_) {
        // An effect that reaches exactly zero has expired.
        effect.remaining -= seconds;
        (effect.remaining > 0.0f ? pending : expired).push_back(effect);
    }
    // Stored before the handlers run; doing it after the loop would overwrite the effects they
    // add.
    timedEffects_ = std::move(pending);
    for (const TimedEffect& effect : expired) {
        GameObject* object = objects_.Find(effect.objectId);
        // If the object is gone by now, its effect ends without raising the event.
        if (object == nullptr) continue;
        if (auto* positioned = dynamic_cast<Positioned*>(&object->GetPositioned())) {
            positioned->SetRotation(ReduceRotation(effect.rotation));
            positioned->PlaceNear({effect.targetX, effect.targetY});
        }
        timedEffectExpired.Invoke(effect);
    }
}

void World::UpdatePortals(std::vector<PortalRecord> portals)
{
    // set_difference needs both lists in the same order; portals_ has it because it was sorted
    // here on an earlier call.
    std::sort(portals.begin(), portals.end());
    std::vector<PortalRecord> closed;
    std::vector<PortalRecord> opened;
    std::set_difference(portals_.begin(), portals_.end(), portals.begin(), portals.end(), std::back_inserter(closed));
    std::set_difference(portals.begin(), portals.end(), portals_.begin(), portals_.end(), std::back_inserter(opened));
    // Closing comes first because a changed record is in both lists. If object 5 goes from value 1
    // to 2, its old record closes and its new one opens; in the other order the new destination
    // would be cleared.
    for (const PortalRecord& record : closed)
        if (Portal* portal = PortalOf(objects_.Find(record.objectId))) portal->ClearDestination();
    for (const PortalRecord& record : opened) {
        GameObject* object = objects_.Find(record.objectId);
        Portal* portal = PortalOf(object);
        if (portal == nullptr) continue;
        portal->SetDestination(record.value, record.name);
        // portals_ still holds the previous list while these handlers run.
        portalOpened.Invoke(object);
    }
    portals_ = std::move(portals);
}

const PortalRecord* World::FindPortal(uint32_t objectId) const
{
    const auto found = std::find_if(portals_.begin(), portals_.end(),
                                    [objectId](const PortalRecord& record) { return record.objectId == objectId; });
    // The pointer leads into portals_ and is valid only until the next UpdatePortals.
    return found == portals_.end() ? nullptr : &*found;
}

}  // namespace Game
