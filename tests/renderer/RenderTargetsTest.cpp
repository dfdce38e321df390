/*
 * Drives the shadow-map targets, the Gaussian blur, the tile mapping and the capability probe, and
 * checks what they did to a Device that records its calls. A test clears the stream, makes the
 * calls under test and reads the records back. Render targets are told apart by object id, since a
 * record holds an id and not a pointer. The blur has to be loaded, then given its target by the
 * device reset, and applied inside a scene. The tile table is checked twice, by the properties of
 * neighbouring tiles and against a second, plain working of the same rule from the same random
 * state.
 */
#include "renderer/RenderTargets.h"
#include "renderer/GaussianBlur.h"

#include "RendererFiles.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <stdexcept>
#include <vector>

namespace {

using namespace Renderer;
using namespace Platform;

// The render targets the stream set, by object id.
std::vector<uint64_t> TargetsSet(const Device& device)
{
    // Stream order is kept and so are repeats, so a target set again to restore it counts as an
    // entry of its own.
    std::vector<uint64_t> ids;
    for (const Record& r : device.Stream())
        if (r.command == Command::SetRenderTarget) ids.push_back(r.object);
    return ids;
}

uint64_t LevelId(IDirect3DTexture9& texture)
{
    // SetRenderTarget records the surface and not the texture, so a texture is compared through
    // the id of its level 0.
    ComPtr<IDirect3DSurface9> level;
    texture.GetSurfaceLevel(0, level.Receive());
    return level->Id();
}

TEST(ShadowMapTargets, FormatsBlurOrderAndRestoration)
{
    // Stays in place for the whole test, because LoadBlur looks for the effect below the current
    // folder.
    const RendererTest::InFolder content(RendererTest::ContentFiles());
    struct Case {
        int32_t shadowType;
        bool blurFlag;
        D3DFORMAT format;   // D3DFMT_UNKNOWN: no maps
        std::vector<int> blurred;
    } cases[] = {
        {0, true, D3DFMT_UNKNOWN, {}},
        {1, true, D3DFMT_R32F, {}},   // basic maps are never blurred
        {2, false, D3DFMT_G32R32F, {}},
        {2, true, D3DFMT_G32R32F, {0, 1}},   // map 0 as map 1 begins, map 1 at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shadowType << " " << c.blurFlag);
        Device device;
        device.Reset({800, 600, D3DFMT_A8R8G8B8, 0});
        // Counted after Reset, so what the device itself holds is in the baseline and only objects
        // the targets leave behind can change the count at the end.
        const uint32_t before = device.LiveDefaultPoolObjects();
        Settings::DisplaySettings settings;
        settings.shadowType = c.shadowType;
        settings.shadowBlur = c.blurFlag;
        ShadowMapTargets targets;
        targets.SetDevice(&device, &settings);
        ASSERT_EQ(targets.LoadBlur(), S_OK);
        // The blur flag alone loads nothing: type 1 with the flag set has no effect loaded, only
        // type 2 with the flag has one.
        EXPECT_EQ(targets.blur.Effect() != nullptr, !c.blurred.empty());
        ASSERT_EQ(targets.OnDeviceReset(), S_OK);
        if (c.format == D3DFMT_UNKNOWN) {
            EXPECT_EQ(targets.Map(0), nullptr);
            // Without maps the call reports an error, so a caller cannot go on drawing into
            // whatever target was set before.
            EXPECT_EQ(targets.BeginShadowMap(0), D3DERR_INVALIDCALL);
            continue;
        }
        D3DSURFACE_DESC desc;
        targets.Map(3)->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Width, 1024u);
        ComPtr<IDirect3DSurface9> backBuffer;
        // Fetched before the first map begins, since this is the target that EndShadowPass has to
        // bring back.
        device.GetRenderTarget(0, backBuffer.Receive());
        device.BeginScene();
        // Emptied after BeginScene, so the records below come from the shadow pass alone.
        device.ClearStream();
        ASSERT_EQ(targets.BeginShadowMap(0), S_OK);
        EXPECT_EQ(device.RenderState(D3DRS_SRGBWRITEENABLE), 0u);
        ASSERT_EQ(targets.BeginShadowMap(1), S_OK);
        ASSERT_EQ(targets.EndShadowPass(), S_OK);
        device.EndScene();

        // A blur draws into its target, then back into the map, then restores the
        // target it found: the maps of the second draws are the maps blurred.
        const uint64_t map0 = LevelId(*targets.Map(0)), map1 = LevelId(*targets.Map(1));
        // Map 0 is the first target set in both variants. Without a blur the whole list is map 0,
        // map 1, back buffer.
        std::vector<uint64_t> expectedTargets{map0};
        std::vector<int> blurred;
        std::vector<uint64_t> drawTargets;
        uint64_t target = 0;
        // Replays the stream: a draw goes to the target set last before it, and 0 stands for a
        // draw with no target set yet.
        for (const Record& r : device.Stream()) {
            if (r.command == Command::SetRenderTarget) target = r.object;
            if (r.command == Command::DrawPrimitiveUP) drawTargets.push_back(target);
        }
        // Draws come in pairs, so the odd ones are the second passes. From intermediate, map0,
        // intermediate, map1 the entries 1 and 3 give {0, 1}. Anything that is not map 0 counts as
        // 1, which is why the full list is compared as well.
        for (size_t i = 1; i < drawTargets.size(); i += 2) blurred.push_back(drawTargets[i] == map0 ? 0 : 1);
        EXPECT_EQ(blurred, c.blurred);
        if (!c.blurred.empty()) {
            const uint64_t intermediate = LevelId(*targets.blur.Intermediate());
            EXPECT_EQ(drawTargets, (std::vector<uint64_t>{intermediate, map0, intermediate, map1}));
            // In groups: intermediate, map0, map0 are the two passes and the restore for map 0,
            // done as map 1 begins. Then map1 is set for drawing, and intermediate, map1, map1
            // blur it at the end of the pass.
            expectedTargets.insert(expectedTargets.end(), {intermediate, map0, map0, map1, intermediate, map1, map1});
            // Depth is off during the blur and back on after it; the maps' depth comes back.
            EXPECT_EQ(device.RenderState(D3DRS_ZENABLE), 1u);
        } else {
            expectedTargets.push_back(map1);
        }
        expectedTargets.push_back(backBuffer->Id());
        EXPECT_EQ(TargetsSet(device), expectedTargets);
        // One clear for each map begun. The blur adds none, so the count is the same in both
        // variants.
        EXPECT_EQ(device.CallCount(Device::Call::Clear), 2u);
        // Direct3D 9 refuses a Reset while default-pool objects are alive, so everything the
        // targets created has to be gone here.
        targets.OnDeviceLost();
        EXPECT_EQ(device.LiveDefaultPoolObjects(), before);
    }
}

