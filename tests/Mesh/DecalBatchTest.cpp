#include "Mesh/DecalBatch.h"

#include "app/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

using namespace Mesh;
using Platform::D3DXVECTOR2;
using Platform::D3DXVECTOR3;

namespace {

// Ground of readable position-only pieces, by cell; it notes which cells were asked for.
class TestGround : public GroundGeometryProvider {
public:
    explicit TestGround(Platform::Device& device) : device_(device) {}

    void Add(int32_t cx, int32_t cy, const std::vector<D3DXVECTOR3>& triangles, float tx = 0)
    {
        Platform::ComPtr<Platform::IDirect3DVertexBuffer9> vb;
        Platform::ComPtr<Platform::IDirect3DIndexBuffer9> ib;
        const auto count = static_cast<uint32_t>(triangles.size());
        device_.CreateVertexBuffer(count * 12, 0, 0, Platform::D3DPOOL_SYSTEMMEM, vb.Receive());
        device_.CreateIndexBuffer(count * 2, 0, Platform::D3DFMT_INDEX16, Platform::D3DPOOL_SYSTEMMEM, ib.Receive());
        void* data = nullptr;
        vb->Lock(0, count * 12, &data, 0);
        std::memcpy(data, triangles.data(), count * 12);
        vb->Unlock();
        ib->Lock(0, count * 2, &data, 0);
        for (uint16_t i = 0; i < count; ++i) std::memcpy(static_cast<uint8_t*>(data) + i * 2, &i, 2);
        ib->Unlock();
        GroundPiece piece;
        Platform::D3DXMatrixTranslation(&piece.world, tx, 0, 0);
        piece.vertices = vb.Get();
        piece.indices = ib.Get();
        piece.stride = 12;
        piece.box.values = {tx, 0, 0, tx + 10, 10, 1};  // where the piece stands
        buffers_.emplace_back(vb, ib);
        cells_[{cx, cy}].push_back(piece);
    }
    int32_t CellsWide() const override { return 100; }
    int32_t CellsHigh() const override { return 100; }
    std::span<const GroundPiece> Pieces(int32_t cx, int32_t cy) const override
    {
        asked.emplace_back(cx, cy);
        const auto found = cells_.find({cx, cy});
        return found == cells_.end() ? std::span<const GroundPiece>() : std::span<const GroundPiece>(found->second);
    }

    mutable std::vector<std::pair<int32_t, int32_t>> asked;

private:
    Platform::Device& device_;
    std::map<std::pair<int32_t, int32_t>, std::vector<GroundPiece>> cells_;
    std::vector<std::pair<Platform::ComPtr<Platform::IDirect3DVertexBuffer9>,
                          Platform::ComPtr<Platform::IDirect3DIndexBuffer9>>>
        buffers_;
};

const std::vector<DecalRectangle> kRects = {{0.5f, 0.25f, 1.0f, 0.75f}};

Decal At(float x, float y, float size, float angle = 0, uint8_t flip = 0)
{
    Decal d;
    d.rects = &kRects;
    d.x = x;
    d.y = y;
    d.size = size;
    d.angle = angle;
    d.flip = flip;
    d.fadeInTime = 2.5f;
    return d;
}

float FloatAt(const DecalBatch& batch, uint32_t vertex, uint32_t offset)
{
    float v;
    std::memcpy(&v, batch.Buffer()->Bytes().data() + vertex * kDecalVertexSize + offset, 4);
    return v;
}

}  // namespace

TEST(DecalGeometry, TheSquareVisitsTheCellsOfItsRotatedExtent)
{
    Platform::Device device;
    TestGround ground(device);
    DecalBatch batch(device, ground, nullptr);
    batch.AddDecal(At(375, 375, 100));
    EXPECT_EQ(ground.asked.size(), 1u);  // 275..475: cell 1 only
    ground.asked.clear();
    batch.AddDecal(At(375, 375, 100, std::numbers::pi_v<float> / 4));
    EXPECT_EQ(ground.asked.size(), 9u);  // 233.6..516.4: cells 0 to 2
    EXPECT_EQ(ground.asked.front(), (std::pair<int32_t, int32_t>{0, 0}));
    EXPECT_EQ(batch.VertexCount(), 0u);  // no ground there

    // Off the map nothing is asked for; a huge decal is held to the map's cells.
    ground.asked.clear();
    batch.AddDecal(At(-5000, 375, 100));
    EXPECT_TRUE(ground.asked.empty());
    batch.AddDecal(At(0, 0, 1e30f));
    EXPECT_EQ(ground.asked.size(), 100u * 100u);
}

