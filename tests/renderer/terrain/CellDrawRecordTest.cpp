/*
 * Checks how one terrain cell is turned into draw calls and lights, and how these enter and leave
 * a scene. The first tests work on a bare record: its transform, the batches built from mesh
 * segments and the choice of ground layout. The CellAttach tests give a record a tile mesh, a
 * layout and materials, then call Attach, which fills the draw calls and lights and puts them in
 * the scene's trees. Detach takes them out again but keeps the draw calls aside for a later
 * Attach, and Release drops them. The last test covers the walk over many records.
 */
#include "renderer/terrain/CellDrawRecord.h"

#include "../RendererFiles.h"
#include "Resource/TextureResource.h"
#include "renderer/DrawCalls.h"
#include "renderer/Scene.h"
#include "terrain/TileMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numbers>

using namespace Renderer;
using Platform::D3DXVECTOR3;

namespace {

// Sends a point of the tile through the record's matrix. The point is passed by value, so it can
// serve as both input and output.
D3DXVECTOR3 Place(const CellDrawRecord& record, D3DXVECTOR3 v)
{
    D3DXVec3TransformCoord(&v, &v, &record.worldTransform.value);
    return v;
}

// The box is stored as three minima followed by three maxima, 10 units along each axis and
// starting at the given x. Only the path is filled in, not the material handle.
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

// Orientations 4 to 7 mirror the tile in x, and the remainder by 4 counts quarter turns. First
// case, orientation 5 at cell (2, 3): the corner (0, 0) becomes (-125, -125) about the centre,
// (125, -125) mirrored and (125, 125) turned; adding 125 + 500 and 125 + 750 gives (750, 1000). Up
// is negative z: height 2 with a storey height of 16 gives -2 * 16 * 7.8125 = -250.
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
        // Mirroring reverses the winding of the triangles, so the mirrored orientations 4 and 5
        // need the other cull value, 2 instead of 3. The tangent sign turns negative with it.
        EXPECT_EQ(record.cullMode.value, c.cull);
        EXPECT_EQ(record.tangentSign.value, c.tangent);
    }
    // Every orientation gives, to the bit, the product of its steps about the centre.
    for (uint32_t orientation = 0; orientation < 8; ++orientation) {
        Platform::D3DXMATRIX m, step;
        // Moves the centre of the 250-unit tile to the origin, so that mirroring and turning keep
        // the tile within its own square.
        Platform::D3DXMatrixTranslation(&m, -125.0f, -125.0f, 0.0f);
        if (orientation >= 4) {
            // Each step is multiplied on the right, which with D3DX row vectors applies it after
            // the earlier ones. The mirror therefore has to come before the turn; swapped, the odd
            // orientations would come out differently.
            Platform::D3DXMatrixScaling(&step, -1.0f, 1.0f, 1.0f);
            Platform::D3DXMatrixMultiply(&m, &m, &step);
        }
        Platform::D3DXMatrixRotationZ(&step, static_cast<float>(orientation % 4) * std::numbers::pi_v<float> / 2.0f);
        Platform::D3DXMatrixMultiply(&m, &m, &step);
        // Puts the centre back and moves it to cell (7, 9) at height 3, the values passed to
        // SetTransform below.
        Platform::D3DXMatrixTranslation(&step, 125.0f + 250.0f * 7, 125.0f + 250.0f * 9,
                                        -3.0f * (static_cast<float>(Terrain::CurrentStoreyHeight) * 7.8125f));
        Platform::D3DXMatrixMultiply(&m, &m, &step);
        CellDrawRecord record;
        record.SetTransform(orientation, 7, 9, 3);
        // A comparison of bytes leaves no tolerance: even another order of the float operations,
        // or -0 in place of 0, would fail it.
        EXPECT_EQ(std::memcmp(&record.worldTransform.value, &m, sizeof m), 0) << orientation;
    }
    // The storey height of the area sets the height step.
    const uint32_t saved = Terrain::CurrentStoreyHeight;
    // The storey height is a global shared with the other tests in the process, so it is put back
    // at the end. Doubled from 16 to 32, one height step is 32 * 7.8125 = 250 units.
    Terrain::CurrentStoreyHeight = 32;
    CellDrawRecord record;
    record.SetTransform(0, 0, 0, 1);
    EXPECT_NEAR(Place(record, {0, 0, 0}).z, -250.0f, 1e-3);
    Terrain::CurrentStoreyHeight = saved;
}

