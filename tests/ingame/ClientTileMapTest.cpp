#include "animation/GraphicsResources.h"
#include "data/DataTable.h"
#include "data/WorldAreas.h"
#include "file/PackFile.h"
#include "ingame/ClientWorld.h"
#include "objects/AnimatedObjectType.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/TestComponents.h"
#include "renderer/CullingQuadtree.h"
#include "renderer/Scene.h"
#include "app/Random.h"
#include "renderer/terrain/DoodadLayer.h"
#include "support/TestSupport.h"
#include "terrain/GroundType.h"
#include "terrain/Tile.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class ClientTileMaps : public ::testing::Test, public TestObjects::ObjectFilesFixture {
protected:
    Resource::ResourceManager manager_;
    InGame::ClientWorld world_;
};

}  // namespace

TEST_F(ClientTileMaps, DrawDataIsSizedWithTheMap)
{
    struct Case {
        int32_t width, height;
        int32_t decalsWide, decalsHigh, groupsWide, groupsHigh;
    };
    for (const Case& c : {Case{10, 7, 3, 2, 3, 2}, Case{0, 0, 1, 1, 0, 0}, Case{12, 3, 4, 1, 4, 1}}) {
        InGame::ClientTileMap& map = world_.CreateTileMap(c.width, c.height);
        EXPECT_EQ(map.Decals().Width(), c.decalsWide) << c.width;
        EXPECT_EQ(map.Decals().Height(), c.decalsHigh) << c.width;
        EXPECT_EQ(map.Doodads().GroupsWide(), c.groupsWide) << c.width;
        EXPECT_EQ(map.Doodads().GroupsHigh(), c.groupsHigh) << c.width;
    }
    // Terrain generation resizes through the tile map: the corners follow.
    InGame::ClientTileMap& map = world_.CreateTileMap(2, 2);
    map.SetSize(10, 7);
    EXPECT_EQ(map.Decals().Width(), 3);
    EXPECT_EQ(map.Doodads().GroupsWide(), 3);
    const Resource::ResourceHandle material{manager_.Add(std::make_unique<Resource::LoadedResource>(L"m", &manager_))};
    map.SetCornerMaterial(10, 7, material, {});   // the last of 11 x 8 corners
    map.SetCornerMaterial(11, 7, material, {});   // outside: skipped
    map.SetStreamGround(9, 6, material);
    map.SetStreamGround(10, 6, material);
    EXPECT_EQ(map.CornerMaterial(10, 7), material);
    EXPECT_FALSE(map.CornerMaterial(11, 7));
    EXPECT_FALSE(map.CornerMaterial(9, 7));
    EXPECT_EQ(map.StreamGround(9, 6), material);
    EXPECT_FALSE(map.StreamGround(10, 6));
}

TEST(ReskinMeshPath, TheVariantLivesBesideTheTileInItsReskinsFolder)
{
    EXPECT_EQ(InGame::ReskinMeshPath(L"Art/Models/Terrain/floor.tgm", L"ice"),
              L"Art/Models/Terrain/alttiles/ice/ice_floor.tgm");
    EXPECT_EQ(InGame::ReskinMeshPath(L"floor.tgm", L"ice"), L"alttiles/ice/ice_floor.tgm");
}

