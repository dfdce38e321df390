// The renderer's one process-wide object: the scene, the device and its state, the
// display settings in force, the capability record, the tile texture mapping, the
// shadow-map targets, and the frame: the sun's shadow fit, the shadow pass, the main
// layers of blend modes 1 to 8 and the shimmer layer. Not built yet: the program
// library, the post-processing pass with its fade, the Gaussian blurs and the instance
// buffer pool; ranges are drawn through `drawRange`, which the render lists' command
// stream will serve.
#pragma once

#include "platform/Device.h"
#include "platform/Dxut.h"
#include "renderer/DrawCall.h"
#include "renderer/PostProcessingSettings.h"
#include "renderer/RenderTargets.h"
#include "renderer/Scene.h"
#include "settings/DisplaySettings.h"
#include "shaders/ShaderProgramLibrary.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Renderer {

using Platform::HRESULT;

class ShaderCompileQueue;

enum class DeviceState : uint8_t { None = 0, Created = 1, Ready = 2 };

class RenderSystem {
public:
    // Draws the entries [first, end) of a list; answers the number of draws made.
    using RangeDrawer = std::function<uint32_t(RenderList& list, RenderList::Entries::const_iterator first,
                                               RenderList::Entries::const_iterator end, bool shadowPass,
                                               const Platform::D3DXVECTOR3& camera)>;

    RenderSystem();
    ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // Device enumeration; false when no adapter can be listed.
    bool EnumerateDevices();

    HRESULT OnDeviceCreated(Platform::Device& device);
    HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer);
    void OnDeviceLost();
    void OnDeviceDestroyed();

    // The 3D frame, between BeginScene and EndScene.
    void RenderFrame(float elapsedSeconds);
    // Takes the settings (clamped to the device) and rebuilds what they change.
    void ApplyDisplaySettings(const Settings::DisplaySettings& settings);
    // Releases the counted handle of the shared drawing resources.
    void ReleaseSharedDrawingResources();

    // The device framework's two device-choice callbacks.
    bool IsDeviceAcceptable(const Platform::D3DCAPS9& caps, Platform::D3DFORMAT adapterFormat,
                            Platform::D3DFORMAT backBufferFormat, bool windowed) const;
    bool ModifyDeviceSettings(Platform::Dxut::DeviceSettings& settings) const;

    Scene& GetScene() { return scene_; }
    Platform::Device* GetDevice() const { return device_; }
    DeviceState GetDeviceState() const { return state_; }
    const Settings::DisplaySettings& GetDisplaySettings() const { return settings_; }
    const DeviceCapabilities* Capabilities() const { return capabilities_.get(); }
    uint64_t DrawsThisFrame() const { return drawsThisFrame_; }
    ShadowMapTargets& ShadowTargets() { return shadowTargets_; }
    TileTextureMapping& TileMapping() { return tileMapping_; }
    const PostProcessingSettings& PostProcessing() const { return postProcessing_; }
    // Every program description; its programs are built with the device and released
    // when the device goes.
    ShaderProgramLibrary programLibrary;

    bool HasDevice() const { return device_ != nullptr; }
    bool DeviceLost() const { return device_ != nullptr && state_ != DeviceState::Ready; }
    uint64_t FramesDrawn() const { return frames_; }

    // The compile queue the frame polls (the start-up owns the shader system).
    ShaderCompileQueue* compileQueue = nullptr;
    RangeDrawer drawRange;
    uint32_t clearColour = 0;

private:
    void Clamp(Settings::DisplaySettings& settings) const;
    // The position after the last entry whose sort key is at most `key`.
    RenderList::Entries::const_iterator RangeEnd(const RenderList& list, uint16_t key);
    void Draw(RenderList& list, RenderList::Entries::const_iterator first, RenderList::Entries::const_iterator end,
              bool shadowPass, const Platform::D3DXVECTOR3& camera);
    void OnPostProcessingSettings(const PostProcessingSettings& settings, const PostTransform& transform);

    Scene scene_;
    Platform::Device* device_ = nullptr;
    DeviceState state_ = DeviceState::None;
    Settings::DisplaySettings settings_;
    std::unique_ptr<DeviceCapabilities> capabilities_;
    uint64_t drawsThisFrame_ = 0;
    TileTextureMapping tileMapping_;
    ShadowMapTargets shadowTargets_;
    PostProcessingSettings postProcessing_;
    PostTransform postTransform_;
    uint64_t frames_ = 0;
    DrawCall sentinel_;   // ends blend-mode ranges: the "ERROR" set's hash, no parameters
    std::vector<std::pair<Light*, uint32_t>> shadowLights_;
};

// The one renderer object of the process.
RenderSystem& GetRenderer();

}  // namespace Renderer
