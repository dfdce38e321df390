/*
 * Tests the scattering of doodads over a group of 3 x 3 ground tiles and the placement built on
 * it. ScatterGroundDoodads tries random steps, checks them against the tile flags and the ground
 * cover mask, and returns positions local to the group. PlaceGroundDoodads turns such a scatter
 * into a group object's vertices and draw call, and MakeGroundDoodadPlacer wraps that for the
 * streamer. The random numbers come from global state, so tests that look at scattered positions
 * seed it first.
 */
#include "renderer/terrain/GroundCover.h"

#include "Mesh/MeshWriters.h"
#include "app/Random.h"
#include "renderer/GroundLayout.h"
#include "support/TestSupport.h"
#include "terrain/Tile.h"
#include "terrain/TileMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <stdexcept>

using namespace Renderer;

namespace {

// A tile is 250 units wide and has 23 steps of about 10.87 units; doodads stand in the middle of a
// step.
constexpr float kStep = 250.0f / 23.0f;

// Tiles by position; every other cell has none.
struct Tiles : GroundLayoutView {
    // The tests store addresses of their own SubTile objects here, so those must outlive the view.
    // A position missing from the map yields a default DoodadTile, on which nothing is placed.
    std::map<std::pair<int32_t, int32_t>, DoodadTile> tiles;
    Resource::Handle<DoodadLayer> DoodadLayerAt(int32_t, int32_t) const override { return {}; }
    DoodadTile DoodadTileAt(int32_t x, int32_t y) const override
    {
        const auto found = tiles.find({x, y});
        return found == tiles.end() ? DoodadTile{} : found->second;
    }
};

// With every flag at 0x01 no step is refused. Heights are signed and negative means up: -4 lies 4
// x 7.8125 = 31.25 units above zero.
Terrain::SubTile OpenSubTile(int8_t height)
{
    Terrain::SubTile t;
    t.passability.fill(0x01);
    t.heights.fill(height);
    return t;
}

std::unique_ptr<DoodadLayer> Layer(uint32_t attempts, float minimum, float maximum, uint32_t spread)
{
    auto layer = std::make_unique<DoodadLayer>(L"layer", nullptr);
    layer->entries = {{L"a.fmt", attempts}};
    layer->minimumScale = minimum;
    layer->maximumScale = maximum;
    layer->maximumRotation = spread;
    layer->lowestZ = -1.0f;
    layer->highestZ = 3.0f;
    return layer;
}

std::array<uint8_t, 16> AllCorners()
{
    std::array<uint8_t, 16> corners;
    corners.fill(1);
    return corners;
}

// The tile-local step position of a doodad (sy, sx) and its tile (row, column).
struct Step {
    int32_t row, column, sy, sx;
};
// Undoes the placement in the middle of a step. A doodad at x = 429.35 is 39.5 steps in; less the
// half that is 39, so the column is 39 / 23 = 1 and sx is 39 % 23 = 16. Rounding instead of
// truncating keeps a small float error from slipping one step down.
Step StepOf(const GroundDoodad& d)
{
    const auto gx = int32_t(std::lround(d.x / kStep - 0.5f));
    const auto gy = int32_t(std::lround(d.y / kStep - 0.5f));
    return {gy / 23, gx / 23, gy % 23, gx % 23};
}

// A mask whose texel value (odd bytes) is 4 x its column; the even bytes are 0xFF.
struct ColumnMask {
    // A texel takes two bytes, so 64 texels make a row of 128. The largest odd byte is 4 x 63 =
    // 252, which fits a byte and stays distinct from the even bytes.
    ColumnMask()
    {
        for (uint32_t row = 0; row < 64; ++row)
            for (uint32_t column = 0; column < 64; ++column) {
                bytes[row * 128 + 2 * column] = 0xFF;
                bytes[row * 128 + 2 * column + 1] = uint8_t(4 * column);
            }
        mask = {64, 64, 128, bytes};
    }
    std::vector<uint8_t> bytes = std::vector<uint8_t>(64 * 128);
    GroundCoverMask mask;
};

// All bytes are equal, so a test need not know which texel a step reads.
struct UniformMask {
    explicit UniformMask(uint8_t value) : bytes(8 * 16, value) { mask = {8, 8, 16, bytes}; }
    std::vector<uint8_t> bytes;
    GroundCoverMask mask;
};

}  // namespace