TEST_F(ClientTileMaps, TilesDrawTheirPartsMeshOrItsReskinVariant)
{
    InGame::ClientTileMap& map = world_.CreateTileMap(4, 4);
    Terrain::SubTile floor;
    floor.partName = L"Art/Terrain/floor.tgm";
    Terrain::SubTile wall;
    wall.partName = L"Art/Terrain/wall.tgm";
    Terrain::SubTile ring;
    ring.partName = L"Art/Terrain/ring.tgm";
    Write("Art/Terrain/floor.tgm", L"v");
    Write("Art/Terrain/wall.tgm", L"v");
    Write("Art/Terrain/alttiles/ice/ice_wall.tgm", L"v");
    map.reskin = L"ice";
    map.SetTile(1, 2, {{}, &floor}, 1, 2);
    map.SetTile(2, 2, {{}, &wall}, 0, 0);
    map.SetTile(3, 2, {{}, &floor}, 0, 0);
    // A part whose mesh is missing draws nothing (and is looked for once).
    map.SetTile(0, 0, {{}, &ring}, 0, 0);
    map.SetTile(0, 1, {{}, &ring}, 0, 0);
    EXPECT_FALSE(map.DrawRecord(0, 0).tileMesh);
    EXPECT_FALSE(map.DrawRecord(0, 1).tileMesh);
    ASSERT_TRUE(map.DrawRecord(1, 2).tileMesh);
    EXPECT_EQ(map.DrawRecord(1, 2).tileMesh->Name(), L"Art/Terrain/floor.tgm");
    EXPECT_EQ(map.DrawRecord(2, 2).tileMesh->Name(), L"Art/Terrain/alttiles/ice/ice_wall.tgm");
    // The missing variant is looked for once.
    EXPECT_EQ(map.TilesWithoutVariant(), (std::set<std::wstring>{L"Art/Terrain/floor.tgm", L"Art/Terrain/ring.tgm"}));
    // The record stands at its cell: turned, at its height.
    const auto& m = map.DrawRecord(1, 2).worldTransform.value;
    const auto& n = map.DrawRecord(3, 2).worldTransform.value;
    EXPECT_NE(m.m[3][0], n.m[3][0]);
    EXPECT_NE(m.m[3][2], n.m[3][2]);
    EXPECT_NE(m.m[0][0], n.m[0][0]);
    // Runs of one part share a lookup, but never across a change of reskin.
    map.SetTile(3, 3, {{}, &wall}, 0, 0);
    map.reskin.clear();
    map.SetTile(0, 3, {{}, &wall}, 0, 0);
    EXPECT_EQ(map.DrawRecord(3, 3).tileMesh->Name(), L"Art/Terrain/alttiles/ice/ice_wall.tgm");
    EXPECT_EQ(map.DrawRecord(0, 3).tileMesh->Name(), L"Art/Terrain/wall.tgm");
    map.SetTile(1, 2, {}, 0, 0);
    EXPECT_FALSE(map.DrawRecord(1, 2).tileMesh);
    EXPECT_FALSE(map.DrawRecord(7, 7).tileMesh);
}

TEST_F(ClientTileMaps, RoofsFadeWhileThePlayerStandsAtAHideRoofCorner)
{
    Write("Metadata/roof.gt", L"Roof 1 1 1 1 0 \"HideRoof\"");
    Write("Metadata/grass.gt", L"Grass 1 1 1 1 0 \"Grass\"");
    InGame::ClientTileMap& map = world_.CreateTileMap(8, 8);
    map.SetCorner(2, 2, Terrain::GetGroundTypeResource(L"Metadata/roof.gt"), true);
    map.SetCorner(5, 5, Terrain::GetGroundTypeResource(L"Metadata/grass.gt"), true);
    ASSERT_NE(map.RoofFadeFeature(), nullptr);
    const int32_t underRoof = 2 * 23 - 11;   // (35 + 11) / 23 = corner 2
    const int32_t outside = 5 * 23;

    // Not attached: the focus moves but the roofs stay.
    map.UpdateActiveWindow(underRoof, underRoof);
    EXPECT_EQ(map.RoofFadeState(), InGame::ClientTileMap::RoofIdle);

    Renderer::Scene scene;
    Renderer::CullingQuadtree tree(250.0f, 0.0f, 0.0f, 2000.0f, 2000.0f);
    map.Activate(tree, scene, nullptr);
    map.UpdateActiveWindow(underRoof, underRoof);
    EXPECT_EQ(map.RoofFadeState(), InGame::ClientTileMap::RoofFadingOut);
    std::vector<float> opacities{map.RoofOpacity()};
    for (int i = 0; i < 2; ++i) {
        map.Update(0.3f);
        opacities.push_back(map.RoofOpacity());
    }
    EXPECT_FLOAT_EQ(opacities[0], 1.0f);
    EXPECT_FLOAT_EQ(opacities[1], 0.4f);
    EXPECT_FLOAT_EQ(opacities[2], 0.0f);

    // Leaving and coming back before the fade-in ends: fading out again.
    map.UpdateActiveWindow(outside, outside);
    EXPECT_EQ(map.RoofFadeState(), InGame::ClientTileMap::RoofFadingIn);
    map.Update(0.25f);
    EXPECT_FLOAT_EQ(map.RoofOpacity(), 0.5f);
    map.UpdateActiveWindow(underRoof + 5, underRoof);   // corner 2 still
    EXPECT_EQ(map.RoofFadeState(), InGame::ClientTileMap::RoofFadingOut);
    map.UpdateActiveWindow(outside, outside);
    map.Update(0.25f);
    map.Update(0.25f);   // back at exactly 1: idle
    EXPECT_FLOAT_EQ(map.RoofOpacity(), 1.0f);
    EXPECT_EQ(map.RoofFadeState(), InGame::ClientTileMap::RoofIdle);

    map.UpdateActiveWindow(underRoof, underRoof);
    map.Deactivate();
    EXPECT_EQ(map.RoofFadeState(), InGame::ClientTileMap::RoofIdle);
    EXPECT_FALSE(map.Attached());
}

