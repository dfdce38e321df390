// The renderer's own render targets and device-level services: the four shadow-map
// targets of the shadow pass, the 128 x 128 tile texture mapping (a random table of
// edge-matching tiles uploaded as a texture) and the device capability record.
#pragma once

#include "platform/Device.h"
#include "renderer/GaussianBlur.h"
#include "renderer/ShaderParameter.h"
#include "settings/DisplaySettings.h"

#include <array>
#include <vector>

namespace Renderer {

// Four 1024 x 1024 shadow maps with their depth surfaces. Between the first
// BeginShadowMap and EndShadowPass the device draws into one of them; the saved target
// and depth surface come back at the end. Variance maps are blurred (when the settings
// say so) one at a time, each as the next begins and the last at the end.
class ShadowMapTargets {
public:
    static constexpr uint32_t kSize = 1024;
    static constexpr uint32_t kMaps = 4;

    void SetDevice(Platform::Device* device, const Settings::DisplaySettings* settings);
    // Loads the blur's effect when variance maps are blurred (else nothing); its result.
    Platform::HRESULT LoadBlur();
    // Creates the maps and surfaces unless the shadow type is 0: single-channel 32-bit
    // float for basic maps, two-channel for variance maps, and for blurred variance
    // maps the blur's target.
    Platform::HRESULT OnDeviceReset();
    void OnDeviceLost();
    Platform::HRESULT BeginShadowMap(uint32_t index);
    Platform::HRESULT EndShadowPass();

    Platform::IDirect3DTexture9* Map(uint32_t index) const { return maps_[index].Get(); }
    bool Blurring() const;

    // 3 uniform samples over two-channel 32-bit float maps.
    GaussianBlur blur{0.4f, 0.0f, 0.8f, 3, true, false};

private:
    Platform::Device* device_ = nullptr;
    const Settings::DisplaySettings* settings_ = nullptr;
    Platform::ComPtr<Platform::IDirect3DSurface9> savedTarget_;
    Platform::ComPtr<Platform::IDirect3DSurface9> savedDepth_;
    uint32_t current_ = 0;
    std::array<Platform::ComPtr<Platform::IDirect3DTexture9>, kMaps> maps_;
    std::array<Platform::ComPtr<Platform::IDirect3DSurface9>, kMaps> depths_;
};

// A tile of the 4 x 4 atlas: its texel offset and its edge colours.
struct TileRecord {
    uint8_t u, v;
    uint8_t north, east, south, west;
};
extern const std::array<TileRecord, 16> kTileRecords;

class TileTextureMapping {
public:
    static constexpr uint32_t kSide = 128;

    // Fills the table from the classic generator: each tile matches the edges of its
    // filled neighbours (wrapping around) and differs from them, except next to row
    // or column 127 where only the edges must match.
    void Generate();
    // The table as a 128 x 128 G16R16 texture (R = v offset x 256, G = u offset x 256).
    Platform::HRESULT CreateTexture(Platform::Device& device);
    void ReleaseTexture();

    // Tile index (0..15) of a cell, row r, column k.
    uint8_t Tile(uint32_t row, uint32_t column) const { return table_[row * kSide + column]; }
    DeviceTextureParameter parameter;   // bound as "tile_texture_mapping_index"

private:
    std::vector<uint8_t> table_;
    Platform::ComPtr<Platform::IDirect3DTexture9> texture_;
};

// What a device offers: whether it is acceptable (pixel shader 2 or better), its
// anisotropy, its display modes and multisample options.
struct DeviceCapabilities {
    struct Mode {
        uint32_t width, height;
        friend bool operator==(const Mode&, const Mode&) = default;
    };
    struct Multisample {
        uint32_t type, quality;
        friend bool operator==(const Multisample&, const Multisample&) = default;
    };

    uint32_t maxAnisotropy = 0;
    bool driverQuirk = false;   // a driver of subversion 12, build 85xx
    uint32_t pixelShaderMajor = 0;
    bool backBufferFormatUsable = false;   // A8R8G8B8 or A8B8G8R8 only
    std::vector<Mode> displayModes;        // at least 800 x 600, each size once, by width
    std::vector<Multisample> multisamples;   // {none, 0} first
    bool r16fVertexTextures = false;

    // Throws std::runtime_error "CheckDeviceMultiSampleType: " + the result's text when
    // the multisample query fails with anything but D3DERR_NOTAVAILABLE.
    static DeviceCapabilities Probe(const Platform::IDirect3D9& d3d, const Platform::D3DCAPS9& caps,
                                    Platform::D3DFORMAT adapterFormat, Platform::D3DFORMAT backBufferFormat,
                                    bool windowed, bool& acceptable, uint32_t adapter = 0);
};

}  // namespace Renderer