TEST(GroundCover, FullTilesPlaceAnAttemptEachAtFullScaleAndTurnInWholeDegrees)
{
    const uint32_t savedStorey = Terrain::CurrentStoreyHeight;
    // The storey height is a global that the scatter depends on; 16 makes one storey 16 x 7.8125 =
    // 125 units. The old value is put back at the end for the tests that follow.
    Terrain::CurrentStoreyHeight = 16;
    const Terrain::SubTile open = OpenSubTile(-4);
    Tiles view;
    // The tiles take orientations 0 to 4, which must make no difference on flat, open ground.
    for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 3; ++i) view.tiles[{6 + i, 9 + j}] = {&open, uint32_t(i + j), 1};

    struct Case {
        uint32_t spread;
        int blendMode;
    } cases[] = {{0, 1}, {10, 3}, {10, 5}, {90, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spread);
        Utility::SetRandomState(12345);
        const auto layer = Layer(300, 2.0f, 2.0f, c.spread);
        const GroundDoodadScatter s = ScatterGroundDoodads(*layer, view, 6, 9, AllCorners(), {}, c.blendMode);
        // Every tile is whole and every flag allows: no attempt fails.
        ASSERT_EQ(s.doodads.size(), 300u);
        const float z = 4 * 7.8125f - 125.0f;  // a height byte of -4, one storey of 125 units
        // The layer's range of -1 to 3 is doubled by the scale, so it reaches 2 below and 6 above
        // the ground at 31.25 - 125 = -93.75.
        EXPECT_FLOAT_EQ(s.lowest, z - 2.0f);
        EXPECT_FLOAT_EQ(s.highest, z + 6.0f);
        std::set<long> yaws;
        for (size_t i = 0; i < s.doodads.size(); ++i) {
            const GroundDoodad& d = s.doodads[i];
            EXPECT_EQ(d.scale, 2.0f);
            EXPECT_FLOAT_EQ(d.z, z);
            EXPECT_FLOAT_EQ(d.sortKey, d.x * d.x + d.y * d.y);
            EXPECT_LT(d.x, 750.0f);
            EXPECT_LT(d.y, 750.0f);
            EXPECT_NEAR(std::fmod(d.x / kStep, 1.0f), 0.5f, 1e-3);  // the middle of a step
            const double degrees = d.yaw * 180.0 / std::numbers::pi;
            EXPECT_NEAR(degrees, std::round(degrees), 1e-3);
            // Yaws spread around two opposite directions, -45 and 135. Folding the second onto the
            // first lets one range check serve both: with spread 10, a yaw of 130 is at least 125
            // and becomes -50. The random range leaves out its upper end, so the highest is -46 +
            // 10 = -36.
            const long whole = std::lround(degrees);
            const long turned = whole >= 135 - long(c.spread) ? whole - 180 : whole;
            EXPECT_GE(turned, -45 - long(c.spread));
            EXPECT_LE(turned, c.spread == 0 ? -45 : -46 + long(c.spread));
            yaws.insert(whole);
            if (i > 0) {
                // Nearest the corner first, farthest first for the blended modes.
                if (c.blendMode <= 3) EXPECT_LE(s.doodads[i - 1].sortKey, d.sortKey);
                else EXPECT_GE(s.doodads[i - 1].sortKey, d.sortKey);
            }
        }
        // Without spread both directions, and nothing between them, must turn up among the 300
        // doodads.
        if (c.spread == 0) EXPECT_EQ(yaws, (std::set<long>{-45, 135}));
    }
    Terrain::CurrentStoreyHeight = savedStorey;
}

