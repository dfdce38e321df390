// D3DX byte buffers.
#include "platform/gfx/D3DXBuffer.h"

namespace Platform {

// Allocates byte buffers on the heap, either value-initialised to a size or copied from a span,
// for the caller to own.
HRESULT D3DXCreateBuffer(uint32_t size, ID3DXBuffer** buffer)
{
    if (buffer == nullptr) return D3DERR_INVALIDCALL;
    *buffer = new ID3DXBuffer(size);
    return S_OK;
}

ID3DXBuffer* MakeD3DXBuffer(std::span<const uint8_t> bytes)
{
    return new ID3DXBuffer(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace Platform
