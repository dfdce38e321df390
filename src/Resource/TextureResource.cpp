// Texture resources and their loaders.
#include "Resource/TextureResource.h"

#include "Resource/D3DError.h"
#include "file/FileAccess.h"
#include "platform/gfx/D3DXTexture.h"

#include <atomic>

namespace Resource {

namespace {

// Atomic, so one thread may set it while another loads. A change affects later loads only;
// textures already made stay as they are.
std::atomic<uint32_t> g_textureQuality{0};

const std::wstring kTextureUnit = L"Resource\\TextureResource";

}  // namespace

void SetTextureQuality(uint32_t quality)
{
    g_textureQuality = quality;
}

uint32_t TextureQuality()
{
    return g_textureQuality;
}

Platform::ComPtr<Platform::IDirect3DBaseTexture9> LoadTextureFromBytes(Platform::Device& device,
                                                                      std::span<const uint8_t> bytes, TextureKind kind,
                                                                      uint32_t quality, const std::wstring& name)
{
    using namespace Platform;
    const auto* data = bytes.data();
    // D3DX takes a 32-bit byte count. Clamping keeps a larger span from wrapping: 4 GiB plus 16
    // bytes would otherwise be passed as 16.
    const auto size = static_cast<uint32_t>(std::min<size_t>(bytes.size(), UINT32_MAX));
    HRESULT result = S_OK;
    ComPtr<IDirect3DBaseTexture9> texture;
    // Set again right before each D3DX call, so that the shared error check after the switch
    // reports the line of the call that failed.
    int line = __LINE__;
    switch (kind) {
    case TextureKind::QualityAware:
    case TextureKind::Plain: {
        // Only the low 5 bits count: quality 33 skips one level, like quality 1, which makes a
        // 1024-texel DDS file load at 512. Plain skips none.
        const uint32_t skip = kind == TextureKind::QualityAware ? quality & 0x1F : 0;
        IDirect3DTexture9* made = nullptr;
        line = __LINE__;
        result = D3DXCreateTextureFromFileInMemoryEx(&device, data, size, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2,
                                                     D3DX_DEFAULT, 0, D3DFMT_FROM_FILE, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                     D3DX_SKIP_DDS_MIP_LEVELS(skip, D3DX_FILTER_BOX), 0, nullptr,
                                                     nullptr, &made);
        texture = ComPtr<IDirect3DBaseTexture9>(made);
        break;
    }
    case TextureKind::Cube: {
        IDirect3DCubeTexture9* made = nullptr;
        line = __LINE__;
        result = D3DXCreateCubeTextureFromFileInMemory(&device, data, size, &made);
        texture = ComPtr<IDirect3DBaseTexture9>(made);
        break;
    }
    case TextureKind::Volume: {
        IDirect3DVolumeTexture9* made = nullptr;
        line = __LINE__;
        // Unlike the 2D case, D3DX_DEFAULT sizes are rounded up to powers of two here. The quality
        // plays no part for cube or volume textures.
        result = D3DXCreateVolumeTextureFromFileInMemoryEx(&device, data, size, D3DX_DEFAULT, D3DX_DEFAULT,
                                                           D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_FROM_FILE,
                                                           D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                           nullptr, &made);
        texture = ComPtr<IDirect3DBaseTexture9>(made);
        break;
    }
    }
    if (Failed(result)) throw MakeD3DError(result, kTextureUnit, line, name, LastImageError());
    return texture;
}

// The base is initialised before the members, so it must copy the path; moving it there would
// leave path_ empty.
TextureResource::TextureResource(std::wstring path, ResourceManager* manager, TextureKind kind)
    : LoadedResource(path, manager), path_(std::move(path)), kind_(kind)
{
}

void TextureResource::Load(Platform::Device& device)
{
    if (path_.empty()) return;
    const auto stream = File::OpenFileStream(path_);
    // Assigned only once the loader has returned: if it throws, the texture held before stays in
    // place.
    texture_ = LoadTextureFromBytes(device, stream->Bytes(), kind_, TextureQuality(), path_);
}

}  // namespace Resource