// The blur's two passes: weights and offsets from the samples, each pass over the
// whole target, the states it changes given back, and the calls that fail.
TEST(GaussianBlur, PassesDrawTheTargetQuadAndRestoreTheDevice)
{
    const RendererTest::InFolder content(RendererTest::ContentFiles());
    Device device;
    device.Reset({640, 480, D3DFMT_A8R8G8B8, 0});
    ComPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(device.CreateTexture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   texture.Receive()),
              S_OK);
    GaussianBlur blur(0.5f, 0, 3, 9, false, true);
    device.BeginScene();
    // Apply needs both the loaded effect and the target made by OnDeviceReset; the calls are tried
    // in this order to see each one missing.
    EXPECT_EQ(blur.Apply(device, *texture), D3DERR_INVALIDCALL);   // nothing loaded
    ASSERT_EQ(blur.Load(device), S_OK);
    EXPECT_EQ(blur.Apply(device, *texture), D3DERR_INVALIDCALL);   // no target yet
    ASSERT_EQ(blur.OnDeviceReset(device, 64, 32, D3DFMT_A8R8G8B8), S_OK);

    ComPtr<IDirect3DSurface9> depth;
    device.GetDepthStencilSurface(depth.Receive());
    // Both states are switched on first, so a blur that left them off would show in the checks
    // after it.
    device.SetRenderState(D3DRS_ZENABLE, 1);
    device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device.ClearStream();
    ASSERT_EQ(blur.Apply(device, *texture), S_OK);
    EXPECT_EQ(device.RenderState(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(device.RenderState(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(device.RenderState(D3DRS_SRGBWRITEENABLE), 1u);   // the bloom blur works in sRGB
    ComPtr<IDirect3DSurface9> target, depthAfter;
    device.GetRenderTarget(0, target.Receive());
    device.GetDepthStencilSurface(depthAfter.Receive());
    EXPECT_EQ(target.Get(), device.BackBufferSurface());
    EXPECT_EQ(depthAfter.Get(), depth.Get());

    // Two strips of two triangles, (x, y, z, rhw, u, v) over the 64 x 32 target.
    std::vector<std::vector<float>> quads;
    // For a user-pointer draw, a is the primitive type, b the primitive count and c the stride; d
    // and e are the start and length in bytes of the vertices within StreamBytes. Four vertices of
    // 24 bytes make e 96, so v has 24 floats.
    for (const Record& r : device.Stream()) {
        if (r.command != Command::DrawPrimitiveUP) continue;
        EXPECT_EQ(r.a, uint32_t(D3DPT_TRIANGLESTRIP));
        EXPECT_EQ(r.b, 2u);
        EXPECT_EQ(r.c, 24u);
        std::vector<float> v(r.e / 4);
        std::memcpy(v.data(), device.StreamBytes().data() + r.d, r.e);
        quads.push_back(v);
    }
    // Direct3D 9 puts pixel centres on whole coordinates, so the quad is moved by half a pixel to
    // make texels fall exactly on pixels: 0 to 64 becomes -0.5 to 63.5, and 0 to 32 becomes -0.5
    // to 31.5.
    const std::vector<float> quad{-0.5f, -0.5f, 0, 1, 0, 0, 63.5f, -0.5f, 0, 1, 1, 0,
                                  -0.5f, 31.5f, 0, 1, 0, 1, 63.5f, 31.5f, 0, 1, 1, 1};
    EXPECT_EQ(quads, (std::vector<std::vector<float>>{quad, quad}));
    // The depth surface is off while the passes draw.
    bool depthOff = false;
    // Object 0 in the record is a null surface, that is, depth unbound.
    for (const Record& r : device.Stream())
        if (r.command == Command::SetDepthStencilSurface && r.object == 0) depthOff = true;
    EXPECT_TRUE(depthOff);

    // A failing pass still gives the target back.
    device.EndScene();
    EXPECT_EQ(blur.Apply(device, *texture), D3DERR_INVALIDCALL);   // outside a scene nothing draws
    // Emptied before it is filled again, so the check cannot pass on the surface fetched earlier.
    target.Reset();
    device.GetRenderTarget(0, target.Receive());
    EXPECT_EQ(target.Get(), device.BackBufferSurface());
    blur.OnDeviceLost();
}

TEST(TileTextureMapping, NeighboursMatchAndDifferAndTheTextureHoldsOffsets)
{
    TileTextureMapping mapping;
    // The generator is not seeded here, so only properties of the table are checked and not
    // particular tiles.
    mapping.Generate();
    constexpr uint32_t n = TileTextureMapping::kSide;
    int equalPairs = 0;
    for (uint32_t r = 0; r < n; ++r)
        for (uint32_t k = 0; k < n; ++k) {
            const uint8_t t = mapping.Tile(r, k);
            ASSERT_LT(t, 16);
            // Neighbours wrap round, so the last column is matched to the first and the last row
            // to the first: the table can repeat without a seam.
            const uint8_t east = mapping.Tile(r, (k + 1) % n), south = mapping.Tile((r + 1) % n, k);
            ASSERT_EQ(kTileRecords[t].east, kTileRecords[east].west) << r << "," << k;
            ASSERT_EQ(kTileRecords[t].south, kTileRecords[south].north) << r << "," << k;
            // Equal neighbours only in pairs that touch row or column 127.
            const bool lastRow = r == n - 1, lastColumn = k == n - 1;
            // For k = 126 the east neighbour lies in column 127, where a tile may repeat the one
            // before it. Such tiles have to fit already placed neighbours across the wrap as well,
            // so the ban on repeats is lifted there.
            if (t == east) {
                EXPECT_TRUE(lastRow || lastColumn || k + 1 == n - 1) << r << "," << k;
                ++equalPairs;
            }
            if (t == south) {
                EXPECT_TRUE(lastRow || lastColumn || r + 1 == n - 1) << r << "," << k;
            }
        }
    // Row 127 and columns 126 and 127 offer 382 places for an equal pair to the east. The limit of
    // 256 also keeps repeats from filling them.
    EXPECT_LT(equalPairs, 2 * int(n));

    Device device;
    ASSERT_EQ(mapping.CreateTexture(device), S_OK);
    auto* texture = static_cast<IDirect3DTexture9*>(mapping.parameter.texture);
    ASSERT_NE(texture, nullptr);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    // Row and column differ in two of the three samples, so a table written with the two swapped
    // would be noticed.
    for (const auto& [r, k] : {std::pair{0u, 0u}, {5u, 77u}, {127u, 3u}}) {
        // Rows are Pitch bytes apart, which may be more than four bytes times the width.
        const auto* texel = static_cast<const uint8_t*>(locked.pBits) + r * uint32_t(locked.Pitch) + k * 4;
        const TileRecord& tile = kTileRecords[mapping.Tile(r, k)];
        // Each texel is two 16-bit numbers, low byte first: v in bytes 0 and 1, u in bytes 2 and
        // 3.
        EXPECT_EQ(texel[0] | texel[1] << 8, tile.v * 256);
        EXPECT_EQ(texel[2] | texel[3] << 8, tile.u * 256);
    }
    texture->UnlockRect(0);
}

// The table is the generator's rule, tile by tile: the first fitting tile counted from the
// lowest up, as many on as the generator says, with its state the same before each.
TEST(TileTextureMapping, HoldsTheTilesTheRuleChoosesFromTheGeneratorsState)
{
    constexpr uint32_t n = TileTextureMapping::kSide;
    for (const uint32_t seed : {1u, 20130123u}) {
        Platform::ClassicSrand(seed);
        // 0xFF marks a cell not filled yet. Tile numbers stay below 16, so the two cannot be
        // confused.
        std::vector<uint8_t> rule(n * n, 0xFF);
        for (uint32_t r = 0; r < n; ++r)
            for (uint32_t k = 0; k < n; ++k) {
                // North, east, south, west. The unsigned indices add n - 1 instead of subtracting
                // 1: for r = 0 that gives row 127 and not a wrapped huge number.
                const uint32_t around[4] = {((r + n - 1) % n) * n + k, r * n + (k + 1) % n, ((r + 1) % n) * n + k,
                                            r * n + (k + n - 1) % n};
                std::vector<uint8_t> fits;
                for (uint8_t t = 0; t < 16; ++t) {
                    const TileRecord& tile = kTileRecords[t];
                    const uint8_t edges[4] = {tile.north, tile.east, tile.south, tile.west};
                    bool fit = true;
                    for (int d = 0; d < 4; ++d) {
                        // An empty neighbour sets no condition, so at the first cell all 16 tiles
                        // fit.
                        if (rule[around[d]] == 0xFF) continue;
                        const TileRecord& other = kTileRecords[rule[around[d]]];
                        // Listed in the order of edges, so index d compares this tile's north with
                        // the south of the tile above it, and so on round.
                        const uint8_t opposite[4] = {other.south, other.west, other.north, other.east};
                        fit = fit && edges[d] == opposite[d] && (r == n - 1 || k == n - 1 || t != rule[around[d]]);
                    }
                    if (fit) fits.push_back(t);
                }
                // The random number picks among the fitting tiles in rising order: with three that
                // fit, 41 gives 41 % 3 = 2, the highest. When none fits, tile 0 is taken and no
                // number is drawn, which matters for the state at the next cell.
                rule[r * n + k] = fits.empty() ? 0 : fits[size_t(Platform::ClassicRand()) % fits.size()];
            }
        // Both workings have to start from the same state. One number drawn more or less in either
        // would shift the choices after it.
        Platform::ClassicSrand(seed);
        TileTextureMapping mapping;
        mapping.Generate();
        for (uint32_t r = 0; r < n; ++r)
            for (uint32_t k = 0; k < n; ++k) ASSERT_EQ(mapping.Tile(r, k), rule[r * n + k]) << seed << ": " << r << "," << k;
    }
}

TEST(DeviceCapabilities, ProbeTable)
{
    AdapterDescription adapter;
    adapter.modes = {{1024, 768}, {640, 480}, {800, 600}, {1024, 768}, {1024, 600}, {1920, 1080}, {800, 500}};
    adapter.multiSampleTypes = {1};
    // The four 16-bit parts of the driver version, 6.14.12.8562. This adapter reports the quirk;
    // the plain one further down does not.
    adapter.identifier.DriverVersion = (uint64_t(6) << 48) | (uint64_t(14) << 32) | (uint64_t(12) << 16) | 8562;
    // With R32F alone in the list the R16F query fails, while a default description passes it.
    adapter.vertexTextureFormats = {D3DFMT_R32F};
    IDirect3D9 d3d({adapter});
    D3DCAPS9 caps;
    caps.MaxAnisotropy = 8;
    bool acceptable = false;
    DeviceCapabilities c = DeviceCapabilities::Probe(d3d, caps, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, true, acceptable);
    EXPECT_TRUE(acceptable);
    EXPECT_EQ(c.pixelShaderMajor, 3u);
    EXPECT_EQ(c.maxAnisotropy, 8u);
    EXPECT_TRUE(c.driverQuirk);
    EXPECT_TRUE(c.backBufferFormatUsable);
    EXPECT_FALSE(c.r16fVertexTextures);
    // Modes below 800 in width or 600 in height are dropped (640 x 480, 800 x 500), the repeated
    // 1024 x 768 appears once, and the rest is ordered by width.
    EXPECT_EQ(c.displayModes, (std::vector<DeviceCapabilities::Mode>{{800, 600}, {1024, 768}, {1024, 600}, {1920, 1080}}));
    EXPECT_EQ(c.multisamples, (std::vector<DeviceCapabilities::Multisample>{{0, 0}, {1, 0}}));

    // The low byte of the shader version is the minor number and the next one the major:
    // 0xFFFF0104 is 1.4 and is refused, 2.0 is enough. The back buffer format is judged apart from
    // that, so the second case is acceptable with an unusable format.
    struct Case {
        uint32_t pixelShader;
        D3DFORMAT backBuffer;
        bool acceptable, formatUsable;
    } cases[] = {
        {0xFFFF0104, D3DFMT_A8R8G8B8, false, true},
        {0xFFFF0200, D3DFMT_X8R8G8B8, true, false},
        {0xFFFF0300, D3DFMT_A8B8G8R8, true, true},
    };
    IDirect3D9 plain({AdapterDescription{}});
    for (const Case& k : cases) {
        caps.PixelShaderVersion = k.pixelShader;
        c = DeviceCapabilities::Probe(plain, caps, D3DFMT_X8R8G8B8, k.backBuffer, true, acceptable);
        EXPECT_EQ(acceptable, k.acceptable) << std::hex << k.pixelShader;
        EXPECT_EQ(c.backBufferFormatUsable, k.formatUsable);
        EXPECT_EQ(c.multisamples.size(), 1u);   // non-maskable not offered: none only
        EXPECT_FALSE(c.driverQuirk);
        EXPECT_TRUE(c.r16fVertexTextures);
    }
    // A failure other than "not available" (here: no such adapter) is an error.
    try {
        // The last argument is the adapter index, and this object has only adapter 0.
        DeviceCapabilities::Probe(plain, caps, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, true, acceptable, 3);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        // rfind from position 0 compared with 0 tests for a prefix, so the message may carry more
        // text after it.
        EXPECT_EQ(std::string(e.what()).rfind("CheckDeviceMultiSampleType: D3DERR_INVALIDCALL", 0), 0u) << e.what();
    }
}

}  // namespace

namespace {

TEST(GaussianBlur, UniformAndNormalWeights)
{
    // In uniform mode the three weights are equal, and the strength and deviation given do not
    // enter them. Offsets run from -1 to 1 texel, so x is divided by the width and y by the
    // height.
    const auto uniform = Renderer::GaussianBlur(0.4f, 0, 0.8f, 3, true).Samples(1024, 512);
    ASSERT_EQ(uniform.size(), 3u);
    const float offsets[3] = {-1, 0, 1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(uniform[i].weight, 1.0f / 3);
        EXPECT_FLOAT_EQ(uniform[i].offsetX, offsets[i] / 1024);
        EXPECT_FLOAT_EQ(uniform[i].offsetY, offsets[i] / 512);
    }
    const auto bloom = Renderer::GaussianBlur(0.5f, 0, 3, 9, false).Samples(200, 150);
    ASSERT_EQ(bloom.size(), 9u);
    // Half the normal density at its centre for a deviation of 3: 0.5 / (3 * sqrt(2 pi)), which is
    // 0.5 / sqrt(18 pi), about 0.0665.
    EXPECT_NEAR(bloom[4].weight, 0.5 / std::sqrt(18 * 3.14159265358979), 1e-6);
    EXPECT_NEAR(bloom[4].weight, 0.0665, 5e-5);
    float sum = 0;
    for (size_t i = 0; i < 9; ++i) {
        sum += bloom[i].weight;
        EXPECT_FLOAT_EQ(bloom[i].weight, bloom[8 - i].weight);   // symmetric, x from -1 to 1
        if (i < 4) {
            EXPECT_LT(bloom[i].weight, bloom[i + 1].weight);
        }
    }
    // The weights are not normalised. They run from about 0.063 at the ends to 0.0665 in the
    // middle and add up to about 0.585.
    EXPECT_LT(sum, 1);
    // A single sample sits at the centre with a finite weight.
    const auto one = Renderer::GaussianBlur(1, 0, 1, 1, false).Samples(4, 4);
    EXPECT_FLOAT_EQ(one[0].weight, 1 / std::sqrt(2 * 3.14159265f));
}

}  // namespace
