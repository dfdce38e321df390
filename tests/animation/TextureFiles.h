// DDS files for the texture getters' tests.
#pragma once

#include "platform/Device.h"
#include "platform/gfx/D3DXTexture.h"

#include <cstdint>
#include <vector>

namespace AnimationTest {

// The bytes of a DDS file of a square A8R8G8B8 texture with every mip level.
inline std::vector<uint8_t> DdsFile(Platform::Device& device, uint32_t side)
{
    Platform::ComPtr<Platform::IDirect3DTexture9> source;
    device.CreateTexture(side, side, 0, 0, Platform::D3DFMT_A8R8G8B8, Platform::D3DPOOL_MANAGED, source.Receive());
    Platform::ComPtr<Platform::ID3DXBuffer> file;
    Platform::D3DXSaveTextureToFileInMemory(file.Receive(), Platform::D3DXIFF_DDS, source.Get(), nullptr);
    return {file->Bytes().begin(), file->Bytes().end()};
}

}  // namespace AnimationTest
