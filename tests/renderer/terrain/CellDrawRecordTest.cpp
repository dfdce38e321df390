#include "renderer/terrain/CellDrawRecord.h"

#include "Resource/TextureResource.h"
#include "terrain/TileMap.h"

#include <gtest/gtest.h>

using namespace Renderer;
using Platform::D3DXVECTOR3;

namespace {

D3DXVECTOR3 Place(const CellDrawRecord& record, D3DXVECTOR3 v)
{
    D3DXVec3TransformCoord(&v, &v, &record.worldTransform.value);
    return v;
}

Mesh::TileMeshSegment Segment(const wchar_t* material, uint32_t start, uint32_t count, float x)
{
    Mesh::TileMeshSegment s;
    s.materialPath = material;
    s.startIndex = start;
    s.indexCount = count;
    s.box.values = {x, 0, 0, x + 10, 10, 10};
    return s;
}

}  // namespace

TEST(CellDrawRecords, TransformPlacesMirrorsAndLiftsTheTile)
{
    struct Case {
        uint32_t orientation;
        int32_t x, y, height;
        D3DXVECTOR3 local;
        D3DXVECTOR3 placed;
        uint32_t cull;
        float tangent;
    } cases[] = {
        {5, 2, 3, 0, {0, 0, 0}, {750, 1000, 0}, 2, -1},
        {0, 2, 3, 0, {0, 0, 0}, {500, 750, 0}, 3, 1},
        {1, 0, 0, 0, {250, 0, 0}, {250, 250, 0}, 3, 1},
        {4, 0, 0, 2, {0, 0, 0}, {250, 0, -250}, 2, -1},
    };
    for (const Case& c : cases) {
        CellDrawRecord record;
        record.SetTransform(c.orientation, c.x, c.y, c.height);
        const D3DXVECTOR3 p = Place(record, c.local);
        EXPECT_NEAR(p.x, c.placed.x, 1e-3) << c.orientation;
        EXPECT_NEAR(p.y, c.placed.y, 1e-3) << c.orientation;
        EXPECT_NEAR(p.z, c.placed.z, 1e-3) << c.orientation;
        EXPECT_EQ(record.cullMode.state, 22u);
        EXPECT_EQ(record.cullMode.value, c.cull);
        EXPECT_EQ(record.tangentSign.value, c.tangent);
    }
    // The storey height of the area sets the height step.
    const uint32_t saved = Terrain::CurrentStoreyHeight;
    Terrain::CurrentStoreyHeight = 32;
    CellDrawRecord record;
    record.SetTransform(0, 0, 0, 1);
    EXPECT_NEAR(Place(record, {0, 0, 0}).z, -250.0f, 1e-3);
    Terrain::CurrentStoreyHeight = saved;
}

TEST(CellDrawRecords, BatchesAreRunsOfOneMaterial)
{
    struct Case {
        std::vector<Mesh::TileMeshSegment> segments;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
    } cases[] = {
        {{Segment(L"A", 0, 3, 0), Segment(L"A", 3, 6, 20), Segment(L"B", 9, 3, 0)}, {{0, 9}, {9, 3}}},
        {{Segment(L"A", 0, 3, 0), Segment(L"B", 3, 3, 0), Segment(L"A", 6, 3, 0)}, {{0, 3}, {3, 3}, {6, 3}}},
        // Not back to back: a range over both would draw the indices between them.
        {{Segment(L"A", 0, 3, 0), Segment(L"A", 6, 3, 0)}, {{0, 3}, {6, 3}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<CellBatch> batches = BuildCellBatches(c.segments);
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        for (const CellBatch& b : batches) ranges.emplace_back(b.startIndex, b.indexCount);
        EXPECT_EQ(ranges, c.ranges);
    }
    const auto merged = BuildCellBatches({Segment(L"A", 0, 3, 0), Segment(L"A", 3, 6, 20)});
    EXPECT_EQ(merged[0].primitiveCount, 3u);
    EXPECT_EQ(merged[0].box.values, (std::array<float, 6>{0, 0, 0, 30, 10, 10}));
}

TEST(CellDrawRecords, GroundBlendKeepsTheLayoutOrNothing)
{
    Resource::ResourceManager manager;
    const auto make = [&](const wchar_t* name) {
        return Resource::ResourceHandle(manager.Add(std::make_unique<Resource::TextureResource>(name, &manager)));
    };
    const Resource::ResourceHandle a = make(L"A"), b = make(L"B");
    CellDrawRecord record;
    // No tile mesh: nothing is chosen.
    record.SetGroundBlend({a, a, b, b}, {}, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0);
    EXPECT_TRUE(record.groundMaterials.empty());

    record.tileMesh = Resource::Handle<Mesh::TileMeshResource>(
        manager.Add(std::make_unique<Mesh::TileMeshResource>(L"t.tgm", &manager)));
    record.tileMesh->mesh.groundVertices.vertexCount = 3;
    record.SetGroundBlend({a, a, b, b}, {}, 1, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 1, 0);
    EXPECT_EQ(record.groundLayout, 1);
    EXPECT_EQ(record.groundMaterials, (std::vector<Resource::ResourceHandle>{a, b}));
    EXPECT_EQ(record.blend1a.value.z, 0.3125f);
    EXPECT_EQ(record.blend2a.value.z, 0.0f);  // one pair stored

    // Group 1 without a user mask on the first ground segment: refused, record unchanged.
    EXPECT_THROW(record.SetGroundBlend({a, a, a, a}, {}, 1, 0, {0, 0, 1, 1}, {0, 0, 0, 0}, 1, 0),
                 DrawCalls::Terrain::MaterialLayoutUnsupported);
    EXPECT_EQ(record.groundLayout, 1);
    EXPECT_EQ(record.groundMaterials.size(), 2u);
}