TEST(GroundCover, OrientationsMapTheFlagAndHeightGrids)
{
    // Only stored flag (10, 20) allows a doodad; stored height (6, 16), the same point of
    // the smaller grid, is 8 units up.
    Terrain::SubTile tile;
    // The flag grid is 31 wide and the height grid 23, a border of 4 on each side, so 10 - 4 and
    // 20 - 4 give height (6, 16). The high nibble of 0x23 must not matter.
    tile.passability[10 * 31 + 20] = 0x23;
    tile.heights[6 * 23 + 16] = -8;
    const Terrain::SubTile shut = [] {
        Terrain::SubTile t;
        t.passability.fill(0xF0);  // only the high nibble: never allows
        return t;
    }();
    struct Case {
        uint32_t orientation;
        int32_t sy, sx;
    } cases[] = {{0, 6, 16}, {1, 16, 16}, {2, 16, 6}, {3, 6, 6}, {4, 6, 6}, {5, 6, 16}, {6, 16, 16}, {7, 16, 6}};
    // Steps run from 0 to 22 and 22 - 6 = 16, so turning or mirroring the point always yields a
    // pair of 6s and 16s. For orientation 1 the new row is the old column, 16, and the new column
    // is 22 - 6 = 16. Each result belongs to two orientations, one from 0 to 3 and one from 4 to
    // 7.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        Tiles view;
        view.tiles[{0, 0}] = {&tile, c.orientation, 0};
        view.tiles[{1, 0}] = {&shut, c.orientation, 0};
        Utility::SetRandomState(777);
        // Only one step in the whole group accepts a doodad, so it takes a great many attempts for
        // some to hit it.
        const GroundDoodadScatter s = ScatterGroundDoodads(*Layer(40000, 1, 1, 0), view, 0, 0, AllCorners(), {}, 1);
        ASSERT_FALSE(s.doodads.empty());
        for (const GroundDoodad& d : s.doodads) {
            const Step step = StepOf(d);
            EXPECT_EQ(step.row, 0);
            EXPECT_EQ(step.column, 0);
            EXPECT_EQ(step.sy, c.sy);
            EXPECT_EQ(step.sx, c.sx);
            // 62.5 units: the height has to go through the same mapping as the flag, or another
            // point of the grid would be read.
            EXPECT_FLOAT_EQ(d.z, 8 * 7.8125f);
        }
    }
}

TEST(GroundCover, BorderTilesThinByTheMask)
{
    const Terrain::SubTile open = OpenSubTile(0);
    // One tile, at (1, 0) of a group at (0, 0); its corners are grid entries 1, 2, 6, 5.
    struct Case {
        const char* what;
        std::array<uint8_t, 4> corners;  // c0 (x, y), c1 (x + 1, y), c2 (x + 1, y + 1), c3 (x, y + 1)
        uint8_t mask;
        float density;  // 0: nothing placed
    } cases[] = {
        {"no corner: dropped", {0, 0, 0, 0}, 0, 0.0f},
        {"c1 alone, mask full", {0, 1, 0, 0}, 255, 1.0f},
        {"c0 alone, mask full: inverted to 0", {1, 0, 0, 0}, 255, 0.0f},
        {"c0 alone, mask empty", {1, 0, 0, 0}, 0, 1.0f},
        {"c1 alone, mask half", {0, 1, 0, 0}, 128, 128.0f / 255},
        {"c1 alone, below 0.15", {0, 1, 0, 0}, 38, 0.0f},
        {"c1 alone, just above 0.15", {0, 1, 0, 0}, 39, 39.0f / 255},
        {"three corners", {1, 1, 1, 0}, 64, 1 - 64.0f / 255},
        {"diagonal c0 c2, mask empty", {1, 0, 1, 0}, 0, 1.0f},
        {"diagonal c1 c3, mask empty", {0, 1, 0, 1}, 0, 0.0f},
        {"diagonal c1 c3, mask half", {0, 1, 0, 1}, 128, 2 * (128.0f / 255) * (127.0f / 255)},
    };
    // With the mask value m taken from 0 to 1, c1 alone gives m, c0 alone gives 1 - m, and the
    // diagonal c1 c3 gives 2m(1 - m), about 0.5 for 128. Densities under 0.15 place nothing: 38 /
    // 255 = 0.149 is dropped, 39 / 255 = 0.153 is kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tiles view;
        view.tiles[{1, 0}] = {&open, 0, 0};
        std::array<uint8_t, 16> corners{};
        // The corner flags run four to a row, so tile (1, 0) touches 1 and 2 in the first row and
        // 5 and 6 in the second. The case lists its corners going round the tile, which is why 6
        // comes before 5.
        corners[1] = c.corners[0];
        corners[2] = c.corners[1];
        corners[6] = c.corners[2];
        corners[5] = c.corners[3];
        const UniformMask mask(c.mask);
        Utility::SetRandomState(99);
        const GroundDoodadScatter s = ScatterGroundDoodads(*Layer(400, 4, 4, 0), view, 0, 0, corners, mask.mask, 1);
        if (c.density == 0.0f) {
            EXPECT_TRUE(s.doodads.empty());
            continue;
        }
        ASSERT_FALSE(s.doodads.empty());
        for (const GroundDoodad& d : s.doodads) {
            // The layer's scale is fixed at 4, so the doodad's scale shows the density directly:
            // 39 / 255 gives 0.612.
            EXPECT_NEAR(d.scale, 4 * c.density, 1e-4);
            EXPECT_EQ(StepOf(d).column, 1);
        }
    }
}

