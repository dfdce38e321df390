#include "renderer/terrain/DecalGrid.h"

#include "../RendererFiles.h"
#include "Resource/TextureResource.h"
#include "renderer/Material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Renderer;

namespace {

// Ground with one triangle under every cell that asks, so batches fill: each decal's
// square is cut from it.
class FlatGround : public Mesh::GroundGeometryProvider {
public:
    explicit FlatGround(Platform::Device& device)
    {
        device.CreateVertexBuffer(36, 0, 0, Platform::D3DPOOL_SYSTEMMEM, vertices_.Receive());
        device.CreateIndexBuffer(6, 0, Platform::D3DFMT_INDEX16, Platform::D3DPOOL_SYSTEMMEM, indices_.Receive());
        const float positions[9] = {-1e6f, -1e6f, 0, 1e6f, -1e6f, 0, 0, 1e6f, 0};
        void* data = nullptr;
        vertices_->Lock(0, 36, &data, 0);
        std::memcpy(data, positions, 36);
        vertices_->Unlock();
        const uint16_t order[3] = {0, 1, 2};
        indices_->Lock(0, 6, &data, 0);
        std::memcpy(data, order, 6);
        indices_->Unlock();
        Platform::D3DXMatrixIdentity(&piece_.world);
        piece_.vertices = vertices_.Get();
        piece_.indices = indices_.Get();
        piece_.stride = 12;
    }
    int32_t CellsWide() const override { return 100; }
    int32_t CellsHigh() const override { return 100; }
    std::span<const Mesh::GroundPiece> Pieces(int32_t, int32_t) const override { return {&piece_, 1}; }

private:
    Platform::ComPtr<Platform::IDirect3DVertexBuffer9> vertices_;
    Platform::ComPtr<Platform::IDirect3DIndexBuffer9> indices_;
    Mesh::GroundPiece piece_;
};

const std::vector<Mesh::DecalRectangle> kRects = {{0, 0, 1, 1}};

struct DecalWorld {
    Platform::Device device;
    FlatGround ground{device};
    Resource::ResourceManager manager;
    Resource::ResourceHandle blood{manager.Add(std::make_unique<Resource::TextureResource>(L"blood", &manager))};
    Resource::ResourceHandle scorch{manager.Add(std::make_unique<Resource::TextureResource>(L"scorch", &manager))};

    Mesh::Decal At(float x, float y, const Resource::ResourceHandle& material)
    {
        Mesh::Decal d;
        d.material = material;
        d.rects = &kRects;
        d.x = x;
        d.y = y;
        d.size = 10;
        return d;
    }
};

}  // namespace

TEST(DecalGrids, DecalsLandInCellsOfAThousandUnits)
{
    DecalWorld f;
    DecalGrid grid(f.ground, 40, 20);
    EXPECT_EQ(grid.Width(), 11);
    EXPECT_EQ(grid.Height(), 6);
    struct Case {
        float x, y;
        int32_t cell;
    } cases[] = {{999.9f, 0, 0}, {1000, 0, 1}, {-0.5f, 0, 0}, {-1000, 0, -1}, {0, 2500, 22}, {11000, 0, -1}, {0, 6000, -1}, {std::nanf(""), 0, -1}};
    uint16_t expectedId = 1;
    for (const Case& c : cases) {
        const auto [cell, id] = grid.AddDecal(f.At(c.x, c.y, f.blood));
        EXPECT_EQ(cell, c.cell) << c.x << " " << c.y;
        EXPECT_EQ(id, expectedId++);
    }
    // The id is 16-bit: after 65535 decals it comes round.
    for (int i = 0; i < 65535 - 9; ++i) grid.AddDecal(f.At(-5000, 0, f.blood));
    EXPECT_EQ(grid.AddDecal(f.At(-5000, 0, f.blood)).second, 65535);
    EXPECT_EQ(grid.AddDecal(f.At(-5000, 0, f.blood)).second, 0);
    EXPECT_EQ(grid.AddDecal(f.At(-5000, 0, f.blood)).second, 1);
}

TEST(DecalGrids, FocusWindowsAreClamped)
{
    DecalWorld f;
    DecalGrid grid(f.ground, 40, 40);
    struct Case {
        int32_t x, y;
        CellWindow window;
    } cases[] = {{0, 0, {0, 3, 0, 3}}, {40, 40, {8, 11, 8, 11}}, {20, 9, {3, 8, 0, 5}}};
    for (const Case& c : cases) {
        grid.SetFocus(c.x, c.y);
        EXPECT_EQ(grid.Window(), c.window) << c.x << " " << c.y;
    }
}

