#include "Mesh/DecalBatch.h"

#include "app/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <tuple>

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
        EXPECT_EQ(batch.Triangles(), c.taken ? 1u : 0u) << c.triangle[0].x << " " << c.triangle[0].y;
        EXPECT_EQ(batch.VertexCount() > 0, c.taken);
        EXPECT_EQ(batch.VertexCount() % 3, 0u);
        EXPECT_EQ(batch.range.indexCount, batch.VertexCount());
        EXPECT_EQ(batch.range.primitiveCount, batch.VertexCount() / 3);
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
        // The box of the triangle as it stands, not moved once more by the piece's place.
        EXPECT_EQ(batch.Bounds().values[0], 5.0f);
        EXPECT_EQ(batch.Bounds().values[3], 15.0f);
        EXPECT_EQ(batch.Bounds().values[4], 10.0f);
    }
}

namespace {

struct Written {
    D3DXVECTOR3 at;
    float u, v;  // texture coordinates
};

std::vector<Written> Vertices(const DecalBatch& batch)
{
    std::vector<Written> out;
    for (uint32_t i = 0; i < batch.VertexCount(); ++i)
        out.push_back({{FloatAt(batch, i, 0), FloatAt(batch, i, 4), FloatAt(batch, i, 8)},
                       FloatAt(batch, i, 28),
                       FloatAt(batch, i, 32)});
    return out;
}

// Twice the signed area of a, b, c in x, y.
float Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float x, float y)
{
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// Inside a triangle of either winding, by `margin` at least.
bool InTriangle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, float x, float y, float margin)
{
    const float turn = Cross(a, b, c.x, c.y) > 0 ? 1.0f : -1.0f;
    const auto side = [&](const D3DXVECTOR3& p, const D3DXVECTOR3& q) {
        return turn * Cross(p, q, x, y) / std::hypot(q.x - p.x, q.y - p.y);
    };
    return side(a, b) > margin && side(b, c) > margin && side(c, a) > margin;
}

}  // namespace

// Only the part of a ground triangle inside the square is written: sampled over the
// square, a point is drawn exactly where the ground triangle lies, each corner written
// stands on the ground's plane and carries the texture coordinates of where it stands.
TEST(DecalGeometry, TrianglesAreCutToTheSquare)
{
    struct Case {
        const char* name;
        std::vector<D3DXVECTOR3> triangle;
        float angle;
        uint32_t vertices;  // 0: not checked
    } cases[] = {
        {"holds the square", {{-100, -100, 0}, {100, -100, 0}, {0, 100, 0}}, 0, 6},
        {"cuts three corners off", {{0, 13, 0}, {-13, -6, 0}, {13, -6, 0}}, 0, 12},
        {"holds a corner of the square", {{5, 5, 0}, {30, 5, 0}, {5, 30, 0}}, 0, 6},
        {"wholly inside", {{1, 1, 0}, {4, 1, 0}, {1, 4, 0}}, 0, 3},
        {"sloped, under a turned square", {{-40, -3, 0}, {25, -20, 40}, {8, 30, -20}}, 0.6f, 0},
        {"sloped, flipped and turned", {{-2, -30, 5}, {30, 0, 10}, {-30, 20, -5}}, 2.2f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint8_t flip : {uint8_t(0), uint8_t(1)}) {
            Platform::Device device;
            TestGround ground(device);
            ground.Add(0, 0, c.triangle);
            DecalBatch batch(device, ground, nullptr);
            const Decal decal = At(0, 0, 10, c.angle, flip);
            batch.AddDecal(decal);
            const std::vector<Written> written = Vertices(batch);
            if (c.vertices != 0) {
                EXPECT_EQ(written.size(), c.vertices);
            }
            ASSERT_EQ(written.size() % 3, 0u);
            const float sn = std::sin(c.angle), cs = std::cos(c.angle), f = flip ? -1.0f : 1.0f;
            const auto& [a, b, t] = std::tie(c.triangle[0], c.triangle[1], c.triangle[2]);
            // The ground's plane: z = pz + gx x + gy y.
            const float det = Cross(a, b, t.x, t.y);
            const float gx = ((b.z - a.z) * (t.y - a.y) - (t.z - a.z) * (b.y - a.y)) / det;
            const float gy = ((t.z - a.z) * (b.x - a.x) - (b.z - a.z) * (t.x - a.x)) / det;
            for (const Written& w : written) {
                EXPECT_NEAR(w.at.z, a.z + gx * (w.at.x - a.x) + gy * (w.at.y - a.y), 1e-3f);
                const float dx = -w.at.x, dy = -w.at.y;
                const float u = (cs * dx + sn * dy) * f, v = cs * dy - sn * dx;
                EXPECT_LE(std::max(std::fabs(u), std::fabs(v)), 10.0f + 1e-3f);
                EXPECT_NEAR(w.u, (u / 20 + 0.5f) * 0.5f + 0.5f, 1e-5f);
                EXPECT_NEAR(w.v, (v / 20 + 0.5f) * 0.5f + 0.25f, 1e-5f);
            }
            size_t covered = 0, wrong = 0;
            for (int i = 0; i < 100; ++i) {
                for (int j = 0; j < 100; ++j) {
                    // A point of the square, in u, v and on the ground.
                    const float u = -10 + 0.2f * (float(i) + 0.5f), v = -10 + 0.2f * (float(j) + 0.5f);
                    const float du = u * f;
                    const float x = -(cs * du - sn * v), y = -(sn * du + cs * v);
                    const bool onGround = InTriangle(a, b, t, x, y, 0.01f);
                    if (!onGround && InTriangle(a, b, t, x, y, -0.01f)) continue;  // on its edge
                    bool drawn = false;
                    for (size_t k = 0; k < written.size() && !drawn; k += 3)
                        drawn = InTriangle(written[k].at, written[k + 1].at, written[k + 2].at, x, y, -0.01f);
                    covered += drawn;
                    wrong += drawn != onGround;
                }
            }
            EXPECT_EQ(wrong, 0u);
            EXPECT_GT(covered, 0u);
        }
    }
}

