// The post-processing pass's effect, targets, settings, fade and passes.
#include "renderer/PostProcessingPass.h"

#include "platform/MessageBox.h"
#include "renderer/Wrappers.h"
#include "shaders/EffectFile.h"

#include <algorithm>
#include <cmath>

namespace Renderer {

using namespace Platform;

namespace {

// Draws the scene and an optional shimmer picture into textures, then combines them with blurred
// bloom, a colour mapping and a fade. LoadEffect must succeed before OnDeviceReset, which makes
// the targets, and OnDeviceLost drops them again. Each frame runs BeginScene and EndScene, then
// BeginShimmer and EndShimmer if wanted, then Run. Without multisampling the begin and end calls
// redirect the render target and put it back; with it, drawing goes to the back buffer and is
// copied out.
constexpr const char* kParameterNames[] = {"source_texture",      "bloom_texture",         "shimmer_texture",
                                           "shimmer_enable",      "downsample_offsets",    "bright_pass_threshold",
                                           "fade_amount",         "post_transform_enable", "post_transform_texture"};
// Both name lists are walked by index into parameters_ and techniques_, which are later read by
// enumerator, so their order must match the enumerators.
constexpr const char* kTechniqueNames[] = {"BrightPassTechnique", "PostProcessTechnique", "PostProcessWithFade"};

}  // namespace

HRESULT PostProcessingPass::LoadEffect(Device& device)
{
    // Everything old goes first, so after a failed load effect_ is empty and the other methods see
    // that there is nothing to use.
    ReleaseEffects();
    ComPtr<ID3DXEffect> effect;
    if (const HRESULT r = LoadEffectFile(L"Shaders/PostProcessing.fx", device, nullptr, effect.Receive()); Failed(r)) {
        ShowMessageBox(L"Failed to load Shaders/PostProcessing.fx", L"");
        return r;
    }
    // An effect without what the pass uses is a damaged file: named for the person.
    for (size_t i = 0; i < kParameters; ++i) {
        parameters_[i] = effect->GetParameterByName(nullptr, kParameterNames[i]);
        if (parameters_[i] == nullptr) return MissingFromEffect(L"Shaders/PostProcessing.fx", kParameterNames[i]);
    }
    for (size_t i = 0; i < kTechniques; ++i) {
        techniques_[i] = effect->GetTechniqueByName(kTechniqueNames[i]);
        if (techniques_[i] == nullptr) return MissingFromEffect(L"Shaders/PostProcessing.fx", kTechniqueNames[i]);
    }
    // Stored only once every handle was found. The handles belong to this effect object, and
    // moving the pointer keeps the same object.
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
    // Four values of i times two of j fill the eight vectors, each packing two offsets as xy and
    // zw in quarter-size texels. For 320 by 180 the first is -1.5/320, -1.5/180, -0.5/320,
    // -0.5/180. OnDeviceReset passes the same count of 8 to the effect.
    std::array<D3DXVECTOR4, 8> offsets{};
    const float qw = float(quarterWidth), qh = float(quarterHeight);
    size_t k = 0;
    for (int i = -2; i <= 1; ++i)
        for (int j = -2; j <= 0; j += 2)
            offsets[k++] = {(float(j) + 0.5f) / qw, (float(i) + 0.5f) / qh, (float(j) + 1.5f) / qw,
                            (float(i) + 1.5f) / qh};
    return offsets;
}

// Tells how many full-size pixels beside a pixel can affect it. With 8 blur samples the bloom part
// is 4 * (2 + 4 + 1) + 1 = 29; shimmer at width 1366 adds 34.15 rounded up to 35, making 64. It
// needs width_ from OnDeviceReset.
uint32_t PostProcessingPass::SceneReach(bool shimmer) const
{
    // In quarter texels: the bright pass's outer texel pair, the blur's half width, the
    // bloom's bilinear neighbour; then a pixel for the scene's own filtering.
    const uint32_t bloom = 4 * (2 + bloomBlur.sampleCount / 2 + 1) + 1;
    // Shaders/PostProcessing.fx moves a pixel by at most 0.025 of the picture's width.
    return bloom + (shimmer ? uint32_t(std::ceil(0.025 * double(width_))) : 0u);
}

HRESULT PostProcessingPass::OnDeviceReset(Device& device, const SurfaceDescription& backBuffer)
{
    // Without an effect this succeeds but makes no targets; BeginScene, BeginShimmer and Run then
    // answer D3DERR_INVALIDCALL.
    if (!effect_) return S_OK;
    const auto format = D3DFORMAT(backBuffer.format);
    width_ = backBuffer.width;
    height_ = backBuffer.height;
    // Whole-number division, so a width of 1366 gives 341 and the remainder is dropped.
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
    // Unlike the scene and bloom, the shimmer texture has a fixed format with alpha, whatever the
    // back buffer uses.
    if (const HRESULT r = device.CreateTexture(width_, height_, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                               D3DPOOL_DEFAULT, shimmer_.Receive());
        Failed(r))
        return r;
    if (const HRESULT r = effect_->OnResetDevice(); Failed(r)) return r;
    // The offsets depend on the quarter size, so they are worked out again at every reset.
    const auto offsets = DownsampleOffsetsFor(quarterWidth_, quarterHeight_);
    if (const HRESULT r = effect_->SetVectorArray(parameters_[DownsampleOffsets], offsets.data(), 8); Failed(r))
        return r;
    return bloomBlur.OnDeviceReset(device, quarterWidth_, quarterHeight_, D3DFMT_A8R8G8B8);
}

void PostProcessingPass::OnDeviceLost()
{
    // Direct3D 9 refuses to reset a device while default-pool resources are still held, so the
    // saved target goes too, in case the device was lost between a begin and an end call. The
    // effect itself is kept and only told.
    savedTarget_.Reset();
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
    // The colour mapping needs both the switch and a texture.
    transform_ = transform;
    // After these two lines the switch and the texture agree. Run looks at the texture alone, so a
    // switched-off transform has to lose it.
    if (!transform_.enable) transform_.texture = {};
    if (!transform_.texture) transform_.enable = false;
}

void PostProcessingPass::StartFade(float seconds, bool towardsVisible)
{
    // A duration of 0 means no fade is running, so starting with 0 seconds jumps to the end state.
    // Starting during a fade drops the progress made.
    fadeDuration_ = seconds;
    fadeElapsed_ = 0;
    fadeTowardsVisible_ = towardsVisible;
}

void PostProcessingPass::AdvanceFade(float seconds)
{
    if (fadeDuration_ <= 0) return;
    fadeElapsed_ += seconds;
    // Ending the fade by zeroing the duration keeps the elapsed share below 1 while one runs, and
    // leaves the direction to tell the end state.
    if (fadeElapsed_ >= fadeDuration_) fadeDuration_ = 0;
}

std::optional<float> PostProcessingPass::CurrentFadeAmount() const
{
    // No value means the picture is fully visible and needs no fade technique; 0 means fully faded
    // out, which lasts until the next StartFade. Half a second into a 2 second fade gives 0.25
    // towards visible and 0.75 the other way.
    if (fadeTowardsVisible_ && fadeDuration_ == 0) return std::nullopt;
    if (fadeDuration_ == 0) return 0.0f;
    const float done = fadeElapsed_ / fadeDuration_;
    return fadeTowardsVisible_ ? done : 1.0f - done;
}

// Direct3D 9 can't multisample a texture target, so this chooses between redirecting and copying.
// The answer must not change between a begin and its end call, or the end would restore a target
// that was never saved. No settings counts as off.
bool PostProcessingPass::Multisampled() const { return settings_ != nullptr && settings_->antialias.enabled; }

HRESULT PostProcessingPass::SaveTargetAndSet(Device& device, IDirect3DTexture9& texture)
{
    ComPtr<IDirect3DSurface9> level;
    if (const HRESULT r = texture.GetSurfaceLevel(0, level.Receive()); Failed(r)) return r;
    // There is room for one saved target, so scene and shimmer can't be nested: the second begin
    // would lose the first one's target.
    savedTarget_.Reset();
    if (const HRESULT r = device.GetRenderTarget(0, savedTarget_.Receive()); Failed(r)) return r;
    return device.SetRenderTarget(0, level.Get());
}

HRESULT PostProcessingPass::RestoreTarget(Device& device)
{
    if (!savedTarget_) return D3DERR_INVALIDCALL;
    const HRESULT r = device.SetRenderTarget(0, savedTarget_.Get());
    // Let go even when setting it failed, so no reference lingers into a device reset.
    savedTarget_.Reset();
    return r;
}

HRESULT PostProcessingPass::CopyBackBuffer(Device& device, IDirect3DTexture9& texture)
{
    ComPtr<IDirect3DSurface9> back, level;
    if (const HRESULT r = device.GetBackBuffer(back.Receive()); Failed(r)) return r;
    if (const HRESULT r = texture.GetSurfaceLevel(0, level.Receive()); Failed(r)) return r;
    // The copy also resolves the multisampled back buffer into the plain texture. Both have the
    // same size, so no filter is needed.
    return device.StretchRect(back.Get(), nullptr, level.Get(), nullptr, D3DTEXF_NONE);
}

HRESULT PostProcessingPass::BeginScene(Device& device)
{
    if (!scene_) return D3DERR_INVALIDCALL;
    if (Multisampled()) return S_OK;   // the frame callback cleared the back buffer
    if (const HRESULT r = SaveTargetAndSet(device, *scene_); Failed(r)) return r;
    return device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, clearColour, 1.0f, 0);
}

