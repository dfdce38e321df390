// Shadow-map targets, the tile texture mapping and the device capability record.
#include "renderer/RenderTargets.h"

#include "platform/System.h"
#include "Resource/D3DError.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>
#include <string>

namespace Renderer {

using namespace Platform;

// Only the pointers are kept: OnDeviceReset creates the maps and LoadBlur the effect, so both
// pointed-to objects must outlive their use here.
void ShadowMapTargets::SetDevice(Device* device, const Settings::DisplaySettings* settings)
{
    device_ = device;
    settings_ = settings;
}

bool ShadowMapTargets::Blurring() const
{
    return settings_ != nullptr && settings_->shadowType == 2 && settings_->shadowBlur;
}

HRESULT ShadowMapTargets::LoadBlur()
{
    blur.ReleaseEffect();
    if (device_ == nullptr || !Blurring()) return S_OK;
    return blur.Load(*device_);
}

HRESULT ShadowMapTargets::OnDeviceReset()
{
    if (device_ == nullptr || settings_ == nullptr || settings_->shadowType == 0) return S_OK;
    // Type 1 gets one float channel, other types two, the same format as the blur's target.
    const D3DFORMAT format = settings_->shadowType == 1 ? D3DFMT_R32F : D3DFMT_G32R32F;
    for (uint32_t i = 0; i < kMaps; ++i) {
        maps_[i].Reset();
        depths_[i].Reset();
        if (const HRESULT r = device_->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                                                     maps_[i].Receive());
            Failed(r))
            return r;
        if (const HRESULT r = device_->CreateDepthStencilSurface(kSize, kSize, D3DFMT_D24S8, depths_[i].Receive());
            Failed(r))
            return r;
    }
    if (Blurring()) return blur.OnDeviceReset(*device_, kSize, kSize, D3DFMT_G32R32F);
    return S_OK;
}

// Direct3D 9 cannot reset a device while default-pool resources are held, so the maps, the depth
// surfaces and any surfaces saved by an unfinished pass are let go.
void ShadowMapTargets::OnDeviceLost()
{
    blur.OnDeviceLost();
    for (uint32_t i = 0; i < kMaps; ++i) {
        maps_[i].Reset();
        depths_[i].Reset();
    }
    savedTarget_.Reset();
    savedDepth_.Reset();
}