TEST(DecalGeometry, TrianglesAreTakenByEdgeOrByTheCentre)
{
    struct Case {
        std::vector<D3DXVECTOR3> triangle;
        bool taken;
    } cases[] = {
        {{{-10000, -10000, 0}, {10000, -10000, 0}, {0, 10000, 0}}, true},  // contains the centre, edges far away
        {{{25, 0, 0}, {0, 25, 0}, {30, 30, 0}}, false},                    // passes just outside the corner
        {{{19, 0, 0}, {0, 19, 0}, {30, 30, 0}}, true},                     // cuts the corner
        {{{5, 5, 0}, {6, 5, 0}, {5, 6, 0}}, true},                         // wholly inside
        {{{-30, 11, 0}, {30, 11, 0}, {0, 40, 0}}, false},                  // just beyond one side
    };
    for (const Case& c : cases) {
        Platform::Device device;
        TestGround ground(device);
        ground.Add(0, 0, c.triangle);
        DecalBatch batch(device, ground, nullptr);
        batch.AddDecal(At(0, 0, 10));
        EXPECT_EQ(batch.VertexCount(), c.taken ? 3u : 0u) << c.triangle[0].x << " " << c.triangle[0].y;
        EXPECT_EQ(batch.range.indexCount, batch.VertexCount());
    }
    EXPECT_TRUE(SegmentMeetsSquare(1, {-5, 0}, {5, 0}));
    EXPECT_FALSE(SegmentMeetsSquare(1, {-5, 2}, {5, 2}));
    EXPECT_TRUE(OriginInTriangle({-1, -1}, {1, -1}, {0, 1}));
    EXPECT_FALSE(OriginInTriangle({1, 1}, {2, 1}, {1, 2}));
}

TEST(DecalGeometry, VerticesCarryTheDecalsCoordinatesAndFlip)
{
    Platform::Device device;
    TestGround ground(device);
    ground.Add(0, 0, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, 5.0f);
    const float now = 7.0f;
    for (uint8_t flip : {uint8_t(0), uint8_t(1)}) {
        DecalBatch batch(device, ground, nullptr);
        batch.timeSource = flip ? &now : nullptr;
        batch.AddDecal(At(5, 0, 10, 0, flip));
        ASSERT_EQ(batch.VertexCount(), 3u);
        EXPECT_EQ(FloatAt(batch, 0, 0), 5.0f);  // the ground vertex moved by its piece
        // dx = 0 at the first vertex: u in the middle of the rectangle either way; the
        // second vertex (x = 15) lies at u = -10 unflipped, +10 flipped.
        EXPECT_EQ(FloatAt(batch, 0, 28), 0.75f);
        EXPECT_EQ(FloatAt(batch, 1, 28), flip ? 1.0f : 0.5f);
        EXPECT_EQ(FloatAt(batch, 0, 24), flip ? -1.0f : 1.0f);  // handedness
        EXPECT_EQ(FloatAt(batch, 0, 12), flip ? 1.0f : -1.0f);  // tangent x
        EXPECT_EQ(FloatAt(batch, 2, 36), 0.5f);                 // the rectangle
        EXPECT_EQ(FloatAt(batch, 2, 52), flip ? 7.0f : 0.0f);   // build time
        EXPECT_EQ(FloatAt(batch, 2, 56), 2.5f);                 // fade-in
        // The piece's box as it stands, not moved once more by the piece's place.
        EXPECT_EQ(batch.Bounds().values[0], 5.0f);
        EXPECT_EQ(batch.Bounds().values[3], 15.0f);
    }
}

TEST(DecalGeometry, ABatchHoldsTwoHundredTriangles)
{
    Platform::Device device;
    TestGround ground(device);
    std::vector<D3DXVECTOR3> many;
    for (int i = 0; i < 250; ++i) many.insert(many.end(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    ground.Add(0, 0, many);
    DecalBatch batch(device, ground, nullptr);
    batch.AddDecal(At(0, 0, 10));
    EXPECT_EQ(batch.VertexCount(), 600u);
    batch.AddDecal(At(0, 0, 10));
    EXPECT_EQ(batch.VertexCount(), 600u);
    EXPECT_EQ(batch.range.primitiveCount, 200u);
    batch.Reset();
    EXPECT_EQ(batch.VertexCount(), 0u);
    EXPECT_EQ(batch.Bounds().values[0], std::numeric_limits<float>::infinity());
}
