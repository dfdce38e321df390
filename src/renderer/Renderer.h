// The renderer's one process-wide object: the scene, the device and its state, the
// display settings in force, the capability record, the tile texture mapping, the
// shadow-map targets with their blur, the post-processing pass with its fade, and the
// frame: the sun's shadow fit, the shadow pass, the main layers of blend modes 1 to 8
// and the shimmer layer, each range drawn from its render list's command stream, then
// the post-processing into the back buffer; the program library.
#pragma once

#include "platform/Device.h"
#include "platform/Dxut.h"
#include "renderer/DrawCall.h"
#include "renderer/PostProcessingPass.h"
#include "renderer/PostProcessingSettings.h"
#include "renderer/RenderTargets.h"
#include "renderer/Scene.h"
#include "settings/DisplaySettings.h"
#include "shaders/InstanceBufferPool.h"
#include "shaders/ShaderProgramLibrary.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Renderer {

using Platform::HRESULT;

class ShaderCompileQueue;

enum class DeviceState : uint8_t { None = 0, Created = 1, Ready = 2 };

// The change from one lighting environment to the next: how long it takes, how far it
// has come and its flag. Whoever installs a new world in the scene starts it anew.
struct EnvironmentTransition {
    float duration = 0.0f;
    float elapsed = 0.0f;
    bool flag = true;
    bool operator==(const EnvironmentTransition&) const = default;
};

class RenderSystem {
public:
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
    PostProcessingPass& PostProcessing() { return postProcessing_; }
    // Sets the picture's fade: a duration of 0 towards visible means none.
    void StartFade(float seconds, bool towardsVisible) { postProcessing_.StartFade(seconds, towardsVisible); }
    const EnvironmentTransition& GetEnvironmentTransition() const { return environmentTransition_; }
    void SetEnvironmentTransition(const EnvironmentTransition& transition) { environmentTransition_ = transition; }
    // Duration and elapsed time 0, flag set: after a new world is installed.
    void ResetEnvironmentTransition() { environmentTransition_ = EnvironmentTransition{0.0f, 0.0f, true}; }
    // Made with the device (four records), its buffers only while instancing is on.
    InstanceBufferPool* InstancePool() const { return pool_.get(); }
    // Every program description; its programs are built with the device and released
    // when the device goes.
    ShaderProgramLibrary programLibrary;

    bool HasDevice() const { return device_ != nullptr; }
    bool DeviceLost() const { return device_ != nullptr && state_ != DeviceState::Ready; }
    uint64_t FramesDrawn() const { return frames_; }

    // The compile queue the frame polls (the start-up owns the shader system).
    ShaderCompileQueue* compileQueue = nullptr;
    // Loads every texture again (a texture-quality change); the start-up sets it to the
    // graphics resource manager's reload, which lives above the renderer.
    std::function<void()> reloadTextures;
    uint32_t clearColour = 0;

private:
    void Clamp(Settings::DisplaySettings& settings) const;
    // Where the runs of the entries of sort key above `key` begin in the list's stream.
    RenderList::CommandPosition RangeEnd(const RenderList& list, uint16_t key);
    void Draw(RenderList::CommandPosition first, RenderList::CommandPosition end, bool shadowPass,
              const Platform::D3DXVECTOR3& camera);
    void OnPostProcessingSettings(const PostProcessingSettings& settings, const PostTransform& transform);
    // The columns of the layers' targets worth drawing (none: all of them), `reach` pixels
    // around the camera's picture.
    std::optional<Platform::RECT> LayerColumns(const Camera& camera, uint32_t reach) const;

    Scene scene_;
    Platform::Device* device_ = nullptr;
    DeviceState state_ = DeviceState::None;
    Settings::DisplaySettings settings_;
    std::unique_ptr<DeviceCapabilities> capabilities_;
    std::unique_ptr<InstanceBufferPool> pool_;
    uint64_t drawsThisFrame_ = 0;
    TileTextureMapping tileMapping_;
    ShadowMapTargets shadowTargets_;
    PostProcessingPass postProcessing_;
    EnvironmentTransition environmentTransition_;
    uint64_t frames_ = 0;
    uint64_t devicesDestroyed_ = 0;
    DrawCall sentinel_;   // ends blend-mode ranges: the "ERROR" set's hash, no parameters
    std::vector<std::pair<Light*, uint32_t>> shadowLights_;
};

// The one renderer object of the process.
RenderSystem& GetRenderer();

}  // namespace Renderer
