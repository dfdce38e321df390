// A headless device with the UI's sprite batch made on it, the graphics resources
// following it, and readers of what the batch drew.
#pragma once

#include "Resource/GraphicsResourceManager.h"
#include "platform/gfx/D3DXTexture.h"
#include "ui/DrawHelpers.h"
#include "ui/ImageReference.h"
#include "ui/SpriteBatch.h"

#include "UiFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace UiTest {

class BatchOnDevice {
public:
    explicit BatchOnDevice(uint32_t width = 800, uint32_t height = 600)
    {
        Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
        resources.OnDeviceCreated(device);
        resources.OnDeviceReset(device);
        EXPECT_EQ(batch.OnDeviceCreated(device), Platform::S_OK);
        EXPECT_EQ(batch.OnDeviceReset(device, {width, height, 0}), Platform::S_OK);
        device.BeginScene();
    }
    ~BatchOnDevice()
    {
        batch.OnDeviceLost();
        batch.OnDeviceDestroyed();
        // Resources the test dropped go now: their files go with the test's folder.
        Resource::CollectGarbage(0);
        Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
        resources.OnDeviceLost();
        resources.OnDeviceDestroyed();
    }

    // The batch's vertices from `first`, as they sit in its buffer.
    std::vector<UI::BatchVertex> Vertices(size_t first, size_t count) const
    {
        std::vector<UI::BatchVertex> vertices(count);
        const auto& bytes = batch.GetVertexBuffer()->Bytes();
        std::memcpy(vertices.data(), bytes.data() + first * sizeof(UI::BatchVertex), count * sizeof(UI::BatchVertex));
        return vertices;
    }
    std::vector<Platform::Record> Draws(Platform::Command command = Platform::Command::DrawPrimitive) const
    {
        std::vector<Platform::Record> draws;
        for (const Platform::Record& r : device.Stream())
            if (r.command == command) draws.push_back(r);
        return draws;
    }

    Platform::Device device;
    UI::SpriteBatch batch;
};

// A DDS sheet of the size on disk (in a content folder) and an image of it.
inline UI::ImageReference MakeImage(ContentFolder& folder, Platform::Device& device, const std::string& sheet,
                                    const std::wstring& name, uint16_t x, uint16_t y, uint16_t w, uint16_t h,
                                    uint32_t sheetWidth = 128, uint32_t sheetHeight = 64)
{
    Platform::ComPtr<Platform::IDirect3DTexture9> texture;
    EXPECT_EQ(device.CreateTexture(sheetWidth, sheetHeight, 1, 0, Platform::D3DFMT_A8R8G8B8,
                                   Platform::D3DPOOL_MANAGED, texture.Receive()),
              Platform::S_OK);
    Platform::ComPtr<Platform::ID3DXBuffer> dds;
    EXPECT_EQ(Platform::D3DXSaveTextureToFileInMemory(dds.Receive(), Platform::D3DXIFF_DDS, texture.Get(), nullptr),
              Platform::S_OK);
    const auto* bytes = static_cast<const uint8_t*>(dds->GetBufferPointer());
    folder.Bytes(sheet, {bytes, bytes + dds->GetBufferSize()});
    const std::wstring path(sheet.begin(), sheet.end());
    return UI::ImageReference::FromDefinition({name, path, x, y, w, h});
}

}  // namespace UiTest