TEST(DecalGrids, BatchesFollowTheWindowAndAreReused)
{
    DecalWorld f;
    DecalGrid grid(f.ground, 40, 40);
    grid.AddDecal(f.At(625, 625, f.blood));  // cell 0, before attaching (one ground cell)
    grid.SetFocus(0, 0);                              // [0, 3) x [0, 3)
    const float now = 3.0f;
    grid.Attach(f.device, &now);
    ASSERT_NE(grid.SharedIndices(), nullptr);
    // Every batch draws its vertices in order through the shared indices: they must reach
    // the last vertex a full batch can hold.
    EXPECT_EQ(grid.SharedIndices()->Desc().Size, Mesh::kDecalCapacity * 2);
    const std::span<const uint8_t> indices = grid.SharedIndices()->Bytes();
    uint16_t last = 0;
    std::memcpy(&last, indices.data() + (Mesh::kDecalCapacity - 1) * 2, 2);
    EXPECT_EQ(last, Mesh::kDecalCapacity - 1);
    const auto& cell0 = grid.Cell(0);
    ASSERT_EQ(cell0.size(), 1u);
    ASSERT_TRUE(cell0[0].batch);
    EXPECT_EQ(cell0[0].batch->Triangles(), 1u);
    EXPECT_EQ(cell0[0].batch->VertexCount(), 6u);  // the square: the part of the triangle under it
    EXPECT_EQ(cell0[0].batch->timeSource, &now);

    // A new material inside the window gets its batch at once; outside it waits.
    const int32_t inside = grid.AddDecal(f.At(1625, 625, f.scorch)).first;
    const int32_t outside = grid.AddDecal(f.At(8625, 8625, f.scorch)).first;
    EXPECT_TRUE(grid.Cell(inside)[0].batch);
    EXPECT_FALSE(grid.Cell(outside)[0].batch);

    // Moving far away pools the two batches; the far group takes one of them back.
    grid.SetFocus(40, 40);
    EXPECT_FALSE(grid.Cell(0)[0].batch);
    EXPECT_FALSE(grid.Cell(inside)[0].batch);
    ASSERT_TRUE(grid.Cell(outside)[0].batch);
    EXPECT_EQ(grid.Cell(outside)[0].batch->VertexCount(), 6u);
    EXPECT_EQ(grid.PooledBatches(), 1u);

    grid.Detach();
    EXPECT_FALSE(grid.Cell(outside)[0].batch);
    EXPECT_EQ(grid.PooledBatches(), 0u);
    EXPECT_EQ(grid.SharedIndices(), nullptr);
}

class DecalDrawing : public RendererTest::ContentFolder {};

TEST_F(DecalDrawing, BatchesDrawThroughDecalDrawCallsInTheTree)
{
    WriteText("decal.mat", L"Version 3 BlendMode AlphaTest");
    DecalWorld f;
    const Resource::ResourceHandle material(
        f.manager.Add(std::make_unique<Materials::MaterialResource>(L"decal.mat", &f.manager)));
    const Materials::Material& decalMaterial = static_cast<Materials::MaterialResource&>(*material.Get()).material;
    CullingQuadtree tree(1000, 0, 0, 10000, 10000);
    DecalGrid grid(f.ground, 40, 40);
    grid.AddDecal(f.At(625, 625, material));
    Mesh::Decal bare = f.At(1625, 625, f.blood);
    bare.rects = nullptr;  // builds nothing
    const int32_t bareCell = grid.AddDecal(bare).first;
    grid.SetFocus(0, 0);
    const float now = 1.0f;
    grid.Attach(f.device, &now, &tree);

    const Mesh::DecalBatch& batch = *grid.Cell(0)[0].batch;
    ASSERT_TRUE(batch.drawCall);
    const DrawCalls::DecalDrawCall& call = *batch.drawCall;
    EXPECT_EQ(call.tree, &tree);
    EXPECT_EQ(call.indexBuffer.Parameter(), &batch.range);
    EXPECT_EQ(call.vertexBuffer.Parameter(), &batch.vertexParameter);
    EXPECT_EQ(call.material.Parameter(), &decalMaterial);
    EXPECT_EQ(call.BlendMode(), 3);
    EXPECT_EQ(call.box.values, batch.Bounds().values);
    EXPECT_EQ(decalMaterial.users.size(), 1u);

    // An empty batch has no draw call until a decal builds something; a material that
    // is no material file draws opaque without one.
    ASSERT_TRUE(grid.Cell(bareCell)[0].batch);
    EXPECT_FALSE(grid.Cell(bareCell)[0].batch->drawCall);
    grid.AddDecal(f.At(1625, 625, f.blood));
    const auto& late = grid.Cell(bareCell)[0].batch->drawCall;
    ASSERT_TRUE(late);
    EXPECT_EQ(late->tree, &tree);
    EXPECT_EQ(late->material.Parameter(), nullptr);
    EXPECT_EQ(late->BlendMode(), 1);

    // Pooled batches lose their draw calls and let go of the material.
    grid.SetFocus(40, 40);
    EXPECT_TRUE(decalMaterial.users.empty());
    grid.SetFocus(0, 0);
    ASSERT_TRUE(grid.Cell(0)[0].batch->drawCall);
    EXPECT_EQ(grid.Cell(0)[0].batch->drawCall->material.Parameter(), &decalMaterial);

    // Without a tree the batches are built but draw nothing.
    grid.Detach();
    EXPECT_TRUE(decalMaterial.users.empty());
    grid.Attach(f.device, &now);
    ASSERT_TRUE(grid.Cell(0)[0].batch);
    EXPECT_EQ(grid.Cell(0)[0].batch->VertexCount(), 6u);
    EXPECT_FALSE(grid.Cell(0)[0].batch->drawCall);
}
