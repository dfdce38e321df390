// Textures shared by path: the resource keeps the path and, while the device exists,
// the 2D, cube or volume texture its kind's loader made from the file.
#pragma once

#include "Resource/ResourceManager.h"
#include "platform/Device.h"

#include <span>

namespace Resource {

// Which loader the registration installed. QualityAware leaves out the top levels of a
// DDS file as the texture quality in force says; Plain (user interface images and
// image details) never does.
enum class TextureKind { QualityAware, Plain, Cube, Volume };

// The process-wide texture quality (0 full size, 1 half, ...; low 5 bits used) that
// quality-aware loads read. The renderer publishes it when display settings apply.
void SetTextureQuality(uint32_t quality);
uint32_t TextureQuality();

// Makes the texture of the kind from a file's bytes. A failing D3DX call throws the
// D3DError that MakeD3DError builds for "Resource\TextureResource" and the name.
Platform::ComPtr<Platform::IDirect3DBaseTexture9> LoadTextureFromBytes(Platform::Device& device,
                                                                      std::span<const uint8_t> bytes, TextureKind kind,
                                                                      uint32_t quality, const std::wstring& name);

class TextureResource : public LoadedResource {
public:
    TextureResource(std::wstring path, ResourceManager* manager, TextureKind kind = TextureKind::QualityAware);

    const std::wstring& Path() const { return path_; }
    TextureKind Kind() const { return kind_; }
    // Reads the file (pack, else disk) and makes the texture; an empty path makes
    // nothing. File::FileNotFound for a missing file, D3DError for a failing D3DX call.
    void Load(Platform::Device& device);
    void ReleaseTexture() { texture_.Reset(); }
    Platform::IDirect3DBaseTexture9* Texture() const { return texture_.Get(); }

private:
    std::wstring path_;
    TextureKind kind_;
    Platform::ComPtr<Platform::IDirect3DBaseTexture9> texture_;
};

}  // namespace Resource