TEST_F(ClientTileMaps, TheFocusMovesTheDecalWindow)
{
    InGame::ClientTileMap& map = world_.CreateTileMap(40, 40);
    map.UpdateActiveWindow(20 * 23, 12 * 23);
    // Decal cells of four tiles: [5 - 2, 5 + 3) x [3 - 2, 3 + 3).
    EXPECT_EQ(map.Decals().Window(), (Renderer::CellWindow{3, 8, 1, 6}));
    map.UpdateActiveWindow(0, 39 * 23);
    EXPECT_EQ(map.Decals().Window(), (Renderer::CellWindow{0, 3, 7, 11}));
}

namespace {

// The sample content pack as the process's pack while it lives.
class SamplePack {
public:
    SamplePack() : pack_(File::PackFile::Open((TestSupport::BuildDir() / "Content.dskp").wstring(), false))
    {
        File::SetProcessPack(pack_.get());
    }
    ~SamplePack() { File::SetProcessPack(nullptr); }

private:
    std::unique_ptr<File::PackFile> pack_;
};

// The sample content pack with a device: the generated sample areas, drawn.
class SampleAreaDrawing : public ::testing::Test {
protected:
    SampleAreaDrawing() { Resource::GetGraphicsResourceManager().OnDeviceCreated(device_); }
    ~SampleAreaDrawing() override
    {
        world_.reset();
        Resource::GetGraphicsResourceManager().OnDeviceDestroyed();
        Resource::CollectGarbage(0);
    }

    InGame::ClientTileMap& Load(const wchar_t* area, uint32_t seed)
    {
        const auto areas = Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager());
        world_->LoadArea(areas->FindById(area), seed, Stats::SortedStatList());
        return *world_->GetClientTileMap();
    }

    // Attached to the scene with the player in the middle of the map.
    void Attach(InGame::ClientTileMap& map, Renderer::CullingQuadtree& tree, Renderer::Scene& scene)
    {
        map.Activate(tree, scene, &device_);
        map.UpdateActiveWindow(map.Width() * 23 / 2, map.Height() * 23 / 2);
    }

    template <class Each> void ForEachDecalBatch(Each each);

    static std::set<const Renderer::CullingNode*> NodesIn(const Renderer::CullingQuadtree& tree)
    {
        std::set<const Renderer::CullingNode*> nodes;
        for (uint32_t leaf = 0; leaf < tree.CellsPerSide() * tree.CellsPerSide(); ++leaf)
            nodes.insert(tree.Leaf(leaf).begin(), tree.Leaf(leaf).end());
        return nodes;
    }

    // The draw calls a map has put into the tree: its cells', its ground cover's and
    // its decal batches'.
    static std::set<const Renderer::CullingNode*> DrawCallsOf(const InGame::ClientTileMap& map)
    {
        std::set<const Renderer::CullingNode*> calls;
        for (int32_t y = 0; y < map.Height(); ++y)
            for (int32_t x = 0; x < map.Width(); ++x)
                for (const auto& call : map.DrawRecord(x, y).drawCalls)
                    if (call) calls.insert(call.get());
        for (const auto& [group, object] : map.Doodads().Placed())
            if (object->drawCall) calls.insert(object->drawCall.get());
        const Renderer::DecalGrid& decals = map.Decals();
        for (int32_t cell = 0; cell < decals.Width() * decals.Height(); ++cell)
            for (const Mesh::DecalGroup& group : decals.Cell(cell))
                if (group.batch && group.batch->drawCall) calls.insert(group.batch->drawCall.get());
        return calls;
    }

