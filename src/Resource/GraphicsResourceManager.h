// The resource manager of device-dependent resources: besides names, counts and
// garbage generations it follows the device through created, reset, lost and
// destroyed, and passes each event to every registered resource in registration
// order, keeping each in the registry of the device state it has caught up with.
#pragma once

#include "Resource/ResourceManager.h"
#include "platform/Device.h"

#include <list>
#include <memory>
#include <unordered_map>

namespace Resource {

// 4 asks whether the resource must be rebuilt after a display settings change.
enum class DeviceEventKind { Created = 0, Reset = 1, Lost = 2, Destroyed = 3, ReloadQuery = 4 };

// (event, resource, device or null) -> whether the resource knew the event.
using DeviceEventCallback = bool (*)(DeviceEventKind, Resource::LoadedResource*, Platform::Device*);

class GraphicsResourceManager : public Resource::ResourceManager {
public:
    enum State { NoDevice = 0, Created = 1, ResetDone = 2 };

    GraphicsResourceManager() = default;
    ~GraphicsResourceManager() override;

    // Brings the resource up to the device state (event 0, then 1 when reset), then
    // keeps it in that state's registry and under its name. A Resource::Exception from
    // those events is reported through the error callback and rethrown, any other
    // exception passes unreported; the resource is then not registered (and is freed).
    template <class T> T* Register(std::unique_ptr<T> resource, DeviceEventCallback callback)
    {
        T* raw = resource.get();
        RegisterResource(std::unique_ptr<Resource::LoadedResource>(std::move(resource)), callback);
        return raw;
    }

    void OnDeviceCreated(Platform::Device& device);
    void OnDeviceReset(Platform::Device& device);
    void OnDeviceLost();
    void OnDeviceDestroyed();
    // Rebuilds every resource whose callback answers true to the reload query: reset
    // ones get 2, 3, 0, 1; created ones 3, 0. They keep their registries.
    void ReloadResources();

    State DeviceState() const { return state_; }
    Platform::Device* GetDevice() const { return device_; }
    size_t RegistrySize(State state) const { return registries_[state].size(); }
    // -1 when the resource is not registered here.
    int RegistryOf(const Resource::LoadedResource* resource) const;

protected:
    // Gives back the device objects first: a reset resource gets events 2 and 3, a
    // created one 3 (neither with a device); the garbage collection's destruction of
    // parked resources goes through here too.
    std::unique_ptr<Resource::LoadedResource> Unregister(Resource::LoadedResource* resource) override;

private:
    struct Entry {
        Resource::LoadedResource* resource;
        DeviceEventCallback callback;
    };
    using Registry = std::list<Entry>;
    struct Place {
        State state;
        Registry::iterator position;
    };

    void RegisterResource(std::unique_ptr<Resource::LoadedResource> resource, DeviceEventCallback callback);
    // Calls the front entry of `from` with the event and moves it to the back of `to`,
    // until `from` is empty.
    void Sweep(State from, State to, DeviceEventKind event, Platform::Device* device);

    State state_ = NoDevice;
    Platform::Device* device_ = nullptr;
    Registry registries_[3];
    std::unordered_map<const Resource::LoadedResource*, Place> places_;
};

// Created on first use, destroyed at process exit.
GraphicsResourceManager& GetGraphicsResourceManager();

}  // namespace Resource