HRESULT PostProcessingPass::EndScene(Device& device)
{
    if (!scene_) return D3DERR_INVALIDCALL;
    // Must come before BeginShimmer, which clears the back buffer in this mode.
    if (Multisampled()) return CopyBackBuffer(device, *scene_);
    const HRESULT r = RestoreTarget(device);
    device.SetTexture(0, nullptr);
    return r;
}

HRESULT PostProcessingPass::BeginShimmer(Device& device)
{
    if (!shimmer_) return D3DERR_INVALIDCALL;
    if (!Multisampled())
        if (const HRESULT r = SaveTargetAndSet(device, *shimmer_); Failed(r)) return r;
    // Only colour is cleared, so the scene's depth stays for the shimmer to be tested against.
    // When multisampled this wipes the back buffer itself, and the scene survives only in the copy
    // EndScene made.
    return device.Clear(D3DCLEAR_TARGET, 0, 1.0f, 0);
}

HRESULT PostProcessingPass::EndShimmer(Device& device)
{
    if (!shimmer_) return D3DERR_INVALIDCALL;
    const HRESULT r = Multisampled() ? CopyBackBuffer(device, *shimmer_) : RestoreTarget(device);
    // Tells the next Run to include the shimmer; a frame without this call is composed without it.
    shimmerDrawn_ = true;
    return r;
}

