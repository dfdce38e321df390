// The fixed-function state the D3DX helpers give back.
#include "platform/gfx/FixedFunctionState.h"

namespace Platform {

// Brackets fixed-function drawing on a device: Save reads the listed render states, the states of
// texture stage 0, the vertex format and the shaders, SetScreenSpaceState changes them, and
// Restore writes them back. Save has to come before the change, and each Restore needs its own
// Save, because it drops the held objects.
void SavedFixedFunctionState::Save(Device& device)
{
    for (size_t i = 0; i < std::size(kRenderStates); ++i) device.GetRenderState(kRenderStates[i], &renderStates_[i]);
    for (size_t i = 0; i < std::size(kStageStates); ++i) device.GetTextureStageState(0, kStageStates[i], &stageStates_[i]);
    device.GetFVF(&fvf_);
    device.GetVertexDeclaration(declaration_.Receive());
    device.GetVertexShader(vertexShader_.Receive());
    device.GetPixelShader(pixelShader_.Receive());
}

void SavedFixedFunctionState::Restore(Device& device)
{
    for (size_t i = 0; i < std::size(kRenderStates); ++i) device.SetRenderState(kRenderStates[i], renderStates_[i]);
    for (size_t i = 0; i < std::size(kStageStates); ++i) device.SetTextureStageState(0, kStageStates[i], stageStates_[i]);
    // In Direct3D 9 the declaration and the FVF replace each other, so only one is given back, the
    // declaration if there was one.
    if (declaration_)
        device.SetVertexDeclaration(declaration_.Get());
    else
        device.SetFVF(fvf_);
    device.SetVertexShader(vertexShader_.Get());
    device.SetPixelShader(pixelShader_.Get());
    declaration_.Reset();
    vertexShader_.Reset();
    pixelShader_.Reset();
}

void SetScreenSpaceState(Device& device, uint32_t fvf, bool blend)
{
    device.SetVertexShader(nullptr);
    device.SetPixelShader(nullptr);
    device.SetFVF(fvf);
    device.SetRenderState(D3DRS_ZENABLE, 0);
    device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    // Without `blend` the blending states stay as the caller had them.
    if (!blend) return;
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device.SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

}  // namespace Platform