// The first call of a pass saves the caller's target and depth surface; a set savedTarget_ marks
// the pass as open until EndShadowPass. Begin 0, Begin 1, End blurs map 0 in the second call and
// map 1 in the last.
HRESULT ShadowMapTargets::BeginShadowMap(uint32_t index)
{
    if (device_ == nullptr || index >= kMaps || !maps_[index]) return D3DERR_INVALIDCALL;
    if (!savedTarget_) {
        if (const HRESULT r = device_->GetRenderTarget(0, savedTarget_.Receive()); Failed(r)) return r;
        if (const HRESULT r = device_->GetDepthStencilSurface(savedDepth_.Receive()); Failed(r)) return r;
    } else if (Blurring()) {
        // The map just finished is blurred while the next one starts.
        if (const HRESULT r = blur.Apply(*device_, *maps_[current_]); Failed(r)) return r;
    }
    ComPtr<IDirect3DSurface9> level;
    if (const HRESULT r = maps_[index]->GetSurfaceLevel(0, level.Receive()); Failed(r)) return r;
    if (const HRESULT r = device_->SetRenderTarget(0, level.Get()); Failed(r)) return r;
    if (const HRESULT r = device_->SetDepthStencilSurface(depths_[index].Get()); Failed(r)) return r;
    device_->SetRenderState(D3DRS_SRGBWRITEENABLE, 0);
    // Set only after the switch succeeded, since the next call or EndShadowPass blurs the map it
    // names.
    current_ = index;
    return device_->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

HRESULT ShadowMapTargets::EndShadowPass()
{
    if (!savedTarget_) return S_OK;
    HRESULT result = S_OK;
    // A failed blur is only remembered here, so that the caller's surfaces are put back
    // regardless.
    if (Blurring()) result = blur.Apply(*device_, *maps_[current_]);
    device_->SetRenderTarget(0, savedTarget_.Get());
    device_->SetDepthStencilSurface(savedDepth_.Get());
    savedTarget_.Reset();
    savedDepth_.Reset();
    return result;
}

// Two coordinates in steps of 64, then four edge bits. Each of the sixteen bit patterns occurs
// once, so fixing one edge leaves eight tiles, two edges four, three edges two and all four
// exactly one. An index here is also the bit number in Generate's masks and the value stored in
// table_.
const std::array<TileRecord, 16> kTileRecords{{
    {0, 0, 0, 0, 1, 0},     {64, 0, 0, 1, 1, 0},     {128, 0, 0, 1, 1, 1},     {192, 0, 0, 0, 1, 1},
    {0, 64, 1, 0, 1, 0},    {64, 64, 1, 1, 1, 0},    {128, 64, 1, 1, 1, 1},    {192, 64, 1, 0, 1, 1},
    {0, 128, 1, 0, 0, 0},   {64, 128, 1, 1, 0, 0},   {128, 128, 1, 1, 0, 1},   {192, 128, 1, 0, 0, 1},
    {0, 192, 0, 0, 0, 0},   {64, 192, 0, 1, 0, 0},   {128, 192, 0, 1, 0, 1},   {192, 192, 0, 0, 0, 1},
}};

// Fills the grid row by row, drawing each cell at random from the tiles that fit its already
// filled neighbours. Neighbours wrap round the borders, so opposite sides of the grid match as
// well.
void TileTextureMapping::Generate()
{
    constexpr uint8_t kEmpty = 0xFF;
    // fitting[d][u]: the tiles whose edge d (north, east, south, west) meets the opposite
    // edge of tile u, one bit each. Every client start fills the table; tile by tile and
    // edge by edge it took a good part of a second in the sanitized build.
    std::array<std::array<uint16_t, 16>, 4> fitting{};
    for (uint8_t u = 0; u < 16; ++u) {
        const TileRecord& other = kTileRecords[u];
        const uint8_t opposite[4] = {other.south, other.west, other.north, other.east};
        for (uint8_t t = 0; t < 16; ++t) {
            const TileRecord& tile = kTileRecords[t];
            const uint8_t edges[4] = {tile.north, tile.east, tile.south, tile.west};
            for (int d = 0; d < 4; ++d)
                if (edges[d] == opposite[d]) fitting[d][u] |= uint16_t(1u << t);
        }
    }
    table_.assign(kSide * kSide, kEmpty);
    for (uint32_t r = 0; r < kSide; ++r)
        for (uint32_t k = 0; k < kSide; ++k) {
            // Elsewhere at most two neighbours are filled, which leaves four tiles, and barring
            // the neighbours' own tiles still leaves at least two. In the last row and column
            // wrapped neighbours are filled too, down to a single fitting tile in the final
            // corner, so repeats must be allowed there.
            const bool relaxed = r == kSide - 1 || k == kSide - 1;
            // North, east, south, west neighbours; each edge meets the opposite one.
            const uint32_t neighbours[4] = {((r + kSide - 1) % kSide) * kSide + k, r * kSide + (k + 1) % kSide,
                                            ((r + 1) % kSide) * kSide + k, r * kSide + (k + kSide - 1) % kSide};
            uint32_t candidates = 0xFFFF;
            for (int d = 0; d < 4; ++d) {
                const uint8_t u = table_[neighbours[d]];
                if (u == kEmpty) continue;
                candidates &= fitting[d][u];
                if (!relaxed) candidates &= ~(1u << u);
            }
            // Every cell has a candidate: the edges of the filled neighbours fix at most
            // the two colour pairs, and each pair offers a choice of tiles. The choice
            // counts the candidates from the lowest tile up.
            const int count = std::popcount(candidates);
            uint8_t chosen = 0;
            if (count > 0) {
                // Each step clears the lowest set bit: with candidates 0b101100 and a skip of 1,
                // 0b101000 remains and tile 3 is chosen.
                for (int skip = ClassicRand() % count; skip > 0; --skip) candidates &= candidates - 1;
                chosen = uint8_t(std::countr_zero(candidates));
            }
            table_[r * kSide + k] = chosen;
        }
}

HRESULT TileTextureMapping::CreateTexture(Device& device)
{
    texture_.Reset();
    // The parameter holds a bare pointer, so it stays null until the texture is completely
    // written, and after a failure.
    parameter.texture = nullptr;
    if (const HRESULT r = device.CreateTexture(kSide, kSide, 1, 0, D3DFMT_G16R16, D3DPOOL_MANAGED, texture_.Receive());
        Failed(r))
        return r;
    D3DLOCKED_RECT locked;
    if (const HRESULT r = texture_->LockRect(0, &locked, nullptr, 0); Failed(r)) return r;
    for (uint32_t r = 0; r < kSide; ++r) {
        auto* row = static_cast<uint8_t*>(locked.pBits) + size_t(r) * uint32_t(locked.Pitch);
        for (uint32_t k = 0; k < kSide; ++k) {
            const TileRecord& tile = kTileRecords[table_.empty() ? 0 : Tile(r, k)];
            // The factor turns a position on a scale of 256 into a 16-bit fraction: 64 becomes
            // 16384, about a quarter of 65535. Red, the low half of the texel, takes v, and green
            // takes u.
            const uint16_t red = uint16_t(tile.v * 256), green = uint16_t(tile.u * 256);
            uint8_t* texel = row + k * 4;
            texel[0] = uint8_t(red), texel[1] = uint8_t(red >> 8);
            texel[2] = uint8_t(green), texel[3] = uint8_t(green >> 8);
        }
    }
    texture_->UnlockRect(0);
    parameter.texture = texture_.Get();
    return S_OK;
}

// The table is kept, so a later CreateTexture writes the same tiles.
void TileTextureMapping::ReleaseTexture()
{
    texture_.Reset();
    parameter.texture = nullptr;
}

DeviceCapabilities DeviceCapabilities::Probe(const IDirect3D9& d3d, const D3DCAPS9& caps, D3DFORMAT adapterFormat,
                                             D3DFORMAT backBufferFormat, bool windowed, bool& acceptable,
                                             uint32_t adapter)
{
    DeviceCapabilities c;
    D3DADAPTER_IDENTIFIER9 identifier;
    if (!Failed(d3d.GetAdapterIdentifier(adapter, 0, &identifier))) {
        // The low half of the version holds two 16-bit numbers; the integer division below accepts
        // builds 8500 to 8599.
        const auto subversion = uint32_t((identifier.DriverVersion >> 16) & 0xFFFF);
        const auto build = uint32_t(identifier.DriverVersion & 0xFFFF);
        c.driverQuirk = subversion == 12 && build / 100 == 85;
    }
    c.maxAnisotropy = caps.MaxAnisotropy;
    // The major version is in the second byte: 0xFFFF0300 gives 3. A value below 2 turns
    // `acceptable` false, but the probe goes on.
    c.pixelShaderMajor = (caps.PixelShaderVersion >> 8) & 0xFF;
    acceptable = c.pixelShaderMajor >= 2;
    c.backBufferFormatUsable = backBufferFormat == D3DFMT_A8R8G8B8 || backBufferFormat == D3DFMT_A8B8G8R8;

    const uint32_t modes = d3d.GetAdapterModeCount(adapter, adapterFormat);
    for (uint32_t i = 0; i < modes; ++i) {
        D3DDISPLAYMODE mode;
        if (Failed(d3d.EnumAdapterModes(adapter, adapterFormat, i, &mode))) continue;
        if (mode.Width < 800 || mode.Height < 600) continue;
        const Mode size{mode.Width, mode.Height};
        // Modes that differ only in refresh rate have the same size, which is listed once.
        if (std::find(c.displayModes.begin(), c.displayModes.end(), size) == c.displayModes.end())
            c.displayModes.push_back(size);
    }
    // Stable and by width alone, so sizes of equal width stay in the order the adapter listed
    // them.
    std::stable_sort(c.displayModes.begin(), c.displayModes.end(),
                     [](const Mode& a, const Mode& b) { return a.width < b.width; });

    c.multisamples.push_back({D3DMULTISAMPLE_NONE, 0});
    uint32_t qualities = 0;
    const HRESULT r = d3d.CheckDeviceMultiSampleType(adapter, D3DDEVTYPE_HAL, backBufferFormat, windowed,
                                                     D3DMULTISAMPLE_NONMASKABLE, &qualities);
    if (!Failed(r)) {
        // Valid levels run from 0 to one below the reported count: 3 gives 0, 1 and 2.
        for (uint32_t q = 0; q < qualities; ++q) c.multisamples.push_back({D3DMULTISAMPLE_NONMASKABLE, q});
    } else if (r != D3DERR_NOTAVAILABLE) {
        // Not being available is an ordinary answer that leaves only the entry without
        // multisampling; other failures end the probe.
        throw std::runtime_error("CheckDeviceMultiSampleType: " + Resource::DescribeD3DResult(r));
    }
    c.r16fVertexTextures = !Failed(d3d.CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, adapterFormat,
                                                          D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, D3DFMT_R16F));
    return c;
}

}  // namespace Renderer
