// The blur's sample weights and offsets, its effect and its two passes.
#include "renderer/GaussianBlur.h"

#include "platform/MessageBox.h"
#include "renderer/Wrappers.h"
#include "shaders/EffectFile.h"

#include <cmath>
#include <numbers>
#include <string>

namespace Renderer {

using namespace Platform;

HRESULT DrawScreenQuad(Device& device, uint32_t width, uint32_t height)
{
    // Direct3D 9 puts pixel centres at whole coordinates, so the quad is moved by half a pixel to
    // map texels exactly onto pixels. A width of 256 spans -0.5 to 255.5.
    const float w = float(width) - 0.5f, h = float(height) - 0.5f;
    const float vertices[4][6] = {
        {-0.5f, -0.5f, 0, 1, 0, 0}, {w, -0.5f, 0, 1, 1, 0}, {-0.5f, h, 0, 1, 0, 1}, {w, h, 0, 1, 1, 1}};
    if (const HRESULT r = device.SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1); Failed(r)) return r;
    return device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof vertices[0]);
}

// End must follow each successful Begin, even when BeginPass fails, and EndPass only a successful
// BeginPass. Results of the closing calls count only if nothing failed earlier.
HRESULT DrawEffectPass(Device& device, ID3DXEffect& effect, D3DXHANDLE technique, uint32_t width, uint32_t height)
{
    if (const HRESULT r = effect.SetTechnique(technique); Failed(r)) return r;
    uint32_t passes = 0;
    if (const HRESULT r = effect.Begin(&passes, 0); Failed(r)) return r;
    HRESULT result = effect.BeginPass(0);
    if (!Failed(result)) {
        result = DrawScreenQuad(device, width, height);
        const HRESULT ended = effect.EndPass();
        if (!Failed(result)) result = ended;
    }
    const HRESULT ended = effect.End();
    return Failed(result) ? result : ended;
}

std::vector<BlurSample> GaussianBlur::Samples(uint32_t width, uint32_t height) const
{
    std::vector<BlurSample> samples;
    const auto half = int32_t(sampleCount / 2);
    const float variance = deviation * deviation;
    for (uint32_t i = 0; i < sampleCount; ++i) {
        // Both operands are signed, as the samples left of the centre need negative offsets. With
        // 5 samples j runs from -2 to 2, and over a width of 100 offsetX runs from -0.02 to 0.02.
        const int32_t j = int32_t(i) - half;
        BlurSample s{};
        s.offsetX = float(j) / float(width);
        s.offsetY = float(j) / float(height);
        if (uniform) {
            s.weight = 1.0f / float(sampleCount);
        } else {
            // One sample has no spread to scale by: it sits at the centre.
            const float x = half == 0 ? 0.0f : float(j) / float(half);
            // The deviation must not be 0 here. These weights are not rescaled to a sum of 1, so
            // multiplier, deviation and sample count together set the brightness of the result.
            s.weight = multiplier * std::exp(-(x - mean) * (x - mean) / (2 * variance)) /
                       std::sqrt(2 * std::numbers::pi_v<float> * variance);
        }
        samples.push_back(s);
    }
    return samples;
}

// The old effect goes first and the new one is stored only once every name is found, so after any
// failure Apply answers D3DERR_INVALIDCALL.
HRESULT GaussianBlur::Load(Device& device)
{
    ReleaseEffect();
    // Must outlive the macro array, which only points at its characters. The count is compiled
    // into the effect, so changing sampleCount calls for another Load.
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
        return MissingFromEffect(L"Shaders/GaussianBlur.fx", "its parameters and techniques");
    effect_ = std::move(effect);
    return S_OK;
}

void GaussianBlur::ReleaseEffect()
{
    effect_.Reset();
    // The handles belong to the released effect and mean nothing without it.
    weights_ = offsets_ = source_ = horizontal_ = vertical_ = nullptr;
}