    SamplePack pack_;
    Platform::Device device_;
    Game::ObjectTypeRegistration types_;
    // The sample dungeon's critters show animated objects.
    Game::AnimatedObjectTypeRegistration animatedTypes_;
    std::unique_ptr<InGame::ClientWorld> world_ = std::make_unique<InGame::ClientWorld>();
};

}  // namespace

TEST_F(SampleAreaDrawing, GroundCoverStandsOnTilesWithAGrassCornerAndFollowsTheGenerator)
{
    InGame::ClientTileMap& map = Load(L"SampleArea", 1);
    const auto grass = Animation::GetDoodadLayer(L"Art/Doodads/Sample/grass.dlp");
    uint32_t attempts = 0;
    for (const Renderer::DoodadLayerEntry& entry : grass->entries) attempts += entry.copies;
    ASSERT_GT(attempts, 0u);

    // The master's materials list: floor corners mix or sprinkle materials that all have
    // the grass layer; wall corners and corners without ground have none.
    size_t floorCorners = 0;
    for (int32_t y = 0; y <= map.Height(); ++y)
        for (int32_t x = 0; x <= map.Width(); ++x) {
            const Terrain::GroundTypeHandle ground = map.GetCorner(x, y);
            const bool floor = ground && ground->data.name == L"SampleFloor";
            floorCorners += floor ? 1 : 0;
            EXPECT_EQ(map.DoodadLayerAt(x, y).Get(), floor ? grass.Get() : nullptr) << x << ", " << y;
            EXPECT_TRUE(map.CornerMaterial(x, y)) << x << ", " << y;
        }
    ASSERT_GT(floorCorners, 0u);
    const auto grassCorner = [&](int32_t tx, int32_t ty) {
        return map.DoodadLayerAt(tx, ty) || map.DoodadLayerAt(tx + 1, ty) || map.DoodadLayerAt(tx, ty + 1) ||
               map.DoodadLayerAt(tx + 1, ty + 1);
    };

    Renderer::Scene scene;
    Renderer::CullingQuadtree tree(250.0f, 0.0f, 0.0f, float(map.Width()) * 250.0f, float(map.Height()) * 250.0f);
    const uint32_t state = Utility::GetRandomState();
    Attach(map, tree, scene);
    const Renderer::CellWindow window = map.Doodads().Window();
    ASSERT_FALSE(map.Doodads().Placed().empty());

    // Where each doodad of each group stands (the copy's translation, in every vertex).
    std::map<std::pair<int32_t, int32_t>, std::vector<std::array<float, 3>>> standing;
    for (const auto& [group, object] : map.Doodads().Placed()) {
        const auto [gx, gy] = group;
        EXPECT_TRUE(window.Contains(gx, gy)) << gx << ", " << gy;
        EXPECT_EQ(object->layer.Get(), grass.Get());
        ASSERT_TRUE(object->drawCall);
        EXPECT_EQ(object->drawCall->tree, &tree);
        // One tuft (8 vertices, 12 indices) per doodad placed, one attempt each at most.
        const uint32_t doodads = object->vertices.vertexCount / 8;
        EXPECT_EQ(object->vertices.vertexCount, doodads * 8);
        EXPECT_EQ(object->range.indexCount, doodads * 12);
        EXPECT_GE(doodads, 1u);
        EXPECT_LE(doodads, attempts);
        for (uint32_t d = 0; d < doodads; ++d) {
            std::array<float, 3> at{};
            std::memcpy(at.data(), object->vertexBuffer->Bytes().data() + d * 8 * Renderer::kDoodadVertexSize + 48, 12);
            standing[group].push_back(at);
            // On a tile of the group that has a sub-tile and a grass corner, at the middle
            // of one of its 23 x 23 steps.
            const auto tx = int32_t(std::floor(at[0] / 250.0f)), ty = int32_t(std::floor(at[1] / 250.0f));
            EXPECT_TRUE(tx / 3 == gx && ty / 3 == gy) << tx << ", " << ty;
            EXPECT_NE(map.DoodadTileAt(tx, ty).subTile, nullptr) << tx << ", " << ty;
            EXPECT_TRUE(grassCorner(tx, ty)) << tx << ", " << ty;
            for (int axis = 0; axis < 2; ++axis) {
                const float step = (at[size_t(axis)] - float(axis == 0 ? tx : ty) * 250.0f) / (250.0f / 23.0f) - 0.5f;
                EXPECT_NEAR(step, std::round(step), 1e-3f) << tx << ", " << ty;
            }
        }
    }
    // Groups without a grass corner place nothing.
    for (int32_t gy = window.y0; gy < window.y1; ++gy)
        for (int32_t gx = window.x0; gx < window.x1; ++gx) {
            bool any = false;
            for (int32_t cy = gy * 3; cy <= gy * 3 + 3; ++cy)
                for (int32_t cx = gx * 3; cx <= gx * 3 + 3; ++cx) any = any || map.DoodadLayerAt(cx, cy);
            if (!any) {
                EXPECT_EQ(map.Doodads().Placed().count({gx, gy}), 0u) << gx << ", " << gy;
            }
        }
    // Every draw call in the tree is the map's: its cells' and its ground cover's.
    EXPECT_EQ(NodesIn(tree), DrawCallsOf(map));

    // The scatter draws from the program's generator: from the same state, the same cover.
    map.Deactivate();
    EXPECT_TRUE(map.Doodads().Placed().empty());
    Utility::SetRandomState(state);
    Attach(map, tree, scene);
    std::map<std::pair<int32_t, int32_t>, std::vector<std::array<float, 3>>> again;
    for (const auto& [group, object] : map.Doodads().Placed())
        for (uint32_t d = 0; d < object->vertices.vertexCount / 8; ++d) {
            std::array<float, 3> at{};
            std::memcpy(at.data(), object->vertexBuffer->Bytes().data() + d * 8 * Renderer::kDoodadVertexSize + 48, 12);
            again[group].push_back(at);
        }
    EXPECT_EQ(again, standing);
    map.Deactivate();
}

