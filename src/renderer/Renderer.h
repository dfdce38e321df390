// The renderer object: device lifetime, the frame and the display mode. Not built
// yet: it draws nothing (no scene, layers, materials or post-processing); it keeps
// the device state the frame callbacks rely on and counts the frames it was asked for.
#pragma once

#include "platform/Device.h"
#include "shaders/ShaderProgramLibrary.h"

#include <cstdint>

namespace Renderer {

using Platform::HRESULT;

class Renderer {
public:
    // Device enumeration; false when no adapter can be listed.
    bool EnumerateDevices();

    HRESULT OnDeviceCreated(Platform::Device& device);
    HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer);
    // Releases default-pool objects (shared drawing resources, batches, blur targets,
    // draw lists) and marks the device lost.
    void OnDeviceLost();
    void OnDeviceDestroyed();

    // Draws the 3D frame.
    void DrawFrame(Platform::Device& device, float elapsedSeconds);
    // Asks for a new device mode (size and windowed or not).
    void ChangeDeviceMode(uint32_t width, uint32_t height, bool windowed);
    // Releases the counted handle of the shared drawing resources.
    void ReleaseSharedDrawingResources();

    float time = 0.0f;  // seconds, set by each frame move
    // Every program description; its programs are built with the device and released
    // when the device goes.
    ShaderProgramLibrary programLibrary;

    bool HasDevice() const { return device_ != nullptr; }
    bool DeviceLost() const { return lost_; }
    uint64_t FramesDrawn() const { return frames_; }
    const Platform::SurfaceDescription& BackBuffer() const { return backBuffer_; }

private:
    Platform::Device* device_ = nullptr;
    Platform::SurfaceDescription backBuffer_;
    bool lost_ = false;
    uint64_t frames_ = 0;
};

// The one renderer object, built before the main routine.
Renderer& GetRenderer();

}  // namespace Renderer