// A batch takes 200 ground triangles, however many pieces they are cut into. A decal
// that would pass them is left out whole and the batch takes nothing more.
TEST(DecalGeometry, ABatchHoldsTwoHundredTrianglesOfWholeDecals)
{
    const auto copies = [](int count, std::vector<D3DXVECTOR3> triangle) {
        std::vector<D3DXVECTOR3> all;
        for (int i = 0; i < count; ++i) all.insert(all.end(), triangle.begin(), triangle.end());
        return all;
    };
    Platform::Device device;
    TestGround ground(device);
    ground.Add(0, 0, copies(150, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    ground.Add(0, 0, copies(60, {{100, 0, 0}, {101, 0, 0}, {100, 1, 0}}));
    ground.Add(0, 0, copies(10, {{200, 0, 0}, {201, 0, 0}, {200, 1, 0}}));
    DecalBatch batch(device, ground, nullptr);
    batch.AddDecal(At(0, 0, 10));
    EXPECT_EQ(batch.Triangles(), 150u);
    EXPECT_EQ(batch.VertexCount(), 450u);
    batch.AddDecal(At(100, 0, 10));  // 60 more would be 210
    EXPECT_EQ(batch.Triangles(), 150u);
    EXPECT_EQ(batch.VertexCount(), 450u);
    EXPECT_EQ(batch.range.primitiveCount, 150u);
    EXPECT_EQ(batch.Bounds().values[3], 1.0f);  // nothing of the decal left out
    EXPECT_TRUE(batch.Full());
    batch.AddDecal(At(200, 0, 10));  // would fit, but the batch is full
    EXPECT_EQ(batch.Triangles(), 150u);
    batch.Reset();
    EXPECT_FALSE(batch.Full());
    EXPECT_EQ(batch.VertexCount(), 0u);
    EXPECT_EQ(batch.Bounds().values[0], std::numeric_limits<float>::infinity());
    batch.AddDecal(At(200, 0, 10));
    EXPECT_EQ(batch.Triangles(), 10u);

    // A triangle cut into four pieces, 200 times: the buffer holds them all.
    TestGround cut(device);
    cut.Add(0, 0, copies(201, {{0, 13, 0}, {-13, -6, 0}, {13, -6, 0}}));
    DecalBatch most(device, cut, nullptr);
    most.AddDecal(At(0, 0, 10));
    EXPECT_EQ(most.VertexCount(), 0u);  // 201 triangles: never a part of a decal
    TestGround cut200(device);
    cut200.Add(0, 0, copies(200, {{0, 13, 0}, {-13, -6, 0}, {13, -6, 0}}));
    DecalBatch exactly(device, cut200, nullptr);
    exactly.AddDecal(At(0, 0, 10));
    EXPECT_EQ(exactly.Triangles(), 200u);
    EXPECT_EQ(exactly.VertexCount(), 200u * 12u);
    EXPECT_TRUE(exactly.Full());
    EXPECT_LE(exactly.VertexCount(), kDecalCapacity);
}