TEST(GroundCover, TheEdgeVariantsPickTheMasksPlace)
{
    // A tile whose first corner alone has the ground: the edges 0 and 3 differ, and both
    // have the same variant v = (2y + x) mod 3. v 0 is not in the mask atlas (its origin,
    // columns 0-7 of 64); v 1 and 2 sit at u 0.1875 (columns 16-31). The texel is the odd
    // byte: reading the even one (0xFF) would place nothing.
    EXPECT_EQ(DrawCalls::Terrain::GroundCoverMaskTransform({0, 3, 1, 1}),
              (std::array<float, 8>{1, 0, 0.1875f, 0, 0, 1, 0.8125f, 0}));
    EXPECT_EQ(DrawCalls::Terrain::GroundCoverMaskTransform({0, 3, 0, 0}), (std::array<float, 8>{1, 0, 0, 0, 0, 1, 0, 0}));
    const Terrain::SubTile open = OpenSubTile(0);
    const ColumnMask mask;
    struct Case {
        int32_t tileX, tileY;
        int lowestColumn, highestColumn;
    } cases[] = {{0, 0, 0, 7}, {1, 0, 16, 31}, {0, 1, 16, 31}, {3, 3, 0, 7}};
    // The variants are 0 for (0, 0), 1 for (1, 0), 2 for (0, 1) and 9 mod 3 = 0 for (3, 3). The
    // group starts at the tile itself, which makes corners[0] the tile's first corner.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tileX << "," << c.tileY);
        Tiles view;
        view.tiles[{c.tileX, c.tileY}] = {&open, 0, 0};
        std::array<uint8_t, 16> corners{};
        corners[0] = 1;
        Utility::SetRandomState(5);
        const GroundDoodadScatter s = ScatterGroundDoodads(*Layer(400, 1, 1, 0), view, c.tileX, c.tileY, corners,
                                                           mask.mask, 1);
        ASSERT_FALSE(s.doodads.empty());
        // The first corner alone inverts the mask: columns 0 to 7 give densities from 1 down to
        // 0.89, columns 16 to 31 from 0.75 down to 0.51. The two ranges do not overlap, so reading
        // the wrong place fails the check.
        for (const GroundDoodad& d : s.doodads) {
            // density = 1 - 4 x column / 255
            EXPECT_GE(d.scale, 1 - 4.0f * float(c.highestColumn) / 255 - 1e-5f);
            EXPECT_LE(d.scale, 1 - 4.0f * float(c.lowestColumn) / 255 + 1e-5f);
        }
    }
}

