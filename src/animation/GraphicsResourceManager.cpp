// The graphics resource manager.
#include "animation/GraphicsResourceManager.h"

namespace Animation {

// Keeps device callbacks and passes each event to them in the order added.
void GraphicsResourceManager::AddDeviceCallback(DeviceCallback callback)
{
    callbacks_.push_back(std::move(callback));
}

void GraphicsResourceManager::PassDeviceEvent(DeviceEventKind kind, Platform::Device* device)
{
    // Loops over a copy, so a callback may add another without invalidating the iteration.
    const auto callbacks = callbacks_;
    for (const auto& callback : callbacks) callback(kind, device);
}

GraphicsResourceManager& GetGraphicsResourceManager()
{
    static GraphicsResourceManager manager;
    return manager;
}

}  // namespace Animation
