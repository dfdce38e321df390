// The post-processing pass's effect, targets, settings and fade.
#include "renderer/PostProcessingPass.h"

#include "platform/MessageBox.h"
#include "shaders/EffectFile.h"

namespace Renderer {

using namespace Platform;

namespace {

constexpr const char* kParameterNames[] = {"source_texture",      "bloom_texture",         "shimmer_texture",
                                           "shimmer_enable",      "downsample_offsets",    "bright_pass_threshold",
                                           "fade_amount",         "post_transform_enable", "post_transform_texture"};
constexpr const char* kTechniqueNames[] = {"BrightPassTechnique", "PostProcessTechnique", "PostProcessWithFade"};

}  // namespace

HRESULT PostProcessingPass::LoadEffect(Device& device)
{
    ReleaseEffects();
    ComPtr<ID3DXEffect> effect;
    if (const HRESULT r = LoadEffectFile(L"Shaders/PostProcessing.fx", device, nullptr, effect.Receive()); Failed(r)) {
        ShowMessageBox(L"Failed to load Shaders/PostProcessing.fx", L"");
        return r;
    }
    for (size_t i = 0; i < kParameters; ++i) {
        parameters_[i] = effect->GetParameterByName(nullptr, kParameterNames[i]);
        if (parameters_[i] == nullptr) return E_FAIL;
    }
    for (size_t i = 0; i < kTechniques; ++i) {
        techniques_[i] = effect->GetTechniqueByName(kTechniqueNames[i]);
        if (techniques_[i] == nullptr) return E_FAIL;
    }
    effect_ = std::move(effect);
    return bloomBlur.Load(device);
}

void PostProcessingPass::ReleaseEffects()
{
    effect_.Reset();
    parameters_ = {};
    techniques_ = {};
    bloomBlur.ReleaseEffect();
}

std::array<D3DXVECTOR4, 8> PostProcessingPass::DownsampleOffsetsFor(uint32_t quarterWidth, uint32_t quarterHeight)
{
    std::array<D3DXVECTOR4, 8> offsets{};
    const float qw = float(quarterWidth), qh = float(quarterHeight);
    size_t k = 0;
    for (int i = -2; i <= 1; ++i)
        for (int j = -2; j <= 0; j += 2)
            offsets[k++] = {(float(j) + 0.5f) / qw, (float(i) + 0.5f) / qh, (float(j) + 1.5f) / qw,
                            (float(i) + 1.5f) / qh};
    return offsets;
}

HRESULT PostProcessingPass::OnDeviceReset(Device& device, const SurfaceDescription& backBuffer)
{
    if (!effect_) return S_OK;
    const auto format = D3DFORMAT(backBuffer.format);
    width_ = backBuffer.width;
    height_ = backBuffer.height;
    quarterWidth_ = width_ / 4;
    quarterHeight_ = height_ / 4;
    if (const HRESULT r = device.CreateTexture(width_, height_, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                                               scene_.Receive());
        Failed(r))
        return r;
    if (const HRESULT r = device.CreateTexture(quarterWidth_, quarterHeight_, 1, D3DUSAGE_RENDERTARGET, format,
                                               D3DPOOL_DEFAULT, bloom_.Receive());
        Failed(r))
        return r;
    if (const HRESULT r = device.CreateTexture(width_, height_, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                               D3DPOOL_DEFAULT, shimmer_.Receive());
        Failed(r))
        return r;
    if (const HRESULT r = effect_->OnResetDevice(); Failed(r)) return r;
    const auto offsets = DownsampleOffsetsFor(quarterWidth_, quarterHeight_);
    if (const HRESULT r = effect_->SetVectorArray(parameters_[DownsampleOffsets], offsets.data(), 8); Failed(r))
        return r;
    return bloomBlur.OnDeviceReset(device, quarterWidth_, quarterHeight_, D3DFMT_A8R8G8B8);
}

void PostProcessingPass::OnDeviceLost()
{
    bloomBlur.OnDeviceLost();
    scene_.Reset();
    bloom_.Reset();
    shimmer_.Reset();
    if (effect_) effect_->OnLostDevice();
}

void PostProcessingPass::SetSettings(const PostProcessingSettings& settings, const PostTransform& transform)
{
    bloomBlur.multiplier = settings.bloomMultiplier;
    bloomBlur.deviation = settings.bloomDeviation;
    threshold_ = settings.brightPassThreshold;
    transform_ = transform;
    if (!transform_.texture) transform_.enable = false;
}

void PostProcessingPass::StartFade(float seconds, bool towardsVisible)
{
    fadeDuration_ = seconds;
    fadeElapsed_ = 0;
    fadeTowardsVisible_ = towardsVisible;
}

void PostProcessingPass::AdvanceFade(float seconds)
{
    if (fadeDuration_ <= 0) return;
    fadeElapsed_ += seconds;
    if (fadeElapsed_ >= fadeDuration_) fadeDuration_ = 0;
}

std::optional<float> PostProcessingPass::CurrentFadeAmount() const
{
    if (fadeTowardsVisible_ && fadeDuration_ == 0) return std::nullopt;
    if (fadeDuration_ == 0) return 0.0f;
    const float done = fadeElapsed_ / fadeDuration_;
    return fadeTowardsVisible_ ? done : 1.0f - done;
}

}  // namespace Renderer
