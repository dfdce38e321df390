// What the application fans each window/device callback out to.
#pragma once

#include "platform/Device.h"
#include "platform/Window.h"

#include <cstdint>

namespace App {

using Platform::HRESULT;

// No virtual destructor on purpose: listeners are never deleted through this interface.
class ApplicationListener {
public:
    virtual void Update(uint64_t now, uint32_t elapsed) = 0;
    virtual void Render(Platform::Device& device, double time, double elapsed) = 0;
    virtual HRESULT OnDeviceCreated(Platform::Device& device, const Platform::SurfaceDescription& backBuffer) = 0;
    virtual HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer) = 0;
    virtual void OnDeviceLost() = 0;
    virtual void OnDeviceDestroyed() = 0;
    virtual bool HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                               Platform::LPARAM lParam) = 0;

protected:
    ~ApplicationListener() = default;
};

}  // namespace App
