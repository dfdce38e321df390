// The fixed-function state the D3DX helpers give back.
#include "platform/gfx/FixedFunctionState.h"

namespace Platform {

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

}  // namespace Platform
