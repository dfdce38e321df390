// The post-processing pass: its effect "Shaders/PostProcessing.fx" with the bloom blur,
// the scene, bloom and shimmer textures of the back buffer's size (bloom a quarter of
// it), the downsampling offsets of the bright pass, the environment's bloom settings
// and colour mapping, and the fade; the frame's main layers drawn into the scene
// texture and its shimmer layer into the shimmer texture (with multisampling: into the
// back buffer, then copied), then the bright pass, the bloom blur and the final
// composition into the back buffer.
#pragma once

#include "platform/Device.h"
#include "platform/gfx/D3DXEffect.h"
#include "renderer/GaussianBlur.h"
#include "renderer/PostProcessingSettings.h"
#include "settings/DisplaySettings.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Renderer {

class PostProcessingPass {
public:
    enum Parameter : uint8_t {
        SourceTexture,
        BloomTexture,
        ShimmerTexture,
        ShimmerEnable,
        DownsampleOffsets,
        BrightPassThreshold,
        FadeAmount,
        PostTransformEnable,
        PostTransformTexture,
        kParameters
    };
    enum Technique : uint8_t { BrightPassTechnique, PostProcessTechnique, PostProcessWithFade, kTechniques };

    PostProcessingPass() = default;
    PostProcessingPass(const PostProcessingPass&) = delete;
    PostProcessingPass& operator=(const PostProcessingPass&) = delete;

    // Loads the effect, looks up its nine parameters and three techniques, then loads
    // the bloom blur's effect. A file that does not load shows "Failed to load
    // Shaders/PostProcessing.fx" and answers the load's result; a missing name, E_FAIL.
    Platform::HRESULT LoadEffect(Platform::Device& device);
    void ReleaseEffects();
    // With an effect: the three textures for the back buffer, the downsampling offsets
    // and the bloom blur's target of the quarter size. The first failure is answered.
    Platform::HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer);
    void OnDeviceLost();
    // The renderer's settings in force (their antialias pair decides where the layers
    // are drawn); null while no device exists.
    void SetDisplaySettings(const Settings::DisplaySettings* settings) { settings_ = settings; }

    // Around the main layers: render target 0 becomes the cleared scene texture, and
    // comes back at the end; with multisampling the layers go to the back buffer, which
    // is copied into the scene texture at the end.
    Platform::HRESULT BeginScene(Platform::Device& device);
    Platform::HRESULT EndScene(Platform::Device& device);
    // The same around the shimmer layer and the shimmer texture (cleared to 0).
    Platform::HRESULT BeginShimmer(Platform::Device& device);
    Platform::HRESULT EndShimmer(Platform::Device& device);
    // The bright pass into the bloom texture, its blur, and the composition of scene,
    // bloom, shimmer (when drawn this frame), colour mapping and fade into render target 0,
    // there only into `columns` when given (what lies beside them is hidden).
    Platform::HRESULT Run(Platform::Device& device, const std::optional<Platform::RECT>& columns = std::nullopt);

    // The environment's bloom settings and colour mapping (no texture: none).
    void SetSettings(const PostProcessingSettings& settings, const PostTransform& transform);
    // A duration of 0 towards visible means no fade.
    void StartFade(float seconds, bool towardsVisible);
    // Adds the frame's seconds to a running fade; the fade ends when they reach its duration.
    void AdvanceFade(float seconds);
    // The final pass's fade amount (1 shows the picture, 0 is black); none without a fade.
    std::optional<float> CurrentFadeAmount() const;

    // How many pixels to either side of a pixel of the finished picture the passes read
    // the scene from: the bright pass two quarter texels out, the bloom blur's taps and the
    // final pass's filtering of the bloom, and with a shimmer layer its largest shift.
    uint32_t SceneReach(bool shimmer) const;

    // Eight (u0, v0, u1, v1) texel pairs that average the 4 x 4 texels under a
    // quarter-size texel.
    static std::array<Platform::D3DXVECTOR4, 8> DownsampleOffsetsFor(uint32_t quarterWidth, uint32_t quarterHeight);

    Platform::ID3DXEffect* Effect() const { return effect_.Get(); }
    Platform::IDirect3DTexture9* SceneTexture() const { return scene_.Get(); }
    Platform::IDirect3DTexture9* Bloom() const { return bloom_.Get(); }
    Platform::IDirect3DTexture9* Shimmer() const { return shimmer_.Get(); }
    uint32_t QuarterWidth() const { return quarterWidth_; }
    uint32_t QuarterHeight() const { return quarterHeight_; }
    float Threshold() const { return threshold_; }
    const PostTransform& Transform() const { return transform_; }
    bool ShimmerDrawn() const { return shimmerDrawn_; }

    uint32_t clearColour = 0;
    GaussianBlur bloomBlur{0.5f, 0.0f, 3.0f, 9, false, true};

private:
    bool Multisampled() const;
    Platform::HRESULT SaveTargetAndSet(Platform::Device& device, Platform::IDirect3DTexture9& texture);
    Platform::HRESULT RestoreTarget(Platform::Device& device);
    // Copies the back buffer into the texture's top level.
    Platform::HRESULT CopyBackBuffer(Platform::Device& device, Platform::IDirect3DTexture9& texture);

    Platform::ComPtr<Platform::IDirect3DSurface9> savedTarget_;
    Platform::ComPtr<Platform::ID3DXEffect> effect_;
    std::array<Platform::D3DXHANDLE, kParameters> parameters_{};
    std::array<Platform::D3DXHANDLE, kTechniques> techniques_{};
    Platform::ComPtr<Platform::IDirect3DTexture9> scene_, bloom_, shimmer_;
    PostTransform transform_;
    float fadeDuration_ = 0, fadeElapsed_ = 0;
    bool fadeTowardsVisible_ = true;
    float threshold_ = 0.3f;
    uint32_t quarterWidth_ = 0, quarterHeight_ = 0, width_ = 0, height_ = 0;
    bool shimmerDrawn_ = false;
    const Settings::DisplaySettings* settings_ = nullptr;
};

}  // namespace Renderer
