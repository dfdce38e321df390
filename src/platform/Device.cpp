// The headless graphics device.
#include "platform/Device.h"

namespace Platform {

HRESULT Device::Record(Call call)
{
    ++counts_[static_cast<size_t>(call)];
    return results_[static_cast<size_t>(call)];
}

HRESULT Device::Clear(uint32_t, uint32_t, float, uint32_t)
{
    return Record(Call::Clear);
}

HRESULT Device::BeginScene()
{
    const HRESULT result = Record(Call::BeginScene);
    if (!Failed(result)) inScene_ = true;
    return result;
}

HRESULT Device::EndScene()
{
    const HRESULT result = Record(Call::EndScene);
    inScene_ = false;
    return result;
}

HRESULT Device::Present()
{
    return Record(Call::Present);
}

HRESULT Device::Reset(const SurfaceDescription& backBuffer)
{
    const HRESULT result = Record(Call::Reset);
    if (!Failed(result)) backBuffer_ = backBuffer;
    return result;
}

HRESULT Device::TestCooperativeLevel()
{
    return Record(Call::TestCooperativeLevel);
}

HRESULT Device::SetRenderState(uint32_t state, uint32_t value)
{
    renderStates_[state] = value;
    return S_OK;
}

uint32_t Device::RenderState(uint32_t state) const
{
    const auto found = renderStates_.find(state);
    return found == renderStates_.end() ? 0 : found->second;
}

}  // namespace Platform
