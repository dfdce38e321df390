// The world object manager.
#include "objects/WorldObjectManager.h"

#include "app/Random.h"
#include "objects/GameObject.h"

#include <algorithm>
#include <stdexcept>

namespace Game {

namespace {

// Ids 1 to 32767 are drawn for serialised client objects.
constexpr uint32_t MaxSerialisedId = 0x7FFF;
// Draws before giving up: a nearly full id space is hit by chance only rarely, and
// the loop must end even if the generator's state keeps cycling through used ids.
constexpr uint32_t MaxSerialisedDraws = 1u << 20;
constexpr uint32_t LocalIdBit = 0x80000000u;

template <class F> void Notify(const std::vector<WorldObjectListener*>& listeners, F&& call)
{
    // By index: a listener may remove itself (or another) while being told.
    for (size_t i = 0; i < listeners.size(); ++i) call(*listeners[i]);
}

}  // namespace

WorldObjectManager::~WorldObjectManager()
{
    Clear();
}

GameObject* WorldObjectManager::Find(uint32_t id) const
{
    if (const auto found = awake_.find(id); found != awake_.end()) return found->second;
    if (const auto found = asleep_.find(id); found != asleep_.end()) return found->second;
    return nullptr;
}

bool WorldObjectManager::Add(GameObject& object)
{
    if (Find(object.Id()) != nullptr) return false;
    asleep_.emplace(object.Id(), &object);
    Notify(listeners_, [&](WorldObjectListener& listener) { listener.OnObjectAdded(object); });
    return true;
}

void WorldObjectManager::Remove(GameObject& object)
{
    const auto found = asleep_.find(object.Id());
    if (found == asleep_.end() || found->second != &object) return;
    Notify(listeners_, [&](WorldObjectListener& listener) { listener.OnObjectRemoved(object); });
    // Looked up again: a listener may have changed the map.
    const auto still = asleep_.find(object.Id());
    if (still != asleep_.end() && still->second == &object) asleep_.erase(still);
}

void WorldObjectManager::Forget(GameObject& object)
{
    const uint32_t id = object.Id();
    std::erase(pendingSleeps_, id);
    if (const auto found = awake_.find(id); found != awake_.end() && found->second == &object) DoSleep(object);
    // A listener told of the sleep may have woken it again.
    if (const auto found = awake_.find(id); found != awake_.end() && found->second == &object) awake_.erase(found);
    Remove(object);
}

bool WorldObjectManager::HasPendingSleep(uint32_t id) const
{
    return std::find(pendingSleeps_.begin(), pendingSleeps_.end(), id) != pendingSleeps_.end();
}

void WorldObjectManager::Wake(uint32_t id)
{
    const auto found = asleep_.find(id);
    if (found == asleep_.end()) {
        const auto pending = std::find(pendingSleeps_.begin(), pendingSleeps_.end(), id);
        if (pending == pendingSleeps_.end()) throw std::runtime_error("Tried to wake an object that wasn't asleep");
        pendingSleeps_.erase(pending);
        return;
    }
    GameObject& object = *found->second;
    asleep_.erase(found);
    awake_.emplace(id, &object);
    for (uint32_t index = 0; index < object.ComponentCount(); ++index) object.GetWorldComponent(index).OnWake();
    Notify(listeners_, [&](WorldObjectListener& listener) { listener.OnObjectWake(object); });
}

void WorldObjectManager::Sleep(uint32_t id)
{
    const auto found = awake_.find(id);
    if (found == awake_.end()) throw std::runtime_error("Trying to sleep an object that isn't awake");
    if (HasPendingSleep(id)) return;
    if (depth_ > 0) {
        pendingSleeps_.push_back(id);
        return;
    }
    GameObject& object = *found->second;
    const bool marked = object.PendingRemoval();
    DoSleep(object);
    // One that its sleep's handlers marked for removal (a projectile's object) goes now,
    // as a flushed sleep's does: nothing else would delete an asleep object.
    if (!marked && object.PendingRemoval()) Destroy(&object);
}

void WorldObjectManager::DoSleep(GameObject& object)
{
    awake_.erase(object.Id());
    asleep_.emplace(object.Id(), &object);
    Iteration iteration(*this);
    Notify(listeners_, [&](WorldObjectListener& listener) { listener.OnObjectSleep(object); });
    const uint32_t networked = std::min(object.Type().NetworkedComponentCount(), object.ComponentCount());
    for (uint32_t index = 0; index < networked; ++index) {
        NetworkedComponent& component = object.GetNetworkedComponent(index);
        component.SetChanged(false);
        component.ClearDirty();
    }
    for (uint32_t index = 0; index < object.ComponentCount(); ++index) object.GetWorldComponent(index).OnSleep();
    object.asleepEvent.Invoke(&object);
}

namespace {

// Steps by id rather than by iterator: the visit may erase any entry, the current one
// included.
void WalkById(const std::map<uint32_t, GameObject*>& objects, const std::function<void(GameObject&)>& visit)
{
    for (auto at = objects.begin(); at != objects.end();) {
        const uint32_t id = at->first;
        GameObject& object = *at->second;
        if (!object.PendingRemoval()) visit(object);
        at = objects.upper_bound(id);
    }
}

}  // namespace

void WorldObjectManager::WalkAwake(const std::function<void(GameObject&)>& visit)
{
    WalkById(awake_, visit);
}

void WorldObjectManager::WalkAsleep(const std::function<void(GameObject&)>& visit)
{
    WalkById(asleep_, visit);
}

void WorldObjectManager::Tick(float elapsed)
{
    ForEachAwake([&](GameObject& object) {
        const uint32_t id = object.Id();
        for (uint32_t index = 0; index < object.ComponentCount(); ++index) {
            object.GetWorldComponent(index).Tick(elapsed);
            // A component may have had its own object destroyed; stop touching it.
            if (Find(id) != &object) return;
        }
    });
}

void WorldObjectManager::FlushPending()
{
    if (depth_ != 0 || pendingSleeps_.empty()) return;
    std::vector<uint32_t> doomed;
    // By index: sleeps performed here may request further sleeps, which join the list.
    for (size_t i = 0; i < pendingSleeps_.size(); ++i) {
        const auto found = awake_.find(pendingSleeps_[i]);
        if (found == awake_.end()) continue;
        GameObject& object = *found->second;
        DoSleep(object);
        if (object.PendingRemoval()) doomed.push_back(object.Id());
    }
    pendingSleeps_.clear();
    for (uint32_t id : doomed)
        if (GameObject* object = Find(id)) Destroy(object);
}

void WorldObjectManager::Destroy(GameObject* object)
{
    // The manager owns its objects; the destructor takes the object out of the sets.
    delete object;
}

void WorldObjectManager::Clear()
{
    ForEachAwake([](GameObject& object) { object.RequestRemoval(); });
    // Objects flagged while awake with no sleep requested: sleep them first, their
    // destruction needs them filed as asleep.
    while (!awake_.empty()) {
        GameObject& object = *awake_.begin()->second;
        if (!object.PendingRemoval()) {
            // Woken during the clearing: flag it like the others.
            Iteration iteration(*this);
            object.RequestRemoval();
        }
        DoSleep(object);
        Destroy(&object);
    }
    while (!asleep_.empty()) Destroy(asleep_.begin()->second);
    pendingSleeps_.clear();
}

uint32_t WorldObjectManager::AllocateId(bool serialised)
{
    if (serialised) {
        size_t used = 0;
        for (const auto* set : {&awake_, &asleep_})
            used += static_cast<size_t>(std::distance(set->lower_bound(1), set->upper_bound(MaxSerialisedId)));
        if (used >= MaxSerialisedId) throw std::runtime_error("No free object id");
        for (uint32_t draw = 0; draw < MaxSerialisedDraws; ++draw) {
            const uint32_t value = Utility::RandomBits(15);
            if (value != 0 && Find(value) == nullptr) return value;
        }
        throw std::runtime_error("No free object id");
    }
    // Each object in use can block one candidate, so one more than their number of
    // candidates always finds a free one.
    const size_t tries = awake_.size() + asleep_.size() + 1;
    for (size_t attempt = 0; attempt < tries; ++attempt) {
        counter_ = counter_ == INT32_MAX ? 1 : counter_ + 1;
        const uint32_t id = static_cast<uint32_t>(counter_) | LocalIdBit;
        if (Find(id) == nullptr) return id;
    }
    throw std::runtime_error("No free object id");
}

void WorldObjectManager::AddListener(WorldObjectListener* listener)
{
    listeners_.push_back(listener);
}

void WorldObjectManager::RemoveListener(WorldObjectListener* listener)
{
    const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found != listeners_.end()) listeners_.erase(found);
}

}  // namespace Game
