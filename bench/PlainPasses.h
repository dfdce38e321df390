// The passes a recorded frame fills, and the plainest frame that fills the same passes on
// the same device: one full-screen draw of untextured pre-transformed vertices (the
// executor's trivial fixed-function shader) into a target of each pass's format and size,
// with its depth surface bound and the pass's sRGB write, no blending.
#pragma once

#include "platform/Device.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace Bench {

// One run of drawing into the same colour target and depth surface.
struct FramePass {
    Platform::D3DSURFACE_DESC colour{};
    std::optional<Platform::D3DSURFACE_DESC> depth;  // none bound
    bool backBuffer = false;                         // the device's own colour and depth
    bool srgbWrite = false;                          // some draw of the pass writes sRGB
    uint32_t draws = 0, clears = 0;                  // the frame's calls into the pass
};

// The passes of the device's last presented frame, in the order it drew them: each
// change of the first colour target or of the depth surface followed by a draw, a clear
// or a copy into it starts one. Targets the device no longer has are left out.
inline std::vector<FramePass> PassesOfLastFrame(const Platform::Device& device)
{
    using Platform::Command;
    constexpr uint32_t kSrgbWrite = 194;
    const auto* back = device.BackBufferSurface();
    uint64_t target = back ? back->Id() : 0;
    uint64_t depth = device.AutoDepthStencil() ? device.AutoDepthStencil()->Id() : 0;
    bool srgb = false, open = false;
    std::vector<FramePass> passes;
    const auto descOf = [&](uint64_t id) -> const Platform::IDirect3DSurface9* {
        return id ? dynamic_cast<const Platform::IDirect3DSurface9*>(device.FindObject(id)) : nullptr;
    };
    const auto drawn = [&](uint64_t into, uint64_t withDepth, bool clear) {
        const auto* colour = descOf(into);
        if (colour == nullptr) return;
        if (!open) {
            FramePass pass;
            pass.colour = colour->Desc();
            if (const auto* d = descOf(withDepth)) pass.depth = d->Desc();
            pass.backBuffer = colour == back && withDepth == (device.AutoDepthStencil() ? device.AutoDepthStencil()->Id() : 0);
            passes.push_back(pass);
            open = true;
        }
        passes.back().srgbWrite = passes.back().srgbWrite || srgb;
        ++(clear ? passes.back().clears : passes.back().draws);
    };
    for (const Platform::Record& r : device.LastFrame()) {
        switch (r.command) {
        case Command::SetRenderTarget:
            if (r.a == 0 && r.object != target) target = r.object, open = false;
            break;
        case Command::SetDepthStencilSurface:
            if (r.object != depth) depth = r.object, open = false;
            break;
        case Command::SetRenderState:
            if (r.a == kSrgbWrite) srgb = r.b != 0;
            break;
        case Command::Clear: drawn(target, depth, true); break;
        case Command::DrawPrimitive:
        case Command::DrawIndexedPrimitive:
        case Command::DrawPrimitiveUP: drawn(target, depth, false); break;
        case Command::StretchRect:
            // A copy fills its destination as a pass of its own.
            open = false;
            drawn(r.a, 0, false);
            open = false;
            break;
        default: break;
        }
    }
    return passes;
}

// "1024x1024 f115 +depth srgb, ..." : each pass's colour format number and size.
inline std::string DescribePasses(const std::vector<FramePass>& passes)
{
    std::string text;
    for (const FramePass& pass : passes) {
        if (!text.empty()) text += ", ";
        text += std::to_string(pass.colour.Width) + "x" + std::to_string(pass.colour.Height) + " f" +
                std::to_string(uint32_t(pass.colour.Format));
        if (pass.backBuffer) text += " back";
        else if (pass.depth) text += " +depth";
        if (pass.srgbWrite) text += " srgb";
    }
    return text;
}

// Fills the passes as one frame of the device: one full-screen draw each, or each pass
// cleared and drawn full-screen as many times as the frame cleared and drew into it.
class PlainPasses {
public:
    enum class Calls { OneDraw, AsTheFrame };

    PlainPasses(Platform::Device& device, std::vector<FramePass> passes, Calls calls = Calls::OneDraw)
        : device_(device), passes_(std::move(passes)), calls_(calls)
    {
        using namespace Platform;
        // One target of each format and size, as a frame keeps one of each.
        std::map<std::tuple<uint32_t, uint32_t, uint32_t>, ComPtr<IDirect3DSurface9>> colours, depths;
        for (const FramePass& pass : passes_) {
            Targets made;
            if (pass.backBuffer) {
                made.colour = ComPtr<IDirect3DSurface9>(device.BackBufferSurface());
                made.colour->AddRef();
                made.depth = ComPtr<IDirect3DSurface9>(device.AutoDepthStencil());
                if (made.depth) made.depth->AddRef();
            } else {
                const auto key = std::tuple(uint32_t(pass.colour.Format), pass.colour.Width, pass.colour.Height);
                ComPtr<IDirect3DSurface9>& colour = colours[key];
                if (!colour)
                    Check(device.CreateRenderTarget(pass.colour.Width, pass.colour.Height, pass.colour.Format,
                                                    colour.Receive()), "a pass's colour target");
                made.colour = colour;
                if (pass.depth) {
                    const auto depthKey = std::tuple(uint32_t(pass.depth->Format), pass.depth->Width, pass.depth->Height);
                    ComPtr<IDirect3DSurface9>& depth = depths[depthKey];
                    if (!depth)
                        Check(device.CreateDepthStencilSurface(pass.depth->Width, pass.depth->Height,
                                                               pass.depth->Format, depth.Receive()),
                              "a pass's depth surface");
                    made.depth = depth;
                }
            }
            targets_.push_back(std::move(made));
        }
    }