// A segment joins the batch before it only if it has the same material and starts where that batch
// ends. In the first case A covers 0 to 3 and 3 to 9 and gives the range (0, 9). In the second, B
// stands between the two A segments, so they stay apart: segments are not sorted or gathered by
// material.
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
    // Three indices make a triangle, so 9 indices are 3 primitives. The box becomes the union of
    // both: x 0..10 and 20..30 give 0..30.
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

    // The mesh has to be in place before SetGroundBlend, since the call above left the materials
    // empty without one.
    record.tileMesh = Resource::Handle<Mesh::TileMeshResource>(
        manager.Add(std::make_unique<Mesh::TileMeshResource>(L"t.tgm", &manager)));
    record.tileMesh->mesh.groundVertices.vertexCount = 3;
    record.SetGroundBlend({a, a, b, b}, {}, 1, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 1, 0);
    EXPECT_EQ(record.groundLayout, 1);
    // The four corner handles a, a, b, b are reduced to the distinct ones, in order of appearance.
    EXPECT_EQ(record.groundMaterials, (std::vector<Resource::ResourceHandle>{a, b}));
    EXPECT_EQ(record.blend1a.value.z, 0.3125f);
    EXPECT_EQ(record.blend2a.value.z, 0.0f);  // one pair stored

    // Group 1 without a user mask on the first ground segment: refused, record unchanged.
    EXPECT_THROW(record.SetGroundBlend({a, a, a, a}, {}, 1, 0, {0, 0, 1, 1}, {0, 0, 0, 0}, 1, 0),
                 DrawCalls::Terrain::MaterialLayoutUnsupported);
    EXPECT_EQ(record.groundLayout, 1);
    EXPECT_EQ(record.groundMaterials.size(), 2u);
}

namespace {

// A world of 4000 x 4000 units with nothing of its own: the scene's trees.
struct EmptyWorld : SceneWorld {
    // With cells of 250 units this gives 16 by 16 cells, so the cells used below, up to (2, 3),
    // lie inside the world.
    std::pair<float, float> GetMaxExtent() const override { return {4000, 4000}; }
    std::pair<float, float> GetMinExtent() const override { return {0, 0}; }
    float GetCellSize() const override { return 250; }
    void Prepare(Platform::Device&) override {}
    void Release() override {}
    void Activate(CullingQuadtree&, CullingQuadtree&, Scene&) override {}
    void Deactivate(CullingQuadtree&, CullingQuadtree&, Scene&) override {}
};

// Packs one light at fixed byte offsets: kind at 0, colour at 4, position at 8, direction at 20,
// range at 32 and two cone values at 36 and 40. Going by the checks below, kind 0 becomes a spot
// light and kind 1 a point light.
Mesh::TileLightRecord LightRecord(uint32_t kind, D3DXVECTOR3 position)
{
    Mesh::TileLightRecord r{};
    const uint32_t colour = 0x00FF8000;
    const float direction[3] = {1, 0, 0}, range = 300, cone = 0.5f;
    std::memcpy(&r[0], &kind, 4);
    std::memcpy(&r[4], &colour, 4);
    std::memcpy(&r[8], &position, 12);
    std::memcpy(&r[20], direction, 12);
    std::memcpy(&r[32], &range, 4);
    std::memcpy(&r[36], &cone, 4);
    std::memcpy(&r[40], &cone, 4);
    return r;
}

// Supplies what Attach needs: material files on disk, a scene with a world, and a texture getter
// that logs its requests. Records are locals of the test bodies, so they are gone before the
// fixture takes the world from the scene.
class CellAttach : public RendererTest::ContentFolder {
protected:
    CellAttach()
    {
        WriteText("a.mat", L"Version 3");
        WriteText("b.mat", L"Version 3 BlendMode AlphaTest");
        WriteText("ocean.mat", L"Version 3 ShaderType \"Ocean\"");
        WriteText("deep.mat", L"Version 3 ShaderType \"Deep_Ocean\"");
        // Differs from ocean.mat only in the case of the shader type, which is enough to make it
        // draw as plain terrain.
        WriteText("lower.mat", L"Version 3 ShaderType \"ocean\"");
        WriteText("Art/Textures/Misc/mapc.mat", L"Version 3");
        scene.SetWorld(&world);
    }
    ~CellAttach() override { scene.SetWorld(nullptr); }

