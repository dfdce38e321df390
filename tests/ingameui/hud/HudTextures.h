// Texture files for the HUD tests, written through a device as the game's art is stored,
// and the quads a widget's drawing sent through the sprite batch.
#pragma once

#include "platform/Device.h"
#include "platform/gfx/D3DXTexture.h"
#include "ui/SpriteBatch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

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

// One textured quad the batch drew: its horizontal extent in pixels and whether it was
// drawn with additive blending.
struct DrawnQuad {
    float left, right;
    bool additive;
};

// The textured quads of the device's recorded stream since it was last cleared, in order.
inline std::vector<DrawnQuad> DrawnQuads(const Platform::Device& device, const UI::SpriteBatch& batch)
{
    std::vector<DrawnQuad> quads;
    uint32_t stride = 0, destination = 0;
    const auto& bytes = batch.GetVertexBuffer()->Bytes();
    for (const Platform::Record& r : device.Stream()) {
        if (r.command == Platform::Command::SetStreamSource) stride = r.c;
        if (r.command == Platform::Command::SetRenderState && r.a == Platform::D3DRS_DESTBLEND) destination = r.b;
        if (r.command != Platform::Command::DrawPrimitive || stride != sizeof(UI::BatchVertex)) continue;
        std::vector<UI::BatchVertex> v(size_t(r.c) * 3);
        std::memcpy(v.data(), bytes.data() + size_t(r.b) * sizeof(UI::BatchVertex), v.size() * sizeof(UI::BatchVertex));
        for (size_t i = 0; i + 6 <= v.size(); i += 6) {
            float left = v[i].x, right = v[i].x;
            for (size_t k = i; k < i + 6; ++k) {
                left = std::min(left, v[k].x);
                right = std::max(right, v[k].x);
            }
            // The batch puts pixel centres on texel centres: half a pixel to the left.
            quads.push_back({left + 0.5f, right + 0.5f, destination == Platform::D3DBLEND_ONE});
        }
    }
    return quads;
}

}  // namespace HudTest
