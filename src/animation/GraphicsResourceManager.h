// The resource manager of device-dependent resources: besides names and counts it
// passes device created, reset, lost and destroyed to the resources that asked.
#pragma once

#include "Resource/ResourceManager.h"
#include "platform/Device.h"

#include <functional>
#include <vector>

namespace Animation {

enum class DeviceEventKind { Created = 0, Reset = 1, Lost = 2, Destroyed = 3 };

class GraphicsResourceManager : public Resource::ResourceManager {
public:
    // (kind, device) -> handled; the resource's own device work.
    using DeviceCallback = std::function<bool(DeviceEventKind, Platform::Device*)>;

    // Not built yet: callbacks are kept in the order added and never tied to a
    // resource's lifetime; the materials and doodad layers that will use this do not exist.
    void AddDeviceCallback(DeviceCallback callback);
    void PassDeviceEvent(DeviceEventKind kind, Platform::Device* device);
    size_t CallbackCount() const { return callbacks_.size(); }

private:
    std::vector<DeviceCallback> callbacks_;
};

// Created on first use.
GraphicsResourceManager& GetGraphicsResourceManager();

}  // namespace Animation