TEST(GroundCover, MasksAreHeldToTheirBytes)
{
    // The second argument of At counts bytes, not texels. Each row holds four texel bytes and one
    // byte of padding, the 99.
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 99, 5, 6, 7, 8, 99};
    const GroundCoverMask mask{2, 2, 5, bytes};  // 2 x 2 texels, rows 5 bytes apart
    EXPECT_EQ(mask.At(0, 1), 2);
    EXPECT_EQ(mask.At(1, 3), 8);
    EXPECT_EQ(mask.At(-3, -1), 1);  // before the mask: its first byte
    EXPECT_EQ(mask.At(9, 99), 8);   // past it: the last texel byte of the last row, not the padding
    EXPECT_EQ(GroundCoverMask{}.At(0, 0), 0);

    Platform::Device device;
    Platform::ComPtr<Platform::IDirect3DTexture9> texture;
    ASSERT_EQ(device.CreateTexture(4, 2, 1, 0, Platform::D3DFMT_A8L8, Platform::D3DPOOL_MANAGED, texture.Receive()),
              Platform::D3D_OK);
    {
        Platform::D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), Platform::D3D_OK);
        // A8L8 has two bytes a texel, so byte 7 is the second byte of the last of four texels. The
        // second row is reached through Pitch, which may be larger than the 8 bytes in use.
        static_cast<uint8_t*>(locked.pBits)[locked.Pitch + 7] = 200;
        texture->UnlockRect(0);
    }
    {
        // The texture stays locked as long as this object lives; the braces end its life before
        // the next lock is tried.
        const LockedGroundCoverMask locked(texture.Get());
        EXPECT_EQ(locked.Mask().width, 4u);
        EXPECT_EQ(locked.Mask().height, 2u);
        EXPECT_EQ(locked.Mask().At(1, 7), 200);
    }
    // Unlocked again: a second lock succeeds.
    EXPECT_EQ(LockedGroundCoverMask(texture.Get()).Mask().At(1, 7), 200);
    EXPECT_TRUE(LockedGroundCoverMask(nullptr).Mask().bits.empty());
}

namespace {

// Here the layer is read from text and given device data, because placing needs real mesh vertices
// and an index buffer. All members, layer included, are built before the constructor body uses
// them.
class GroundCoverPlacement : public ::testing::Test {
protected:
    GroundCoverPlacement() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir_.Path());
        MeshTest::FixedMeshFile f;
        f.vertices = 3;
        f.triangles = 1;
        f.segments.push_back({L"s", L"m.mat", 0});
        f.box = {-1, 1, -1, 1, -2, 5};
        TestSupport::WriteFileBytes(dir_ / "a.fmt", f.Write());
        std::wistringstream in(L"1 1 0\n\"a.fmt\" 3");  // 27 copies
        ReadDoodadLayer(*layer, in, L"grass.dlp");
        layer->CreateDeviceData(device, {});
    }
    ~GroundCoverPlacement() override { std::filesystem::current_path(previous_); }

    TestSupport::TempDir dir_;
    std::filesystem::path previous_;

public:
    Platform::Device device;
    Resource::ResourceManager manager;
    Resource::Handle<DoodadLayer> layer{manager.Add(std::make_unique<DoodadLayer>(L"grass.dlp", &manager))};
    CullingQuadtree tree{750, 0, 0, 20000, 20000};
};

}  // namespace

