// The separable Gaussian blur of variance shadow maps and bloom: its sample weights and
// texel offsets, its effect "Shaders/GaussianBlur.fx", its intermediate target and the
// two passes (horizontal into the intermediate target, vertical back into the texture).
// Also the screen quad that every image pass draws.
#pragma once

#include "platform/Device.h"
#include "platform/gfx/D3DXEffect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Renderer {

// Four pre-transformed vertices (x, y, z, rhw, u, v) covering a target of this size,
// drawn as a two-triangle strip from memory with the format XYZRHW | TEX1.
Platform::HRESULT DrawScreenQuad(Platform::Device& device, uint32_t width, uint32_t height);
// One technique's pass 0 over the screen quad; the first failing call's result.
Platform::HRESULT DrawEffectPass(Platform::Device& device, Platform::ID3DXEffect& effect,
                                 Platform::D3DXHANDLE technique, uint32_t width, uint32_t height);

struct BlurSample {
    float weight;
    float offsetX;   // texels / width
    float offsetY;   // texels / height
};

class GaussianBlur {
public:
    GaussianBlur(float multiplier, float mean, float deviation, uint32_t sampleCount, bool uniform,
                 bool srgb = false)
        : multiplier(multiplier), mean(mean), deviation(deviation), sampleCount(sampleCount), uniform(uniform),
          srgb(srgb)
    {
    }
    GaussianBlur(const GaussianBlur&) = delete;
    GaussianBlur& operator=(const GaussianBlur&) = delete;

    // Loads the effect with NUM_SAMPLES = the sample count and looks up its three
    // parameters and two techniques. A file that does not load shows "Failed to load
    // Shaders/GaussianBlur.fx" and answers the load's result; a missing name, E_FAIL.
    Platform::HRESULT Load(Platform::Device& device);
    void ReleaseEffect();
    // Keeps the size and format and creates the intermediate target.
    Platform::HRESULT OnDeviceReset(Platform::Device& device, uint32_t width, uint32_t height,
                                    Platform::D3DFORMAT format);
    // Releases the intermediate target.
    void OnDeviceLost();
    // Blurs level 0 of the texture (of the size and format of the last reset) in place,
    // only inside `columns` when given (the rest of both targets is left as it was).
    // Render target 0, the depth surface and the depth states come back on every exit;
    // without an effect or target, D3DERR_INVALIDCALL; else the first failing result.
    Platform::HRESULT Apply(Platform::Device& device, Platform::IDirect3DTexture9& texture,
                            const std::optional<Platform::RECT>& columns = std::nullopt);

    // Sample i sits j = i - n / 2 texels from the centre; its weight is 1 / n when uniform,
    // else multiplier x the normal density of x = j / (n / 2) (x = 0 for a single sample).
    std::vector<BlurSample> Samples(uint32_t width, uint32_t height) const;

    Platform::ID3DXEffect* Effect() const { return effect_.Get(); }
    Platform::IDirect3DTexture9* Intermediate() const { return intermediate_.Get(); }

    float multiplier, mean, deviation;
    uint32_t sampleCount;
    bool uniform;
    bool srgb;

private:
    Platform::ComPtr<Platform::ID3DXEffect> effect_;
    Platform::D3DXHANDLE weights_ = nullptr, offsets_ = nullptr, source_ = nullptr;
    Platform::D3DXHANDLE horizontal_ = nullptr, vertical_ = nullptr;
    Platform::ComPtr<Platform::IDirect3DTexture9> intermediate_;
    uint32_t width_ = 0, height_ = 0;
    Platform::D3DFORMAT format_ = Platform::D3DFMT_A8R8G8B8;
};

}  // namespace Renderer
