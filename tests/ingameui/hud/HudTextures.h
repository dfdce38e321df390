// Texture files for the HUD tests, written through a device as the game's art is stored.
#pragma once

#include "platform/Device.h"
#include "platform/gfx/D3DXTexture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace HudTest {

// A blank texture of the size, as a DDS file at the path (folders made as needed).
inline void WriteTexture(Platform::Device& device, const std::filesystem::path& file, uint32_t width, uint32_t height)
{
    Platform::ComPtr<Platform::IDirect3DTexture9> texture;
    ASSERT_EQ(device.CreateTexture(width, height, 1, 0, Platform::D3DFMT_A8R8G8B8, Platform::D3DPOOL_MANAGED,
                                   texture.Receive()),
              Platform::S_OK);
    Platform::ComPtr<Platform::ID3DXBuffer> dds;
    ASSERT_EQ(Platform::D3DXSaveTextureToFileInMemory(dds.Receive(), Platform::D3DXIFF_DDS, texture.Get(), nullptr),
              Platform::S_OK);
    const auto* bytes = static_cast<const uint8_t*>(dds->GetBufferPointer());
    std::filesystem::create_directories(file.parent_path());
    TestSupport::WriteFileBytes(file, {bytes, bytes + dds->GetBufferSize()});
}

}  // namespace HudTest