    // Returns the resource already held for a path and adds one only the first time. The tests
    // compare addresses of materials, so a second object for the same path would break them.
    Resource::Handle<Materials::MaterialResource> Material(const wchar_t* path)
    {
        if (auto found = manager.FindHandle<Materials::MaterialResource>(path)) return found;
        return Resource::Handle<Materials::MaterialResource>(
            manager.Add(std::make_unique<Materials::MaterialResource>(path, &manager)));
    }

    // Ground over the whole tile when `ground`; normal segments by material, three
    // indices each; a spot and a point light.
    void MakeTile(CellDrawRecord& record, bool ground, const std::vector<const wchar_t*>& normals)
    {
        // The counter gives every tile mesh a name of its own, so a second MakeTile on the same
        // record is a real change of mesh.
        record.tileMesh = Resource::Handle<Mesh::TileMeshResource>(
            manager.Add(std::make_unique<Mesh::TileMeshResource>(L"t" + std::to_wstring(tiles++), &manager)));
        Mesh::TileMesh& mesh = record.tileMesh->mesh;
        if (ground) {
            // Just the address of an int, enough to be non-null so that the ground counts as
            // having indices. Nothing may call through it.
            mesh.groundIndices.indexBuffer = reinterpret_cast<Platform::IDirect3DIndexBuffer9*>(&fakeBuffer);
            Segment(L"", 0, 6, 0);
            // The two boxes lie at x 0..10 and 240..250, so together they span the full width of
            // the tile. Only the first segment gets a user mask.
            mesh.groundSegments = {Segment(L"", 0, 6, 0), Segment(L"", 6, 6, 240)};
            mesh.groundSegments[0].groundMask.texture = userMask;
        }
        for (size_t i = 0; i < normals.size(); ++i) {
            // Each segment starts where the last one ended, so neighbours with the same material
            // merge into one batch.
            Mesh::TileMeshSegment s = Segment(normals[i], uint32_t(3 * i), 3, 0);
            s.material = Material(normals[i]);
            mesh.normalSegments.push_back(s);
        }
        // The point light sits at the tile's origin, so once placed, its position equals the
        // translation row of the cell's matrix.
        mesh.lights = {LightRecord(0, {10, 20, 30}), LightRecord(1, {0, 0, 0})};
    }

    // Declared ahead of the handles and the scene: userMask is initialised through it, and members
    // are destroyed in reverse order, so the manager outlives them.
    Resource::ResourceManager manager;
    Resource::Handle<Resource::TextureResource> userMask{
        manager.Add(std::make_unique<Resource::TextureResource>(L"user.dds", &manager))};
    int fakeBuffer = 0;
    int tiles = 0;
    EmptyWorld world;
    Scene scene;
    std::vector<std::wstring> loaded;
    // Adds a new texture on every call, even for a known path, so a repeated load shows up as
    // another entry in the list.
    Materials::TextureGetter getTexture = [this](const std::wstring& path) {
        loaded.push_back(path);
        return Resource::Handle<Resource::TextureResource>(
            manager.Add(std::make_unique<Resource::TextureResource>(path, &manager)));
    };
};

// The cast is unchecked: the slot must be one that holds a material, or nothing.
const Materials::Material* BoundMaterial(const ParameterSlot& slot)
{
    return static_cast<const Materials::Material*>(slot.Parameter());
}

}  // namespace

