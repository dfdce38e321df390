// The device state the D3DX helpers that draw through the fixed-function path (sprites,
// lines) change while they draw, kept so that it can be given back at their End.
#pragma once

#include "platform/Device.h"

namespace Platform {

class SavedFixedFunctionState {
public:
    void Save(Device& device);
    // Gives the saved state back and lets go of the objects it held.
    void Restore(Device& device);

private:
    static constexpr uint32_t kRenderStates[] = {D3DRS_ZENABLE,   D3DRS_CULLMODE, D3DRS_ALPHABLENDENABLE,
                                                 D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_BLENDOP,
                                                 D3DRS_ALPHATESTENABLE};
    static constexpr uint32_t kStageStates[] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                                D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
    uint32_t renderStates_[std::size(kRenderStates)] = {};
    uint32_t stageStates_[std::size(kStageStates)] = {};
    uint32_t fvf_ = 0;
    ComPtr<IDirect3DVertexDeclaration9> declaration_;
    ComPtr<IDirect3DVertexShader9> vertexShader_;
    ComPtr<IDirect3DPixelShader9> pixelShader_;
};

// Screen-space drawing through the fixed-function path: no shaders, the vertex format, no
// depth test, culling or alpha test, and with `blend` the colour blended by its alpha.
void SetScreenSpaceState(Device& device, uint32_t fvf, bool blend);

}  // namespace Platform