    size_t Passes() const { return passes_.size(); }
    // The draws a frame makes.
    size_t Draws() const
    {
        size_t draws = 0;
        for (const FramePass& pass : passes_) draws += calls_ == Calls::OneDraw ? 1 : pass.draws;
        return draws;
    }

    // The device's states are as they were after it: the frames it stands beside keep theirs.
    void DrawFrame()
    {
        using namespace Platform;
        ComPtr<IDirect3DVertexShader9> vertexShader;
        ComPtr<IDirect3DPixelShader9> pixelShader;
        ComPtr<IDirect3DVertexDeclaration9> declaration;
        uint32_t fvf = 0;
        device_.GetVertexShader(vertexShader.Receive());
        device_.GetPixelShader(pixelShader.Receive());
        device_.GetVertexDeclaration(declaration.Receive());
        device_.GetFVF(&fvf);
        std::array<uint32_t, std::size(kStates)> kept{};
        for (size_t i = 0; i < kept.size(); ++i) device_.GetRenderState(kStates[i].state, &kept[i]);

        Check(device_.BeginScene(), "BeginScene");
        device_.SetVertexShader(nullptr);
        device_.SetPixelShader(nullptr);
        device_.SetTexture(0, nullptr);
        device_.SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        for (const auto& [state, value] : kStates) device_.SetRenderState(state, value);
        for (size_t i = 0; i < passes_.size(); ++i) {
            const D3DSURFACE_DESC& desc = passes_[i].colour;
            device_.SetRenderTarget(0, targets_[i].colour.Get());
            device_.SetDepthStencilSurface(targets_[i].depth.Get());
            device_.SetRenderState(D3DRS_ZENABLE, targets_[i].depth ? 1 : 0);
            device_.SetRenderState(kSrgbWrite, passes_[i].srgbWrite ? 1 : 0);
            const float w = float(desc.Width), h = float(desc.Height);
            const uint32_t colour = 0xFF000000u | uint32_t(i * 0x1F3D5B);
            const Vertex quad[4] = {{0, 0, 0.5f, 1, colour}, {w, 0, 0.5f, 1, colour}, {0, h, 0.5f, 1, colour},
                                    {w, h, 0.5f, 1, colour}};
            const bool asTheFrame = calls_ == Calls::AsTheFrame;
            for (uint32_t c = 0; asTheFrame && c < passes_[i].clears; ++c)
                Check(device_.Clear(D3DCLEAR_TARGET | (targets_[i].depth ? D3DCLEAR_ZBUFFER : 0), colour, 1.0f, 0),
                      "a pass's clear");
            for (uint32_t d = 0; d < (asTheFrame ? passes_[i].draws : 1); ++d)
                Check(device_.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), "a pass's draw");
        }
        device_.SetRenderTarget(0, device_.BackBufferSurface());
        device_.SetDepthStencilSurface(device_.AutoDepthStencil());
        Check(device_.EndScene(), "EndScene");
        Check(device_.Present(), "Present");

        for (size_t i = 0; i < kept.size(); ++i) device_.SetRenderState(kStates[i].state, kept[i]);
        device_.SetVertexShader(vertexShader.Get());
        device_.SetPixelShader(pixelShader.Get());
        if (declaration) device_.SetVertexDeclaration(declaration.Get());
        else device_.SetFVF(fvf);
    }

private:
    static constexpr uint32_t kSrgbWrite = 194;
    // The states of a plain opaque fill; the depth test and the sRGB write follow each pass.
    static constexpr struct {
        uint32_t state, value;
    } kStates[] = {{Platform::D3DRS_ZENABLE, 1}, {Platform::D3DRS_ZWRITEENABLE, 1}, {Platform::D3DRS_ZFUNC, 4},
                   {Platform::D3DRS_FILLMODE, 3}, {Platform::D3DRS_ALPHABLENDENABLE, 0},
                   {Platform::D3DRS_ALPHATESTENABLE, 0}, {Platform::D3DRS_CULLMODE, Platform::D3DCULL_NONE},
                   {Platform::D3DRS_STENCILENABLE, 0}, {Platform::D3DRS_COLORWRITEENABLE, 0xF},
                   {Platform::D3DRS_DEPTHBIAS, 0}, {175 /* slope-scaled depth bias */, 0},
                   {174 /* scissor test */, 0}, {kSrgbWrite, 0}};
    struct Vertex {
        float x, y, z, rhw;
        uint32_t colour;
    };
    struct Targets {
        Platform::ComPtr<Platform::IDirect3DSurface9> colour, depth;
    };
    static void Check(Platform::HRESULT result, const char* what)
    {
        if (Platform::Failed(result)) throw std::runtime_error(std::string(what) + " failed");
    }

    Platform::Device& device_;
    std::vector<FramePass> passes_;
    Calls calls_;
    std::vector<Targets> targets_;
};

}  // namespace Bench