TEST_F(GroundCoverPlacement, PlacingFillsTheObjectAndMakesItsDrawCall)
{
    const Terrain::SubTile open = OpenSubTile(0);
    Tiles view;
    for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 3; ++i) view.tiles[{3 + i, 6 + j}] = {&open, 0, 0};
    DoodadGroupDrawObject object(layer, device);

    // Placing does its own scatter. Setting the same state before both calls makes them draw the
    // same numbers, so expected lists the placed doodads in the same order and can be compared
    // copy by copy.
    Utility::SetRandomState(42);
    const GroundDoodadScatter expected = ScatterGroundDoodads(*layer, view, 3, 6, AllCorners(), {}, 1);
    Utility::SetRandomState(42);
    ASSERT_TRUE(PlaceGroundDoodads(object, view, 3, 6, AllCorners(), tree, {}));
    ASSERT_EQ(expected.doodads.size(), 27u);
    EXPECT_EQ(object.vertices.vertexCount, 27u * 3);
    EXPECT_EQ(object.range.indexCount, 27u * 3);
    EXPECT_EQ(object.range.primitiveCount, 27u);
    EXPECT_EQ(object.range.indexBuffer, layer->indexBuffer.Get());
    ASSERT_NE(object.drawCall, nullptr);
    EXPECT_EQ(object.drawCall->tree, &tree);
    // The three minima come first, then the three maxima. Tile (3, 6) starts at 3 x 250 and 6 x
    // 250, and the group is 750 wide; the heights come from the scatter.
    const std::array<float, 6> box = {750, 1500, expected.lowest, 1500, 2250, expected.highest};
    EXPECT_EQ(object.drawCall->box.values, box);
    // Each copy carries its doodad's place (group origin added) in every vertex.
    for (size_t i = 0; i < expected.doodads.size(); ++i) {
        float translation[3];
        // Vertex i x 3 + 1 is the middle one of copy i, and the translation sits 48 bytes into it.
        std::memcpy(translation, object.vertexBuffer->Bytes().data() + (i * 3 + 1) * kDoodadVertexSize + 48, 12);
        EXPECT_FLOAT_EQ(translation[0], expected.doodads[i].x + 750) << i;
        EXPECT_FLOAT_EQ(translation[1], expected.doodads[i].y + 1500) << i;
    }

    // A group with no tile places nothing and keeps no draw call.
    EXPECT_FALSE(PlaceGroundDoodads(object, view, 30, 30, AllCorners(), tree, {}));
    EXPECT_EQ(object.drawCall, nullptr);
}

TEST_F(GroundCoverPlacement, TheStreamersPlacerLocksTheMaskItGets)
{
    // Full tiles with the layer everywhere; the mask is asked for by its path each group.
    struct View : Tiles {
        Resource::Handle<DoodadLayer> layer;
        Resource::Handle<DoodadLayer> DoodadLayerAt(int32_t, int32_t) const override { return layer; }
    } view;
    view.layer = layer;
    const Terrain::SubTile open = OpenSubTile(0);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) view.tiles[{x, y}] = {&open, 0, 0};
    std::vector<std::wstring> asked;
    // The null handle counts as an empty mask. With the layer on every corner all tiles are whole,
    // so the mask does not thin them.
    DoodadStreamer streamer(view, 6, 6, MakeGroundDoodadPlacer(view, [&](const std::wstring& path) {
                                asked.push_back(path);
                                return Resource::Handle<Resource::TextureResource>();
                            }));
    // 6 x 6 tiles make 2 x 2 groups, all near enough to the focus, hence four requests and four
    // objects.
    streamer.Attach(nullptr, tree, device);
    streamer.SetFocus(0, 0);
    EXPECT_EQ(asked, std::vector<std::wstring>(4, L"Art/Textures/masks/mask.dds"));
    ASSERT_EQ(streamer.Placed().size(), 4u);
    for (const auto& [group, object] : streamer.Placed()) {
        ASSERT_NE(object->drawCall, nullptr);
        EXPECT_EQ(object->drawCall->box.values[0], float(group.first) * 750);
    }
    // A mask that cannot be had (a missing file) is an empty mask: the full tiles are still
    // covered, nothing escapes the focus change.
    DoodadStreamer missing(view, 6, 6, MakeGroundDoodadPlacer(view, [](const std::wstring& path)
                                                                  -> Resource::Handle<Resource::TextureResource> {
                               throw std::runtime_error("no file " + std::string(path.begin(), path.end()));
                           }));
    // The lookup throws while SetFocus is placing a group, so four placed groups show that each
    // one carried on past it.
    missing.Attach(nullptr, tree, device);
    EXPECT_NO_THROW(missing.SetFocus(0, 0));
    EXPECT_EQ(missing.Placed().size(), 4u);
}