TEST_F(SampleAreaDrawing, AnotherAreaReleasesEveryDrawCallOfTheLast)
{
    InGame::ClientTileMap& map = Load(L"SampleArea", 2);
    Renderer::Scene scene;
    Renderer::CullingQuadtree tree(250.0f, 0.0f, 0.0f, 20000.0f, 20000.0f);
    Attach(map, tree, scene);
    const size_t cellCalls = DrawCallsOf(map).size() - map.Doodads().Placed().size();
    ASSERT_GT(cellCalls, 0u);
    ASSERT_FALSE(map.Doodads().Placed().empty());
    EXPECT_EQ(NodesIn(tree), DrawCallsOf(map));
    const auto ground = Animation::GetMaterial(L"Art/Textures/Sample/ground.mat");
    EXPECT_FALSE(ground->material.users.empty());

    // Taken out of the scene, the cells keep their draw calls aside for the next attach.
    map.Deactivate();
    EXPECT_TRUE(NodesIn(tree).empty());
    size_t spare = 0;
    for (int32_t y = 0; y < map.Height(); ++y)
        for (int32_t x = 0; x < map.Width(); ++x) spare += map.DrawRecord(x, y).SpareDrawCalls();
    EXPECT_EQ(spare, cellCalls);
    Attach(map, tree, scene);
    EXPECT_EQ(DrawCallsOf(map).size() - map.Doodads().Placed().size(), cellCalls);

    // The next area, loaded into the same map while it is attached: the old cells and
    // ground cover leave the tree, their materials and the map's records for good.
    InGame::ClientTileMap& next = Load(L"SampleDungeon", 1);
    EXPECT_EQ(&next, &map);
    EXPECT_FALSE(map.Attached());
    EXPECT_TRUE(NodesIn(tree).empty());
    EXPECT_TRUE(map.Doodads().Placed().empty());
    EXPECT_TRUE(ground->material.users.empty());
    for (int32_t y = 0; y < map.Height(); ++y)
        for (int32_t x = 0; x < map.Width(); ++x) {
            EXPECT_EQ(map.DrawRecord(x, y).SpareDrawCalls(), 0u);
            EXPECT_TRUE(map.DrawRecord(x, y).drawCalls.empty());
        }
    Attach(map, tree, scene);
    EXPECT_FALSE(DrawCallsOf(map).empty());
    EXPECT_EQ(NodesIn(tree), DrawCallsOf(map));
    map.Deactivate();
}