TEST_F(CellAttach, DrawCallsFollowTheBatchesShaderTypesAndLayout)
{
    CellDrawRecord record;
    MakeTile(record, true,
             {L"a.mat", L"a.mat", L"b.mat", L"ocean.mat", L"deep.mat", L"lower.mat", L"Art/Textures/Misc/mapc.mat"});
    record.SetTransform(5, 2, 3, 0);
    record.groundLayout = 1;
    record.groundMaterials = {Material(L"a.mat"), Material(L"b.mat")};
    CullingQuadtree& tree = *scene.GeometryTree();
    record.Attach(tree, scene, getTexture);

    // The ground, then a, b, ocean, deep ocean, lower-case ocean; the map marker draws nothing.
    ASSERT_EQ(record.drawCalls.size(), 6u);
    const StaticFragmentSets& sets = GetStaticFragmentSets();
    // Expected layout for each draw call, compared by address because the fragment sets are shared
    // statics. Only the exact names "Ocean" and "Deep_Ocean" select a water layout.
    const FragmentSet* layouts[] = {&sets.groundLayouts[1], &sets.terrain,          &sets.terrain,
                                    &sets.waterOcean,       &sets.waterDeepOcean,   &sets.terrain};
    // b.mat alone is written with BlendMode AlphaTest, hence the single 3.
    const int blendModes[] = {1, 1, 3, 1, 1, 1};
    for (size_t i = 0; i < record.drawCalls.size(); ++i) {
        SCOPED_TRACE(i);
        const DrawCall& d = *record.drawCalls[i];
        EXPECT_EQ(&d.VertexLayout(), layouts[i]);
        EXPECT_EQ(d.BlendMode(), blendModes[i]);
        EXPECT_EQ(d.tree, &tree);
    }

    // Entry 0 is the ground's place. The cast to a reference throws if another kind of draw call
    // is found there.
    const auto& ground = dynamic_cast<const DrawCalls::Terrain::GroundLayoutDrawCall&>(*record.drawCalls[0]);
    EXPECT_EQ(BoundMaterial(ground.firstMaterial), &Material(L"a.mat")->material);
    EXPECT_EQ(BoundMaterial(ground.secondMaterial), &Material(L"b.mat")->material);
    // The slots point at the record's own fields and hold no copies, so the record must stay where
    // it is while its draw calls are in use.
    EXPECT_EQ(ground.blend1a.Parameter(), &record.blend1a);
    // Layout 1 takes the record's default mask although the first ground segment has a user mask.
    // That default is the one texture loaded.
    EXPECT_EQ(ground.userBlendTexture.Parameter(), &record.defaultMask);
    EXPECT_EQ(loaded, std::vector<std::wstring>{L"Art/Textures/masks/mask.dds"});
    EXPECT_TRUE(record.defaultMask.texture);
    EXPECT_EQ(ground.indexBuffer.Parameter(), &record.tileMesh->mesh.groundIndices);
    EXPECT_EQ(ground.renderState.Parameter(), &record.cullMode);
    // Both ground segments (x 0..250, y 0..10), mirrored and turned: y 750..1000, x 740..750.
    const std::array<float, 6> box = {740, 750, 0, 750, 1000, 10};
    // The far corner (250, 10) lands at (740, 750) and the near one at (750, 1000), so minima and
    // maxima have to be sorted again after the transform.
    for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(ground.box.values[k], box[k], 1e-3) << k;

    const auto& merged = dynamic_cast<const DrawCalls::TerrainMeshDrawCall&>(*record.drawCalls[1]);
    const auto* range = static_cast<const IndexBufferParameter*>(merged.indexBuffer.Parameter());
    // The two a.mat segments of three indices each became one range.
    EXPECT_EQ(range->indexCount, 6u);
    EXPECT_EQ(merged.flipTangent.Parameter(), &record.tangentSign);
    EXPECT_EQ(BoundMaterial(merged.material), &Material(L"a.mat")->material);
    EXPECT_EQ(Material(L"a.mat")->material.users.size(), 2u);  // ground and batch

    // The lights: placed by the cell's transform, in the scene's light tree.
    ASSERT_EQ(record.lights.size(), 2u);
    EXPECT_EQ(record.lights[0]->GetLightType(), LightType::Spot);
    EXPECT_EQ(record.lights[1]->GetLightType(), LightType::Point);
    EXPECT_EQ(record.lights[1]->tree, scene.LightTree());
    EXPECT_NEAR(record.lights[1]->position.value.x, 750.0f, 1e-3);
    EXPECT_NEAR(record.lights[1]->position.value.y, 1000.0f, 1e-3);

    record.Detach();
    EXPECT_TRUE(record.drawCalls.empty());
    EXPECT_TRUE(record.lights.empty());
    EXPECT_TRUE(record.batches.empty());
    EXPECT_EQ(record.scene, nullptr);
    // Detaching also removes the draw calls from their materials' lists of users.
    EXPECT_TRUE(Material(L"a.mat")->material.users.empty());

    // Attaching again draws everything again; the default mask is not loaded twice.
    record.Attach(tree, scene, getTexture);
    EXPECT_EQ(record.drawCalls.size(), 6u);
    EXPECT_EQ(record.lights.size(), 2u);
    EXPECT_EQ(loaded.size(), 1u);
}

