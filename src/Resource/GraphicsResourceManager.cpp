// The graphics resource manager.
#include "Resource/GraphicsResourceManager.h"

#include "Resource/FileResource.h"

namespace Resource {

// Keeps device-dependent resources level with the device by passing its events to their callbacks.
// Three lists, indexed by state, hold the entries, and places_ maps each resource to its list and
// position, so one entry can be moved or erased without a search. Created and Reset move entries
// forward through the lists, Lost and Destroyed move them back. The device events must arrive in
// that order, because each sweep walks only the list of the state before it.
GraphicsResourceManager::~GraphicsResourceManager()
{
    // Parked resources are destroyed while this manager's Unregister still runs.
    Resource::CollectGarbage(0);
}

void GraphicsResourceManager::RegisterResource(std::unique_ptr<Resource::LoadedResource> resource,
                                               DeviceEventCallback callback)
{
    try {
        // These run before anything is recorded, so a throw only destroys the resource, with no
        // Lost or Destroyed event to undo a half-done start.
        if (state_ != NoDevice) callback(DeviceEventKind::Created, resource.get(), device_);
        if (state_ == ResetDone) callback(DeviceEventKind::Reset, resource.get(), device_);
    } catch (const Resource::Exception& error) {
        // Once: a getter registering this resource does not report it again.
        Resource::ReportOnce(error);
        throw;
    }
    Registry& registry = registries_[state_];
    registry.push_back({resource.get(), callback});
    places_[resource.get()] = {state_, std::prev(registry.end())};
    try {
        Add(std::move(resource));
    } catch (...) {
        // The key comes from the list entry because `resource` has been moved from, so the map
        // must be cleaned before pop_back.
        places_.erase(registry.back().resource);
        registry.pop_back();
        throw;
    }
}

void GraphicsResourceManager::Sweep(State from, State to, DeviceEventKind event, Platform::Device* device)
{
    Registry& source = registries_[from];
    Registry& target = registries_[to];
    while (!source.empty()) {
        // A copy, since a callback that unregisters its resource erases this list node.
        const Entry entry = source.front();
        entry.callback(event, entry.resource, device);
        // The callback may have unregistered its own resource.
        const auto place = places_.find(entry.resource);
        if (place == places_.end() || place->second.state != from) continue;
        // splice relinks the node without copying it, so the iterator kept in places_ stays valid
        // and only the state needs updating.
        target.splice(target.end(), source, place->second.position);
        place->second.state = to;
    }
}

void GraphicsResourceManager::OnDeviceCreated(Platform::Device& device)
{
    device_ = &device;
    // Set before the sweep: a resource registered by a callback meanwhile gets its Created event
    // there and joins the target list, so it is not created twice.
    state_ = Created;
    Sweep(NoDevice, Created, DeviceEventKind::Created, &device);
}

void GraphicsResourceManager::OnDeviceReset(Platform::Device& device)
{
    device_ = &device;
    state_ = ResetDone;
    Sweep(Created, ResetDone, DeviceEventKind::Reset, &device);
}

void GraphicsResourceManager::OnDeviceLost()
{
    // Here the state changes after the sweep, so a resource registered by a callback still joins
    // the list being emptied and gets its Lost event too.
    Sweep(ResetDone, Created, DeviceEventKind::Lost, nullptr);
    state_ = Created;
}

void GraphicsResourceManager::OnDeviceDestroyed()
{
    // A reset device is reported lost before it is destroyed: only the created registry
    // is left to walk.
    Sweep(Created, NoDevice, DeviceEventKind::Destroyed, device_);
    state_ = NoDevice;
    device_ = nullptr;
}

void GraphicsResourceManager::ReloadResources()
{
    const auto reload = [](const Entry& entry) {
        return entry.callback(DeviceEventKind::ReloadQuery, entry.resource, nullptr);
    };
    // The entry is a reference into the list being walked, so a callback must not unregister its
    // own resource here, as it may during a sweep.
    for (const Entry& entry : registries_[ResetDone]) {
        if (!reload(entry)) continue;
        entry.callback(DeviceEventKind::Lost, entry.resource, nullptr);
        entry.callback(DeviceEventKind::Destroyed, entry.resource, nullptr);
        entry.callback(DeviceEventKind::Created, entry.resource, device_);
        entry.callback(DeviceEventKind::Reset, entry.resource, device_);
    }
    for (const Entry& entry : registries_[Created]) {
        if (!reload(entry)) continue;
        entry.callback(DeviceEventKind::Destroyed, entry.resource, nullptr);
        entry.callback(DeviceEventKind::Created, entry.resource, device_);
    }
}

int GraphicsResourceManager::RegistryOf(const Resource::LoadedResource* resource) const
{
    const auto place = places_.find(resource);
    return place == places_.end() ? -1 : static_cast<int>(place->second.state);
}

std::unique_ptr<Resource::LoadedResource> GraphicsResourceManager::Unregister(Resource::LoadedResource* resource)
{
    const auto place = places_.find(resource);
    if (place != places_.end()) {
        const Place where = place->second;
        // Copied and removed before the callbacks run, so that a lookup made from inside them no
        // longer finds the resource.
        const Entry entry = *where.position;
        registries_[where.state].erase(where.position);
        places_.erase(place);
        if (where.state == ResetDone) entry.callback(DeviceEventKind::Lost, resource, nullptr);
        if (where.state != NoDevice) entry.callback(DeviceEventKind::Destroyed, resource, nullptr);
    }
    return ResourceManager::Unregister(resource);
}

GraphicsResourceManager& GetGraphicsResourceManager()
{
    static GraphicsResourceManager manager;
    return manager;
}

}  // namespace Resource
