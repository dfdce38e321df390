// Textures from files in memory (DDS and PNG), surface copies with format conversion
// (DXT1 encoding included), and saving surfaces and textures as PNG or DDS files.
// Failures are result codes; a file that cannot be read also leaves a sentence saying
// why in LastImageError, for the loaders that report it.
#pragma once

#include "platform/Device.h"
#include "platform/gfx/D3DXBuffer.h"

#include <span>
#include <string>
#include <vector>

namespace Platform {

constexpr uint32_t D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr uint32_t D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
constexpr uint32_t D3DX_FROM_FILE = 0xFFFFFFFDu;

constexpr uint32_t D3DX_FILTER_NONE = 1;
constexpr uint32_t D3DX_FILTER_POINT = 2;
constexpr uint32_t D3DX_FILTER_LINEAR = 3;
constexpr uint32_t D3DX_FILTER_TRIANGLE = 4;
constexpr uint32_t D3DX_FILTER_BOX = 5;
constexpr uint32_t D3DX_FILTER_DITHER = 0x80000;
constexpr uint32_t D3DX_FILTER_SRGB_IN = 0x200000;
constexpr uint32_t D3DX_FILTER_SRGB_OUT = 0x400000;
constexpr uint32_t D3DX_FILTER_SRGB = 0x600000;
// A mip filter may carry a count of top levels of a DDS file to leave out (low 5 bits).
constexpr uint32_t D3DX_SKIP_DDS_MIP_LEVELS_SHIFT = 26;
constexpr uint32_t D3DX_SKIP_DDS_MIP_LEVELS(uint32_t levels, uint32_t filter)
{
    return ((levels & 0x1F) << D3DX_SKIP_DDS_MIP_LEVELS_SHIFT) | filter;
}

enum D3DXIMAGE_FILEFORMAT : uint32_t {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
};

// The file as stored (before any level is skipped).
struct D3DXIMAGE_INFO {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t Depth = 0;
    uint32_t MipLevels = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE ResourceType = D3DRTYPE_TEXTURE;
    D3DXIMAGE_FILEFORMAT ImageFileFormat = D3DXIFF_DDS;
};

// Why the last image file of this thread could not be read; empty after a success.
const std::string& LastImageError();

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, uint32_t size, D3DXIMAGE_INFO* info);

// The size always comes from the file (after skipped levels); mip levels D3DX_DEFAULT
// or 0 ask for the full chain, whose levels the file lacks are made with a box filter
// where the format allows, D3DX_FROM_FILE for the file's own count. Format
// D3DFMT_FROM_FILE or D3DFMT_UNKNOWN keeps the file's. Other formats are converted
// between A8R8G8B8, X8R8G8B8 and DXT1 (D3DERR_NOTAVAILABLE otherwise). A cube file
// gives its first face.
HRESULT D3DXCreateTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size, uint32_t width,
                                            uint32_t height, uint32_t mipLevels, uint32_t usage, D3DFORMAT format,
                                            D3DPOOL pool, uint32_t filter, uint32_t mipFilter, uint32_t colourKey,
                                            D3DXIMAGE_INFO* info, void* palette, IDirect3DTexture9** texture);
// While on, every 2D texture made from a file keeps a copy of its levels for the rest of
// the process (by the file's bytes and the load's parameters), and a later load of the
// same bytes copies them into its new texture instead of decoding, halving and encoding
// them again. For programs that make the same pictures over and over on devices they
// make anew each time (a test program builds a UI per test); the game makes each texture
// once and leaves it off. Turning it off lets go of what was kept.
void KeepMadeTextures(bool keep);
// Needs a cube DDS file (six faces).
HRESULT D3DXCreateCubeTextureFromFileInMemory(Device* device, const void* data, uint32_t size,
                                              IDirect3DCubeTexture9** texture);
// A volume DDS file; a 2D file becomes a volume of depth 1.
HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size, uint32_t width,
                                                  uint32_t height, uint32_t depth, uint32_t mipLevels, uint32_t usage,
                                                  D3DFORMAT format, D3DPOOL pool, uint32_t filter, uint32_t mipFilter,
                                                  uint32_t colourKey, D3DXIMAGE_INFO* info, void* palette,
                                                  IDirect3DVolumeTexture9** texture);

// Copies (and converts, and scales with point or box filtering) one surface's
// rectangle into another's. Formats read: A8R8G8B8, X8R8G8B8, A8B8G8R8, X8B8G8R8,
// R8G8B8, R5G6B5, A8, L8, A8L8, DXT1, DXT3, DXT5; written: A8R8G8B8, X8R8G8B8,
// A8B8G8R8, X8B8G8R8, DXT1. Rectangles null for whole surfaces.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* destination, const void* destinationPalette,
                                   const RECT* destinationRect, IDirect3DSurface9* source, const void* sourcePalette,
                                   const RECT* sourceRect, uint32_t filter, uint32_t colourKey);

// PNG (8-bit RGBA, RGB for formats without alpha) or DDS (the surface as stored).
HRESULT D3DXSaveSurfaceToFileInMemory(ID3DXBuffer** buffer, D3DXIMAGE_FILEFORMAT format,
                                      IDirect3DSurface9* surface, const void* palette, const RECT* rect);
HRESULT D3DXSaveSurfaceToFileW(const std::wstring& path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const void* palette, const RECT* rect);
// DDS with every level (and every face of a cube texture).
HRESULT D3DXSaveTextureToFileInMemory(ID3DXBuffer** buffer, D3DXIMAGE_FILEFORMAT format,
                                      IDirect3DBaseTexture9* texture, const void* palette);

// DXT1 blocks of 4 x 4 pixels from 0xAARRGGBB pixels (width x height, any size); a
// block with a pixel of alpha below 128 uses the three-colour mode with transparency.
std::vector<uint8_t> EncodeDxt1(std::span<const uint32_t> pixels, uint32_t width, uint32_t height);
std::vector<uint32_t> DecodeDxt1(std::span<const uint8_t> blocks, uint32_t width, uint32_t height);

}  // namespace Platform