// Detach sets the draw calls aside and the next Attach may take the same objects back. A new
// position or mirroring does not prevent that, but another ground layout with its materials, or
// another tile mesh, does.
TEST_F(CellAttach, DetachedDrawCallsAreReusedWhileTheDrawingStaysTheSame)
{
    CellDrawRecord record;
    MakeTile(record, true, {L"a.mat", L"b.mat", L"Art/Textures/Misc/mapc.mat"});
    record.SetTransform(0, 0, 0, 0);
    record.groundLayout = 1;
    record.groundMaterials = {Material(L"a.mat"), Material(L"b.mat")};
    CullingQuadtree& tree = *scene.GeometryTree();
    record.Attach(tree, scene, getTexture);
    std::vector<const DrawCall*> first;
    for (const auto& d : record.drawCalls) first.push_back(d.get());
    const Light* spot = record.lights[0].get();
    ASSERT_EQ(first.size(), 3u);

    record.Detach();
    EXPECT_EQ(record.SpareDrawCalls(), 3u);
    for (const DrawCall* d : first) EXPECT_EQ(d->tree, nullptr);  // out of the tree while aside
    EXPECT_TRUE(Material(L"b.mat")->material.users.empty());
    EXPECT_EQ(spot->tree, nullptr);

    // The cell set by the second step stays in force for the later ones, which is why these live
    // outside the loop.
    int32_t cx = 0, cy = 0;
    struct Step {
        const char* what;
        std::function<void()> change;
        bool reused;
    } steps[] = {
        {"same cell", [] {}, true},
        {"moved and mirrored", [&] { record.SetTransform(5, cx = 2, cy = 3, 0); }, true},
        {"other ground layout", [&] { record.groundLayout = 2; record.groundMaterials.push_back(Material(L"a.mat")); },
         false},
        {"other tile mesh", [&] { MakeTile(record, true, {L"a.mat", L"b.mat", L"Art/Textures/Misc/mapc.mat"}); },
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The calls set aside by the previous round, against which this step is judged.
        std::vector<const DrawCall*> parked = first;
        step.change();
        record.Attach(tree, scene, getTexture);
        ASSERT_EQ(record.drawCalls.size(), 3u);
        // Whether the spares were taken back or replaced, none may be left over after Attach.
        EXPECT_EQ(record.SpareDrawCalls(), 0u);
        // Only reuse is checked by address. A rebuilt draw call proves nothing that way, as freed
        // memory can be handed out again at the same place.
        if (step.reused) {
            for (size_t i = 0; i < 3; ++i) EXPECT_EQ(record.drawCalls[i].get(), parked[i]) << i;
            EXPECT_EQ(record.lights[0].get(), spot);
        }
        const auto& ground = dynamic_cast<const DrawCalls::Terrain::GroundLayoutDrawCall&>(*record.drawCalls[0]);
        // Compares with a newly made ground call of the current layout, so a stale one kept from
        // layout 1 would be caught after the switch to 2.
        EXPECT_EQ(&ground.VertexLayout(), &DrawCalls::Terrain::CreateGroundDrawCall(record.groundLayout)->VertexLayout());
        EXPECT_EQ(BoundMaterial(ground.firstMaterial), &Material(L"a.mat")->material);
        EXPECT_EQ(BoundMaterial(ground.secondMaterial), &Material(L"b.mat")->material);
        // Whether built or reused, the draw calls are in the tree at the cell's place, the
        // materials know them again and the lights stand where the transform puts them.
        EXPECT_EQ(Material(L"b.mat")->material.users.size(), 2u);
        for (const auto& d : record.drawCalls) EXPECT_EQ(d->tree, &tree);
        // The ground box must lie in the cell's square, for cell (2, 3) x 500..750 and y
        // 750..1000. A reused call that kept its old box would fail here.
        const float x0 = 250.0f * float(cx), y0 = 250.0f * float(cy);
        EXPECT_GE(ground.box.values[0], x0 - 1e-3f);
        EXPECT_LE(ground.box.values[3], x0 + 250 + 1e-3f);
        EXPECT_GE(ground.box.values[1], y0 - 1e-3f);
        EXPECT_LE(ground.box.values[4], y0 + 250 + 1e-3f);
        EXPECT_NEAR(record.lights[1]->position.value.x, record.worldTransform.value.m[3][0], 1e-3);
        EXPECT_NEAR(record.lights[1]->position.value.y, record.worldTransform.value.m[3][1], 1e-3);
        EXPECT_EQ(record.lights[1]->tree, scene.LightTree());
        // Takes the current objects as the reference for the next step before they are detached.
        first.clear();
        for (const auto& d : record.drawCalls) first.push_back(d.get());
        spot = record.lights[0].get();
        record.Detach();
    }

    record.Release();
    EXPECT_EQ(record.SpareDrawCalls(), 0u);
    EXPECT_TRUE(Material(L"a.mat")->material.users.empty());
}

// The ground is drawn only with both an index buffer and materials. Which mask it binds depends on
// the layout: 4 uses the mask of the first ground segment, while 0 has none.
TEST_F(CellAttach, GroundNeedsIndicesAndMaterialsAndTakesTheUserMask)
{
    struct Case {
        bool groundIndices;
        int layout;
        size_t materials;
        bool groundCall;
        bool userMask;  // else no user blend texture
    } cases[] = {
        {true, 4, 2, true, true},   // painted layouts take the first ground segment's mask
        {true, 0, 1, true, false},  // "1a" has no user blend texture
        {true, 1, 0, false, false}, // no materials: a null entry 0
        {false, 1, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        CellDrawRecord record;
        MakeTile(record, c.groundIndices, {L"a.mat"});
        record.groundLayout = c.layout;
        for (size_t k = 0; k < c.materials; ++k) record.groundMaterials.push_back(Material(L"a.mat"));
        record.Attach(*scene.GeometryTree(), scene, getTexture);
        // Entry 0 is kept for the ground even when it is null, so the batches begin at index 1 in
        // every case.
        ASSERT_EQ(record.drawCalls.size(), 2u);  // the batch is drawn either way
        EXPECT_EQ(record.drawCalls[0] != nullptr, c.groundCall);
        EXPECT_EQ(record.lights.size(), 2u);
        if (!c.groundCall) continue;
        const auto& ground = dynamic_cast<const DrawCalls::Terrain::GroundLayoutDrawCall&>(*record.drawCalls[0]);
        EXPECT_EQ(ground.Layout(), c.layout);
        const auto* mask = static_cast<const TextureParameter*>(ground.userBlendTexture.Parameter());
        EXPECT_EQ(mask != nullptr && mask->texture == userMask, c.userMask);
    }
    // The default mask is not requested for layouts 4 and 0, nor for layout 1 when no ground is
    // drawn.
    EXPECT_TRUE(loaded.empty());
}

// Assignment copies what describes the cell: mesh, layout, materials, blend values, mask and
// transform states. Draw calls belong to the record that built them and are not copied, so the
// target still holds those made for its former tile.
TEST_F(CellAttach, AssignmentTakesTheCellButNotItsDrawing)
{
    CellDrawRecord source;
    MakeTile(source, true, {L"a.mat"});
    source.SetTransform(5, 2, 3, 0);
    source.groundLayout = 1;
    source.groundMaterials = {Material(L"a.mat"), Material(L"b.mat")};
    source.blend1a.value = {1, 2, 3, 4};
    source.Attach(*scene.GeometryTree(), scene, getTexture);

    CellDrawRecord target;
    MakeTile(target, false, {L"b.mat"});
    target.Attach(*scene.GeometryTree(), scene, getTexture);
    // The target has no ground, so its entry 0 is null and the b.mat batch is entry 1.
    const DrawCall* targetCall = target.drawCalls[1].get();
    target = source;
    EXPECT_EQ(target.tileMesh, source.tileMesh);
    EXPECT_EQ(target.groundLayout, 1);
    EXPECT_EQ(target.groundMaterials, source.groundMaterials);
    EXPECT_EQ(target.blend1a.value.w, 4.0f);
    EXPECT_EQ(target.defaultMask.texture, source.defaultMask.texture);
    EXPECT_EQ(target.cullMode.value, 2u);
    EXPECT_EQ(target.tangentSign.value, -1.0f);
    // Its own drawing stays; the scene is forgotten.
    ASSERT_EQ(target.drawCalls.size(), 2u);
    EXPECT_EQ(target.drawCalls[1].get(), targetCall);
    EXPECT_EQ(target.scene, nullptr);
}

// The client tile map attaches and detaches its records through the walk that loads the
// next records ahead: it must reach each record once, in order, whatever the count.
TEST(CellDrawRecords, TheWalkVisitsEveryRecordOnceInOrder)
{
    // With 0 or 1 records there is no next record to load ahead, so the walk must not reach past
    // the end; 40 gives it a longer run.
    for (const size_t count : {0u, 1u, 5u, 40u}) {
        SCOPED_TRACE(count);
        std::vector<CellDrawRecord> records(count);
        std::vector<const CellDrawRecord*> visited;
        WalkCellRecords(records, [&](CellDrawRecord& record) { visited.push_back(&record); });
        ASSERT_EQ(visited.size(), count);
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(visited[i], &records[i]);

        // Owners as the tile map keeps them; empty cells are skipped.
        std::vector<std::unique_ptr<CellDrawRecord>> owners(count);
        std::vector<const CellDrawRecord*> expected;
        // Leaves positions 1, 4, 7 and so on empty. With 5 owners the expected visits are 0, 2 and
        // 3.
        for (size_t i = 0; i < count; ++i)
            if (i % 3 != 1) expected.push_back((owners[i] = std::make_unique<CellDrawRecord>()).get());
        visited.clear();
        WalkCellRecords(owners, [&](CellDrawRecord& record) { visited.push_back(&record); });
        EXPECT_EQ(visited, expected);
    }
}