namespace {

// A decal vertex's position.
std::array<float, 3> DecalVertexAt(const Mesh::DecalBatch& batch, uint32_t vertex)
{
    std::array<float, 3> at;
    std::memcpy(at.data(), batch.Buffer()->Bytes().data() + size_t(vertex) * Mesh::kDecalVertexSize, sizeof at);
    return at;
}

}  // namespace

// Calls `each` (cell, group) on every decal group of the sample dungeon at seed 7 that
// has a batch, the map attached with the player in the middle.
template <class Each> void SampleAreaDrawing::ForEachDecalBatch(Each each)
{
    InGame::ClientTileMap& map = Load(L"SampleDungeon", 7);
    Renderer::Scene scene;
    Renderer::CullingQuadtree tree(250.0f, 0.0f, 0.0f, 20000.0f, 20000.0f);
    Attach(map, tree, scene);
    const Renderer::DecalGrid& decals = map.Decals();
    for (int32_t cell = 0; cell < decals.Width() * decals.Height(); ++cell)
        for (const Mesh::DecalGroup& group : decals.Cell(cell))
            if (group.batch) each(cell, group);
    map.Deactivate();
}

// A decal batch is culled by its box, so the box must hold every triangle it draws:
// else a decal in view is left out while one whose box strays into view is drawn.
TEST_F(SampleAreaDrawing, DecalBatchesAreBoxedWhereTheirTrianglesLie)
{
    size_t vertices = 0, outside = 0;
    std::string first;
    ForEachDecalBatch([&](int32_t cell, const Mesh::DecalGroup& group) {
        if (!group.batch->drawCall) return;
        const Mesh::DecalBatch& batch = *group.batch;
        const auto& box = batch.drawCall->box.values;
        for (uint32_t v = 0; v < batch.VertexCount(); ++v, ++vertices) {
            const std::array<float, 3> at = DecalVertexAt(batch, v);
            bool in = true;
            for (size_t k = 0; k < 3; ++k) in = in && at[k] >= box[k] - 0.01f && at[k] <= box[k + 3] + 0.01f;
            if (in) continue;
            if (outside++ == 0)
                first = "cell " + std::to_string(cell) + ": (" + std::to_string(at[0]) + ", " +
                        std::to_string(at[1]) + ") outside x " + std::to_string(box[0]) + ".." +
                        std::to_string(box[3]) + ", y " + std::to_string(box[1]) + ".." + std::to_string(box[4]);
        }
    });
    EXPECT_GT(vertices, 0u);
    EXPECT_EQ(outside, 0u) << first;
}

// Each decal's ground is cut to its square: over the sample area's ground (no decal
// there hangs over the map's edge or a gap), a batch's pieces cover its decals' squares
// exactly once, neither a ground triangle whole nor a piece twice, and no batch fills.
TEST_F(SampleAreaDrawing, DecalPiecesCoverTheirSquaresOnce)
{
    size_t batches = 0;
    ForEachDecalBatch([&](int32_t cell, const Mesh::DecalGroup& group) {
        const Mesh::DecalBatch& batch = *group.batch;
        ++batches;
        EXPECT_FALSE(batch.Full());
        double squares = 0, pieces = 0;
        for (const Mesh::Decal& decal : group.decals) squares += 4.0 * decal.size * decal.size;
        for (uint32_t v = 0; v < batch.VertexCount(); v += 3) {
            const std::array<float, 3> p[3] = {DecalVertexAt(batch, v), DecalVertexAt(batch, v + 1),
                                               DecalVertexAt(batch, v + 2)};
            pieces += 0.5 * std::fabs((p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) -
                                      (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]));
        }
        EXPECT_NEAR(pieces / squares, 1.0, 1e-3) << "cell " << cell;
    });
    EXPECT_GT(batches, 10u);
}
