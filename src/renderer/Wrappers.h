// Device object creation in one call each: the created object comes back in an owning
// pointer and a failed result becomes a std::runtime_error whose text is the
// wrapper's fixed prefix followed by the result's name and description.
#pragma once

#include "platform/Device.h"
#include "platform/gfx/ConstantTable.h"
#include "platform/gfx/D3DXBuffer.h"
#include "platform/gfx/D3DXFont.h"
#include "platform/gfx/D3DXLine.h"
#include "shaders/ShaderCache.h"

#include <optional>
#include <string>
#include <string_view>

namespace Renderer {

using Platform::ComPtr;

// A file of the pack (or disk): size and levels from the file, triangle filter with
// dithering, box mip filter; sRGB adds sRGB reading and writing to both filters.
// File::FileNotFound when the file is missing, before any device call.
ComPtr<Platform::IDirect3DTexture9> LoadTextureFromPack(const std::wstring& path, Platform::Device& device,
                                                        Platform::D3DPOOL pool, bool srgb);
// One mip level.
ComPtr<Platform::IDirect3DTexture9> MakeTexture(Platform::Device& device, uint32_t width, uint32_t height,
                                                Platform::D3DFORMAT format, uint32_t usage, Platform::D3DPOOL pool);
ComPtr<Platform::IDirect3DVertexBuffer9> MakeVertexBuffer(Platform::Device& device, uint32_t length, uint32_t usage,
                                                          Platform::D3DPOOL pool);
// Write-only; count x 2 bytes for D3DFMT_INDEX16, count x 4 otherwise.
ComPtr<Platform::IDirect3DIndexBuffer9> MakeIndexBuffer(Platform::Device& device, uint32_t count,
                                                        Platform::D3DFORMAT format, Platform::D3DPOOL pool);
ComPtr<Platform::IDirect3DVertexDeclaration9> MakeVertexDeclaration(Platform::Device& device,
                                                                    const Platform::D3DVERTEXELEMENT9* elements);
ComPtr<Platform::IDirect3DPixelShader9> MakePixelShader(Platform::Device& device, Platform::ID3DXBuffer& code);
ComPtr<Platform::IDirect3DVertexShader9> MakeVertexShader(Platform::Device& device, Platform::ID3DXBuffer& code);
ComPtr<Platform::ID3DXLine> MakeLine(Platform::Device& device);
// Height 14, normal weight, upright.
ComPtr<Platform::ID3DXFont> MakeDebugFont(Platform::Device& device, const std::wstring& face);
ComPtr<Platform::IDirect3DSurface9> FetchRenderTarget(Platform::Device& device);
ComPtr<Platform::IDirect3DSurface9> FetchSurfaceLevel(Platform::IDirect3DTexture9& texture);

// No macros, no include handler, flags 0. "Unable to compile shader. " + the result
// text, then a blank and the compiler's messages when it gave any; "Unable to get
// constant table for shader. " + the result text.
CompiledShader CompileShader(std::string_view source, const char* entry, const char* profile);

// Scope guards: each restores what the caller read before changing it.
class RenderStateGuard {
public:
    RenderStateGuard(Platform::Device& device, uint32_t state, uint32_t saved)
        : device_(device), state_(state), saved_(saved) {}
    ~RenderStateGuard() { device_.SetRenderState(state_, saved_); }
    RenderStateGuard(const RenderStateGuard&) = delete;
    RenderStateGuard& operator=(const RenderStateGuard&) = delete;

private:
    Platform::Device& device_;
    uint32_t state_;
    uint32_t saved_;
};

// Restores ZENABLE, then ZWRITEENABLE.
class DepthStateGuard {
public:
    DepthStateGuard(Platform::Device& device, uint32_t savedZWrite, uint32_t savedZEnable)
        : device_(device), zWrite_(savedZWrite), zEnable_(savedZEnable) {}
    // Reads both states and turns depth testing and writing off (the image passes).
    explicit DepthStateGuard(Platform::Device& device) : device_(device)
    {
        device.GetRenderState(Platform::D3DRS_ZWRITEENABLE, &zWrite_);
        device.GetRenderState(Platform::D3DRS_ZENABLE, &zEnable_);
        device.SetRenderState(Platform::D3DRS_ZWRITEENABLE, 0);
        device.SetRenderState(Platform::D3DRS_ZENABLE, 0);
    }
    ~DepthStateGuard()
    {
        device_.SetRenderState(Platform::D3DRS_ZENABLE, zEnable_);
        device_.SetRenderState(Platform::D3DRS_ZWRITEENABLE, zWrite_);
    }
    DepthStateGuard(const DepthStateGuard&) = delete;
    DepthStateGuard& operator=(const DepthStateGuard&) = delete;

private:
    Platform::Device& device_;
    uint32_t zWrite_ = 0;
    uint32_t zEnable_ = 0;
};

// Keeps drawing inside the rectangle while it lives (nothing changes without one); the
// scissor test's state comes back after. Every user of the test sets its own rectangle.
class ScissorGuard {
public:
    ScissorGuard(Platform::Device& device, const std::optional<Platform::RECT>& rect)
        : device_(rect ? &device : nullptr)
    {
        if (!rect) return;
        device.GetRenderState(Platform::D3DRS_SCISSORTESTENABLE, &saved_);
        device.SetScissorRect(*rect);
        device.SetRenderState(Platform::D3DRS_SCISSORTESTENABLE, 1);
    }
    ~ScissorGuard()
    {
        if (device_ != nullptr) device_->SetRenderState(Platform::D3DRS_SCISSORTESTENABLE, saved_);
    }
    ScissorGuard(const ScissorGuard&) = delete;
    ScissorGuard& operator=(const ScissorGuard&) = delete;

private:
    Platform::Device* device_;
    uint32_t saved_ = 0;
};

// Sets render target 0 back to the saved surface and releases it.
class RenderTargetGuard {
public:
    RenderTargetGuard(Platform::Device& device, ComPtr<Platform::IDirect3DSurface9> saved)
        : device_(device), saved_(std::move(saved)) {}
    ~RenderTargetGuard() { device_.SetRenderTarget(0, saved_.Get()); }
    RenderTargetGuard(const RenderTargetGuard&) = delete;
    RenderTargetGuard& operator=(const RenderTargetGuard&) = delete;

private:
    Platform::Device& device_;
    ComPtr<Platform::IDirect3DSurface9> saved_;
};

class DepthStencilGuard {
public:
    DepthStencilGuard(Platform::Device& device, ComPtr<Platform::IDirect3DSurface9> saved)
        : device_(device), saved_(std::move(saved)) {}
    ~DepthStencilGuard() { device_.SetDepthStencilSurface(saved_.Get()); }
    DepthStencilGuard(const DepthStencilGuard&) = delete;
    DepthStencilGuard& operator=(const DepthStencilGuard&) = delete;

private:
    Platform::Device& device_;
    ComPtr<Platform::IDirect3DSurface9> saved_;
};

}  // namespace Renderer