HRESULT PostProcessingPass::Run(Device& device, const std::optional<RECT>& columns)
{
    if (!effect_ || !scene_ || !bloom_) return D3DERR_INVALIDCALL;
    device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device.SetRenderState(D3DRS_SRGBWRITEENABLE, 1);
    device.SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    // The target set on entry is where the final picture goes; the bright pass switches away from
    // it for a while.
    ComPtr<IDirect3DSurface9> saved;
    if (const HRESULT r = device.GetRenderTarget(0, saved.Receive()); Failed(r)) return r;
    const DepthStateGuard depthState(device);
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    // Taken and cleared at once, so a later frame that draws no shimmer doesn't show an old one.
    const bool shimmer = shimmerDrawn_;
    shimmerDrawn_ = false;
    // The bloom a picture kept to columns reads, in quarter texels: as far around them
    // as the bright pass, the blur and the final pass's filtering reach.
    std::optional<RECT> bloomColumns;
    if (columns) {
        const auto reach = int32_t(SceneReach(shimmer));
        // The left edge rounds down and the right edge up, to cover every quarter texel touched.
        // For columns 400 to 800 and a reach of 29, left is 371 / 4 = 92 and right is 832 / 4 =
        // 208. Both are kept inside the texture, and all rows are included.
        bloomColumns = RECT{std::max(columns->left - reach, 0) / 4, 0,
                            std::min((columns->right + reach + 3) / 4, int32_t(quarterWidth_)), int32_t(quarterHeight_)};
    }
    // Wrapped in a lambda so that an early return on failure still reaches the code that unbinds
    // the textures.
    const HRESULT result = [&] {
        // Bright pass: the scene's bright parts into the quarter-size bloom texture.
        {
            ComPtr<IDirect3DSurface9> level;
            if (const HRESULT r = bloom_->GetSurfaceLevel(0, level.Receive()); Failed(r)) return r;
            // Limited to this block, so the bloom texture is no longer the render target when the
            // blur and the final pass read it.
            const RenderTargetGuard back(device, saved);
            if (const HRESULT r = device.SetRenderTarget(0, level.Get()); Failed(r)) return r;
            // Stays set for the final pass, which adds the other textures but doesn't set the
            // scene again.
            if (const HRESULT r = effect_->SetTexture(parameters_[SourceTexture], scene_.Get()); Failed(r)) return r;
            if (const HRESULT r = effect_->SetFloat(parameters_[BrightPassThreshold], threshold_); Failed(r))
                return r;
            const ScissorGuard kept(device, bloomColumns);
            if (const HRESULT r = DrawEffectPass(device, *effect_, techniques_[BrightPassTechnique], quarterWidth_,
                                                 quarterHeight_);
                Failed(r))
                return r;
        }
        // Blurs the bloom texture in place, so the final pass reads the result from the same
        // bloom_.
        if (const HRESULT r = bloomBlur.Apply(device, *bloom_, bloomColumns); Failed(r)) return r;

        // Final pass: scene, bloom, shimmer, colour mapping and fade into the restored target.
        effect_->SetTexture(parameters_[BloomTexture], bloom_.Get());
        if (shimmer) effect_->SetTexture(parameters_[ShimmerTexture], shimmer_.Get());
        effect_->SetBool(parameters_[ShimmerEnable], shimmer);
        IDirect3DBaseTexture9* transform = transform_.texture ? transform_.texture->Texture() : nullptr;
        // The switch follows the texture actually found, so the shader isn't told to map colours
        // without one.
        effect_->SetBool(parameters_[PostTransformEnable], transform != nullptr);
        if (transform != nullptr) effect_->SetTexture(parameters_[PostTransformTexture], transform);
        D3DXHANDLE technique = techniques_[PostProcessTechnique];
        // A finished fade-out still returns 0 here and keeps the fade technique in use; only full
        // visibility takes the plain one.
        if (const std::optional<float> fade = CurrentFadeAmount()) {
            technique = techniques_[PostProcessWithFade];
            effect_->SetFloat(parameters_[FadeAmount], *fade);
        }
        // The final pass is limited to the requested columns themselves, while the bloom it reads
        // was made for the wider range.
        const ScissorGuard kept(device, columns);
        return DrawEffectPass(device, *effect_, technique, width_, height_);
    }();
    // The effect holds no render target past the frame, so a lost device can be reset.
    for (const Parameter p : {SourceTexture, BloomTexture, ShimmerTexture, PostTransformTexture})
        effect_->SetTexture(parameters_[p], nullptr);
    return result;
}

}  // namespace Renderer
