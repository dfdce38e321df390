// The blur's sample weights and offsets.
#include "renderer/GaussianBlur.h"

#include "platform/MessageBox.h"
#include "shaders/EffectFile.h"

#include <cmath>
#include <numbers>
#include <string>

namespace Renderer {

std::vector<BlurSample> GaussianBlur::Samples(uint32_t width, uint32_t height) const
{
    std::vector<BlurSample> samples;
    const auto half = int32_t(sampleCount / 2);
    const float variance = deviation * deviation;
    for (uint32_t i = 0; i < sampleCount; ++i) {
        const int32_t j = int32_t(i) - half;
        BlurSample s{};
        s.offsetX = float(j) / float(width);
        s.offsetY = float(j) / float(height);
        if (uniform) {
            s.weight = 1.0f / float(sampleCount);
        } else {
            // One sample has no spread to scale by: it sits at the centre.
            const float x = half == 0 ? 0.0f : float(j) / float(half);
            s.weight = multiplier * std::exp(-(x - mean) * (x - mean) / (2 * variance)) /
                       std::sqrt(2 * std::numbers::pi_v<float> * variance);
        }
        samples.push_back(s);
    }
    return samples;
}

Platform::HRESULT GaussianBlur::Load(Platform::Device& device)
{
    using namespace Platform;
    ReleaseEffect();
    const std::string samples = std::to_string(sampleCount);
    const D3DXMACRO macros[] = {{"NUM_SAMPLES", samples.c_str()}, {nullptr, nullptr}};
    ComPtr<ID3DXEffect> effect;
    if (const HRESULT r = LoadEffectFile(L"Shaders/GaussianBlur.fx", device, macros, effect.Receive()); Failed(r)) {
        ShowMessageBox(L"Failed to load Shaders/GaussianBlur.fx", L"");
        return r;
    }
    weights_ = effect->GetParameterByName(nullptr, "bloom_weights");
    offsets_ = effect->GetParameterByName(nullptr, "bloom_offsets");
    source_ = effect->GetParameterByName(nullptr, "source_texture");
    horizontal_ = effect->GetTechniqueByName("HorizontalBlurTechnique");
    vertical_ = effect->GetTechniqueByName("VerticalBlurTechnique");
    if (weights_ == nullptr || offsets_ == nullptr || source_ == nullptr || horizontal_ == nullptr ||
        vertical_ == nullptr)
        return E_FAIL;
    effect_ = std::move(effect);
    return S_OK;
}

void GaussianBlur::ReleaseEffect()
{
    effect_.Reset();
    weights_ = offsets_ = source_ = horizontal_ = vertical_ = nullptr;
}

Platform::HRESULT GaussianBlur::OnDeviceReset(Platform::Device& device, uint32_t width, uint32_t height,
                                             Platform::D3DFORMAT format)
{
    using namespace Platform;
    width_ = width;
    height_ = height;
    format_ = format;
    if (effect_)
        if (const HRESULT r = effect_->OnResetDevice(); Failed(r)) return r;
    intermediate_.Reset();
    return device.CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                                intermediate_.Receive());
}

void GaussianBlur::OnDeviceLost()
{
    if (effect_) effect_->OnLostDevice();
    intermediate_.Reset();
}

}  // namespace Renderer