HRESULT GaussianBlur::OnDeviceReset(Device& device, uint32_t width, uint32_t height, D3DFORMAT format)
{
    width_ = width;
    height_ = height;
    format_ = format;
    if (effect_)
        if (const HRESULT r = effect_->OnResetDevice(); Failed(r)) return r;
    // Lets go of any earlier target before a new one is created in its place. The default pool
    // does not survive a device reset, hence the creation here each time.
    intermediate_.Reset();
    return device.CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                                intermediate_.Receive());
}

// Direct3D 9 refuses to reset a device while default-pool resources exist, so this must run before
// the reset and OnDeviceReset after it.
void GaussianBlur::OnDeviceLost()
{
    if (effect_) effect_->OnLostDevice();
    intermediate_.Reset();
}

HRESULT GaussianBlur::Apply(Device& device, IDirect3DTexture9& texture, const std::optional<RECT>& columns)
{
    if (!effect_ || !intermediate_) return D3DERR_INVALIDCALL;
    std::vector<float> weights;
    std::vector<D3DXVECTOR4> horizontal, vertical;
    // Computed on each call, so changes to the multiplier, mean, deviation or uniform flag show in
    // the next blur. Each pass gets offsets along one axis and 0 on the other.
    for (const BlurSample& s : Samples(width_, height_)) {
        weights.push_back(s.weight);
        horizontal.push_back({s.offsetX, 0, 0, 0});
        vertical.push_back({0, s.offsetY, 0, 0});
    }
    if (const HRESULT r = effect_->SetFloatArray(weights_, weights.data(), sampleCount); Failed(r)) return r;

    ComPtr<IDirect3DSurface9> savedTarget, savedDepth;
    if (const HRESULT r = device.GetRenderTarget(0, savedTarget.Receive()); Failed(r)) return r;
    // The guards are locals, destroyed in reverse order on every way out, so each is created
    // before the state it covers is changed.
    const RenderTargetGuard targetGuard(device, std::move(savedTarget));
    device.GetDepthStencilSurface(savedDepth.Receive());   // none set: none to restore
    const DepthStencilGuard depthGuard(device, std::move(savedDepth));
    // Direct3D 9 wants a depth surface at least as large as the target; with none set, the size of
    // the caller's surface does not matter.
    device.SetDepthStencilSurface(nullptr);
    const DepthStateGuard depthState(device);
    // Each pass must replace the target's pixels and not mix with them.
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    // Reading and writing follow the same flag: with it set, samples are averaged as linear values
    // and converted back on output.
    device.SetSamplerState(0, D3DSAMP_SRGBTEXTURE, srgb ? 1 : 0);
    device.SetRenderState(D3DRS_SRGBWRITEENABLE, srgb ? 1 : 0);
    const ScissorGuard kept(device, columns);

    // Along x into the intermediate target, then along y back into the texture.
    const struct {
        IDirect3DTexture9* target;
        IDirect3DTexture9* source;
        D3DXHANDLE technique;
        const std::vector<D3DXVECTOR4>& offsets;
    } passes[] = {{intermediate_.Get(), &texture, horizontal_, horizontal},
                  {&texture, intermediate_.Get(), vertical_, vertical}};
    HRESULT result = S_OK;
    for (const auto& pass : passes) {
        ComPtr<IDirect3DSurface9> level;
        // Failures leave the loop and not the function, so that the source texture is still
        // released below.
        if (Failed(result = pass.target->GetSurfaceLevel(0, level.Receive()))) break;
        // Set before the source, so that the intermediate texture is no longer the render target
        // when the second pass samples it.
        if (Failed(result = device.SetRenderTarget(0, level.Get()))) break;
        if (Failed(result = effect_->SetTexture(source_, pass.source))) break;
        if (Failed(result = effect_->SetVectorArray(offsets_, pass.offsets.data(), sampleCount))) break;
        if (Failed(result = DrawEffectPass(device, *effect_, pass.technique, width_, height_))) break;
    }
    // The effect lets go of the texture it read last, so a lost device can be reset.
    effect_->SetTexture(source_, nullptr);
    return result;
}

}  // namespace Renderer
