/*
 * Checks how a generated map is dressed: ground materials on tile corners, stream ground and its
 * edges, decals and critters. Much of the checking runs through the shared random generator: a
 * test seeds it, replays the expected draws by hand, reseeds, runs the real function and compares
 * the generator's state afterwards. The map is left without tiles where only the draws matter, so
 * candidate points are drawn and then refused. Small fakes for the object factory and the decal
 * atlas record or answer requests, which keeps real content out of these tests. The last test runs
 * ground, decals and critters one by one and then in a single call, and expects identical results.
 */
#include "ingame/ClientWorld.h"
#include "ingame/Decoration.h"
#include "app/Random.h"
#include "objects/TestComponents.h"
#include "renderer/MaterialAtlas.h"
#include "terrain/GroundType.h"
#include "terrain/MasterFile.h"
#include "terrain/Tile.h"
#include "CapturedLog.h"

#include <array>
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

// Gives each test a fresh 6 x 6 tile map, whose corners run from 0 to 6 on both axes. The world is
// declared after the resource manager, so it is destroyed first and the handles stored on its map
// go before the manager that made them.
class Decorations : public ::testing::Test, public TestObjects::ObjectFilesFixture {
protected:
    Resource::ResourceHandle Material(const wchar_t* name)
    {
        return Resource::ResourceHandle{manager_.Add(std::make_unique<Resource::LoadedResource>(name, &manager_))};
    }

    Resource::ResourceManager manager_;
    InGame::ClientWorld world_;
    InGame::ClientTileMap* map_ = &world_.CreateTileMap(6, 6);
};

}  // namespace

// The generator state doubles as the proof that no draw was made: 1234 must survive both calls. A
// single material is taken directly, and weights that add up to 0 return before drawing, leaving
// the corner with an empty handle.
TEST_F(Decorations, OneMixMaterialDrawsNothingAndAZeroWeightSumChoosesNothing)
{
    Terrain::GroundTypeMaterials one;
    one.mixMaterials = {Material(L"grass")};
    Utility::SetRandomState(1234);
    InGame::ChooseCornerMaterial(2, 3, *map_, one);
    EXPECT_EQ(map_->CornerMaterial(2, 3), one.mixMaterials[0]);
    EXPECT_EQ(Utility::GetRandomState(), 1234u);

    Terrain::GroundTypeMaterials weightless;
    weightless.mixMaterials = {Material(L"a"), Material(L"b")};
    weightless.mixWeights = {0, 0};
    InGame::ChooseCornerMaterial(4, 4, *map_, weightless);
    EXPECT_FALSE(map_->CornerMaterial(4, 4));
    EXPECT_EQ(Utility::GetRandomState(), 1234u);
}

TEST_F(Decorations, MixWeightsGrowForEachNeighbourHoldingTheMaterial)
{
    Terrain::GroundTypeMaterials mix;
    mix.mixMaterials = {Material(L"a"), Material(L"b")};
    // The base weights are equal, so a preference for the first material can only come from the
    // neighbours: 10 + 2 x 5 = 20 against 10.
    mix.mixWeights = {10, 10};
    mix.weightIncrement = 5;
    // Both neighbours hold material 0: weights 20 and 10, one draw of random(30).
    map_->SetCornerMaterial(1, 2, mix.mixMaterials[0], {});
    map_->SetCornerMaterial(2, 1, mix.mixMaterials[0], {});
    int firsts = 0;
    // Corner (2, 2) is overwritten for each seed while its two neighbours stay put, so the weights
    // are the same in all 300 rounds.
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        Utility::SetRandomState(seed);
        // Makes the expected draw by hand: 0 to 19 picks the first material, 20 to 29 the second.
        // The seed is then set again so that the real call starts from the same state.
        const bool expectFirst = Utility::RandomBelow(30) < 20;
        const uint32_t after = Utility::GetRandomState();
        Utility::SetRandomState(seed);
        InGame::ChooseCornerMaterial(2, 2, *map_, mix);
        // Equal states mean the call consumed just as much of the random sequence as one
        // RandomBelow did; an extra draw would shift whatever is generated after it.
        ASSERT_EQ(Utility::GetRandomState(), after) << seed;
        EXPECT_EQ(map_->CornerMaterial(2, 2), mix.mixMaterials[expectFirst ? 0 : 1]) << seed;
        firsts += expectFirst ? 1 : 0;
    }
    // The expected picks come from the test's own replay, so this checks the share itself: 20 of
    // 30 is two thirds, give or take 0.1.
    EXPECT_NEAR(firsts / 300.0, 2.0 / 3.0, 0.1);
}

TEST_F(Decorations, SprinklesNeverTouchUnlessAllowed)
{
    Terrain::GroundTypeMaterials record;
    record.mixMaterials = {Material(L"grass")};
    record.sprinkleMaterials = {Material(L"flowers"), Material(L"stones")};
    record.sprinkleDensity = 60;
    // Both rounds use the same seed and density, so the adjacency setting is the only difference
    // between them.
    for (uint8_t adjacency : {uint8_t(0), uint8_t(1)}) {
        record.sprinkleAdjacency = adjacency;
        Utility::SetRandomState(77);
        bool touching = false;
        int sprinkled = 0;
        for (int32_t y = 0; y <= 6; ++y)
            for (int32_t x = 0; x <= 6; ++x) {
                InGame::ChooseCornerMaterial(x, y, *map_, record);
                // The ground has a single mix material, so a corner holding anything else must be
                // a sprinkle.
                const auto isSprinkle = [&](int32_t cx, int32_t cy) {
                    return map_->CornerMaterial(cx, cy) != record.mixMaterials[0];
                };
                if (!isSprinkle(x, y)) continue;
                ++sprinkled;
                // Corners are filled row by row, so the left and upper neighbours already hold
                // this round's choice, while the right and lower ones may still show the previous
                // round's. Looking only backwards still meets each side-by-side pair once.
                // Diagonal neighbours are not counted as touching.
                touching = touching || (x > 0 && isSprinkle(x - 1, y)) || (y > 0 && isSprinkle(x, y - 1));
            }
        EXPECT_GT(sprinkled, 0);
        // With adjacency 1 at least one touching pair must turn up; otherwise the round with 0
        // would pass without showing that the setting does anything.
        EXPECT_EQ(touching, adjacency != 0) << int(adjacency);
    }
}

TEST_F(Decorations, CandidatePointsAreHalfRoundedAndDrawYBeforeX)
{
    Terrain::GenerationParameters parameters;
    Terrain::GenerationContext context(*map_, parameters);
    context.subGraphs.resize(1);
    // An area of 10 x 6 = 60 tiles: density 0.25 gives 15 points, and 0.24 gives 14.4, which
    // becomes 14. Density 0 must leave the generator where the seed put it.
    context.subGraphs[0].width = 10;
    context.subGraphs[0].height = 6;
    parameters.subGraphPlacements.push_back({});
    struct Case {
        float density;
        int points;
    };
    for (const Case& c : {Case{0.25f, 15}, Case{0.24f, 14}, Case{0.0f, 0}}) {
        Utility::SetRandomState(5);
        // Each point costs two draws in world units, 23 to a tile: first y below 6 x 23 = 138,
        // then x below 10 x 23 = 230.
        for (int k = 0; k < c.points; ++k) {
            Utility::RandomBelow(6 * 23);
            Utility::RandomBelow(10 * 23);
        }
        const uint32_t expected = Utility::GetRandomState();
        Utility::SetRandomState(5);
        int used = 0;
        // The map has no tiles: every point is drawn and refused.
        InGame::ForEachDecorationPoint(context, 0, c.density, [&](Utility::Point, const Terrain::GroundTypeHandle&) { ++used; });
        EXPECT_EQ(used, 0);
        EXPECT_EQ(Utility::GetRandomState(), expected) << c.density;
    }
}

namespace {

// The least a tile object can be, so that the factory below has something other than null to
// return.
class FakeObject : public Terrain::TileObject {
public:
    int32_t TileX() const override { return 0; }
    int32_t TileY() const override { return 0; }
    Terrain::BucketKind TileBucket() const override { return Terrain::BucketKind::NotBlocking; }
};

// Records what the map asks for instead of building it. Every request gets a pointer to the same
// member object, which stays owned by the factory, so ClearObjects has nothing to release.
class PoseFactory : public Terrain::MapObjectFactory {
public:
    Terrain::ObjectSide SideOf(const std::wstring&) override { return Terrain::ObjectSide::Both; }
    Terrain::TileObject* CreateObject(const std::wstring& type, const Resource::ResourceHandle&, const std::wstring&,
                                      const Terrain::MapObjectPose& pose, bool exactly) override
    {
        made.push_back({type, pose, exactly});
        return &object;
    }
    void ClearObjects() override {}
    struct Made {
        std::wstring type;
        Terrain::MapObjectPose pose;
        bool exactly;
    };
    std::vector<Made> made;
    FakeObject object;
};

}  // namespace

TEST_F(Decorations, CrittersAreSpawnedOnlyOnTheMapTurnedByLessThanATurn)
{
    // Without an object factory nothing is made anywhere.
    EXPECT_FALSE(map_->SpawnObjectAt(100.0f, 100.0f, L"Metadata/Critter", 0.0f));
    PoseFactory factory;
    map_->objectFactory = &factory;
    // The upper bound is exclusive: 1500 x 0.092 = 138 world units, and 138 / 23 = 6, one past the
    // last tile index of 5. Position 1499 and position 0 are still on the map. A NaN coordinate
    // must be refused as well, although it compares false with any bound.
    struct Case {
        float x, y;
        bool made;
    };
    // The map is 6 tiles (138 world units, 1500 render units) wide: world = render x 0.092.
    for (const Case& c : {Case{-1.0f, 5.0f, false}, Case{1500.0f, 5.0f, false}, Case{5.0f, 1499.0f, true},
                          Case{1499.0f, 0.0f, true}, Case{std::nanf(""), 5.0f, false}})
        EXPECT_EQ(map_->SpawnObjectAt(c.x, c.y, L"Metadata/Critter", 7.0f), c.made) << c.x << " " << c.y;
    // The factory is a local while the map belongs to the fixture and outlives it. The pointer is
    // cleared before the ASSERT below, because a failing ASSERT returns at once and would leave
    // the map pointing at a destroyed factory.
    map_->objectFactory = nullptr;
    ASSERT_EQ(factory.made.size(), 2u);
    EXPECT_EQ(factory.made[0].type, L"Metadata/Critter");
    EXPECT_TRUE(factory.made[0].exactly);
    // One full turn is taken off: 7.0 - 6.2831855 is about 0.717. The first entry is the request
    // at (5, 1499), since the two cases before it were refused.
    EXPECT_FLOAT_EQ(factory.made[0].pose.angle, 7.0f - 6.2831855f);
    EXPECT_EQ(factory.made[0].pose.y, 1499.0f);
    EXPECT_TRUE(factory.made[0].pose.hasHeight);
}

// The stream ground is found in two steps: the tile's ground type links to another type, and that
// type's name is the key into the materials list. Bank links to water here, plain links to
// nothing.
TEST_F(Decorations, StreamEdgesLayTheLinkedGroundOnSingleCellTilesAtTheirOrigin)
{
    Write("Metadata/plain.gt", L"Plain");
    Write("Metadata/bank.gt", L"Bank");
    Write("Metadata/water.gt", L"Water");
    const Terrain::GroundTypeHandle plain = Terrain::GetGroundTypeResource(L"Metadata/plain.gt");
    const Terrain::GroundTypeHandle bank = Terrain::GetGroundTypeResource(L"Metadata/bank.gt");
    const Terrain::GroundTypeHandle water = Terrain::GetGroundTypeResource(L"Metadata/water.gt");
    bank->data.linked = water;
    const Resource::ResourceHandle ground = Material(L"ground");
    const Resource::ResourceHandle wet = Material(L"wet");
    const Resource::ResourceHandle edge = Material(L"edge");
    Terrain::MaterialsList list;
    // Two materials are listed, and the cases expect the first one, wet, as the stream ground.
    list.byGroundType[L"Water"].mixMaterials = {wet, Material(L"deep")};
    Terrain::GroundTypeMaterials oneEdge;
    oneEdge.mixMaterials = {edge};
    // An edge with two materials is not laid on the corners, but the stream ground under it still
    // is.
    Terrain::GroundTypeMaterials twoEdges;
    twoEdges.mixMaterials = {edge, Material(L"edge2")};

    // The stored corner bytes 1, 0, 2, 1: corners holding 1 keep their material.
    Terrain::Tile single;
    single.key.width = single.key.height = 1;
    single.key.groundTypes[1] = bank;
    single.subTiles.resize(1);
    // SetTile receives only the sub-tile, so the tile's size and ground types can be reached only
    // through this pointer.
    single.subTiles[0].tile = &single;
    single.subTiles[0].cornerCodes = {1, 0, 2, 1};
    Terrain::Tile unlinked;
    unlinked.key.width = unlinked.key.height = 1;
    for (auto& corner : unlinked.key.groundTypes) corner = plain;
    unlinked.subTiles.resize(1);
    unlinked.subTiles[0].tile = &unlinked;
    // It has the linked ground but covers two cells, so its size alone must rule it out.
    Terrain::Tile wide;
    wide.key.width = 2;
    wide.key.height = 1;
    wide.key.groundTypes[0] = bank;
    wide.subTiles.resize(2);
    for (auto& part : wide.subTiles) part.tile = &wide;

    struct Case {
        const Terrain::Tile* tile;
        uint32_t orientation;
        Utility::Point origin;
        const Terrain::GroundTypeMaterials* streamEdge;
        bool stream;
        // The cell's placed corners (0, 0), (1, 0), (1, 1), (0, 1) that take the edge.
        std::array<bool, 4> edged;
    };
    // At orientation 0 the codes 0 and 2 lie on placed corners 1 and 2, so those take the edge. A
    // quarter turn moves them to corners 2 and 3, and the mirrored orientation 5 to corners 0 and
    // 1. The remaining rows each break one condition: a single edge material, the cell being its
    // group's origin, a linked ground, a single-cell tile.
    const Case cases[] = {
        {&single, 0, {2, 2}, &oneEdge, true, {false, true, true, false}},
        {&single, 1, {2, 2}, &oneEdge, true, {false, false, true, true}},   // a quarter turn
        {&single, 5, {2, 2}, &oneEdge, true, {true, true, false, false}},   // mirrored
        {&single, 0, {2, 2}, &twoEdges, true, {false, false, false, false}},
        {&single, 0, {1, 2}, &oneEdge, false, {false, false, false, false}},   // not its group's origin
        {&unlinked, 0, {2, 2}, &oneEdge, false, {false, false, false, false}},
        {&wide, 0, {2, 2}, &oneEdge, false, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        // All cases share one cell, so its four corners and its stream ground are put back first;
        // an edge left by an earlier case would otherwise count for the next.
        for (int32_t y = 2; y <= 3; ++y)
            for (int32_t x = 2; x <= 3; ++x) map_->SetCornerMaterial(x, y, ground, {});
        map_->SetStreamGround(2, 2, {});
        map_->SetTile(2, 2, {{}, &c.tile->subTiles[0]}, c.orientation, 0);
        map_->SetGroupOrigin(2, 2, c.origin);
        InGame::ApplyStreamEdge(2, 2, *map_, *c.streamEdge, list);
        const auto where = [&] { return std::string(c.tile == &single ? "single" : "other") + " o" + std::to_string(c.orientation); };
        EXPECT_EQ(map_->StreamGround(2, 2), c.stream ? wet : Resource::ResourceHandle()) << where();
        // Same order as the edged flags: around the cell from (0, 0), not row by row.
        const Utility::Point corners[4] = {{2, 2}, {3, 2}, {3, 3}, {2, 3}};
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(map_->CornerMaterial(corners[k].x, corners[k].y), c.edged[k] ? edge : ground) << where() << " " << k;
    }
    // The tiles are locals of this test and the map outlives them, so the cell must let go of its
    // sub-tile before they are destroyed.
    map_->SetTile(2, 2, {}, 0, 0);
}

namespace {

// An atlas of two groups, "leaf" and "stone"; any other atlas file is missing.
struct FakeAtlas {
    // Both loaders capture this, so the struct has to stay where it was built for as long as they
    // are used; a copy's loaders would still answer from the original.
    FakeAtlas(Resource::ResourceManager& manager)
        : atlas(manager.Add(std::make_unique<Resource::LoadedResource>(L"decals.atlas", &manager))),
          material(manager.Add(std::make_unique<Resource::LoadedResource>(L"decals.mat", &manager)))
    {
        loaders.decalAtlas = [this](const std::wstring& path, const std::wstring& group) -> Terrain::DecalImage {
            // Two different failures are offered: an unknown atlas throws, while an unknown group
            // in a known atlas returns an empty image.
            if (path != L"decals.atlas") throw std::runtime_error("no atlas");
            if (group == L"leaf") return {atlas, 0};
            if (group == L"stone") return {atlas, 1};
            return {};
        };
        loaders.decalImage = [this](const Terrain::DecalImage&)
            -> std::pair<Resource::ResourceHandle, const std::vector<Materials::AtlasRectangle>*> {
            // Hands out a pointer to the member list, so the rectangles live only as long as this
            // struct.
            return {material, &rects};
        };
    }
    Resource::ResourceHandle atlas;
    Resource::ResourceHandle material;
    std::vector<Materials::AtlasRectangle> rects{Materials::AtlasRectangle{}};
    InGame::DecorationLoaders loaders;
};

// Flattens the grid and sorts by id, so the result does not depend on which cell a decal fell
// into. The tests read the ids as placement order: the first decal placed comes first.
std::vector<Mesh::Decal> AllDecals(const Renderer::DecalGrid& grid)
{
    std::vector<Mesh::Decal> all;
    for (int32_t i = 0; i < grid.Width() * grid.Height(); ++i)
        for (const Mesh::DecalGroup& group : grid.Cell(i)) all.insert(all.end(), group.decals.begin(), group.decals.end());
    std::sort(all.begin(), all.end(), [](const Mesh::Decal& a, const Mesh::Decal& b) { return a.id < b.id; });
    return all;
}

}  // namespace

TEST_F(Decorations, DecalGroupsTurnWithTheirRoomAndSkipWhatTheAtlasLacks)
{
    FakeAtlas atlas(manager_);
    const std::vector<Terrain::RoomDecal> group = {
        {L"decals.atlas", L"leaf", 50.0f, 30.0f, 12.0f, 0.5f, 0},
        {L"decals.atlas", L"moss", 10.0f, 10.0f, 5.0f, 0.0f, 0},   // not in the atlas
        {L"gone.atlas", L"leaf", 10.0f, 10.0f, 5.0f, 0.0f, 0},     // no such atlas
        {L"decals.atlas", L"stone", 400.0f, 200.0f, 8.0f, 6.0f, 1},
    };
    constexpr float Pi = 3.14159265f;
    // Orientations 0 to 3 are quarter turns and 4 to 7 the same turns mirrored. Each one gets its
    // own world and log, so decals and messages do not pile up.
    for (uint32_t o = 0; o < 8; ++o) {
        InGameTesting::CapturedLog log;
        InGame::ClientWorld world;
        InGame::ClientTileMap& map = world.CreateTileMap(6, 6);
        EXPECT_EQ(InGame::PlaceDecalGroup(map, group, {2, 1}, {1, 2}, o, atlas.loaders), 2u) << o;
        const std::vector<Mesh::Decal> placed = AllDecals(map.Decals());
        ASSERT_EQ(placed.size(), 2u) << o;
        for (size_t k = 0; k < 2; ++k) {
            // Entries 1 and 2 are skipped, so the two placed decals match entries 0 and 3.
            const Terrain::RoomDecal& d = group[k == 0 ? 0 : 3];
            // Offsets turn within the group's 500 x 250 render units.
            const Utility::PointF offset = Utility::OrientPoint(Utility::PointF{d.x, d.y}, o, 500u, 250u);
            EXPECT_FLOAT_EQ(placed[k].x, 250.0f + offset.x) << o;
            EXPECT_FLOAT_EQ(placed[k].y, 500.0f + offset.y) << o;
            // Mirroring reverses the angle before the quarter turns are added, and the sum is
            // brought below a full turn. The stone at orientation 3 gives 4.712 + 6.0 = 10.712,
            // less 6.283, about 4.429.
            float angle = float(o % 4) * Pi / 2 + (o < 4 ? d.angle : 2 * Pi - d.angle);
            while (angle >= 2 * Pi) angle -= 2 * Pi;
            EXPECT_NEAR(placed[k].angle, angle, 1e-4) << o;
            // Two flips cancel: the stone is stored flipped, so it ends up unflipped in the
            // mirrored orientations.
            EXPECT_EQ(placed[k].flip, (o > 3) != (d.flipped != 0) ? 1 : 0) << o;
            EXPECT_FLOAT_EQ(placed[k].size, d.size);
        }
        // Both failures are logged by group name, in list order, and neither stops the decals
        // after it.
        EXPECT_EQ(log.lines, (std::vector<std::string>{"CRIT Failed to load decal group moss",
                                                        "CRIT Failed to load decal group leaf"}));
        if (o == 0) {
            // The group starts at tile (1, 2), which is (250, 500) at 250 render units a tile;
            // adding the leaf's (50, 30) gives (300, 530).
            EXPECT_FLOAT_EQ(placed[0].x, 300.0f);
            EXPECT_FLOAT_EQ(placed[0].y, 530.0f);
        }
        if (o == 5) EXPECT_NEAR(placed[0].angle, Pi / 2 - 0.5f, 1e-4);   // a quarter turn plus the mirrored angle
    }
}

namespace {

// The draws RandomBelow would make from a state, without touching the generator.
uint32_t Replay(uint32_t state, std::initializer_list<uint32_t> bounds, int times)
{
    // The current state is put back before returning, so a replay inside an expectation does not
    // disturb the passes still to come.
    const uint32_t saved = Utility::GetRandomState();
    Utility::SetRandomState(state);
    for (int k = 0; k < times; ++k)
        for (uint32_t n : bounds) Utility::RandomBelow(n);
    const uint32_t after = Utility::GetRandomState();
    Utility::SetRandomState(saved);
    return after;
}

}  // namespace

TEST_F(Decorations, TheThreePassesDrawInTheirFixedOrder)
{
    Write("Meta/master.tsi", L"version 3\r\nMaterialsList \"Meta/ground.mat\" Decals \"Meta/ground.dcl\" "
                             L"Critters \"Meta/ground.crt\"\r\n");
    Write("Meta/ground.mat", L"version 5\r\n2 0\r\n\"Art/a.mat\"\r\n\"Art/b.mat\"\r\n10 10 5\r\n");
    Write("Meta/ground.dcl", L"version 2 0.5 Default\r\n1 \"decals.atlas\" \"leaf\" 1.5\r\n");
    Write("Art/a.mat", L"x");
    Write("Art/b.mat", L"x");
    Write("Meta/ground.crt", L"version 3 0.25 Default 1 \"C/rat\" 1 2 1 1");
    FakeAtlas atlas(manager_);
    std::map<std::wstring, Resource::ResourceHandle> made;
    const auto load = [&](const std::wstring& path) {
        // A path is loaded once and gives the same handle afterwards. The two areas below can
        // therefore be compared by handle: equal handles mean the same file was chosen.
        auto& handle = made[path];
        if (!handle) handle = Resource::ResourceHandle(manager_.Add(std::make_unique<Resource::LoadedResource>(path, &manager_)));
        return handle;
    };
    atlas.loaders.materials = {load, load};
    const Terrain::MasterFileHandle master = Terrain::GetMasterResource(L"Meta/master.tsi");

    // A 4 x 4 map without tiles: every candidate point is drawn (y, then x) and refused.
    struct Area {
        // The order of these members matters: the map comes from the world, and the context is
        // built from the map and the parameters, so each must exist before the next.
        InGame::ClientWorld world;
        InGame::ClientTileMap& map = world.CreateTileMap(4, 4);
        Terrain::GenerationParameters parameters;
        Terrain::GenerationContext context{map, parameters};
        explicit Area(const Terrain::MasterFileHandle& master)
        {
            context.subGraphs.resize(1);
            context.subGraphs[0].width = 4;
            context.subGraphs[0].height = 4;
            context.subGraphs[0].master = master;
            parameters.subGraphPlacements.push_back({});
        }
    };
    Area steps(master);
    Utility::SetRandomState(4321);
    InGame::ApplyGroundMaterials(steps.context, steps.map, atlas.loaders);
    const uint32_t afterGround = Utility::GetRandomState();
    EXPECT_NE(afterGround, 4321u);   // 25 corners of two mix materials
    EXPECT_EQ(InGame::PlaceDecals(steps.context, steps.map, atlas.loaders), 0u);
    // 4 x 0.5 x 4 = 8 decal points, then 4 x 0.25 x 4 = 4 critter points, of 92 x 92 units each.
    const uint32_t afterDecals = Replay(afterGround, {92, 92}, 8);
    EXPECT_EQ(Utility::GetRandomState(), afterDecals);
    EXPECT_EQ(InGame::PlaceCritters(steps.context, steps.map), 0u);
    EXPECT_EQ(Utility::GetRandomState(), Replay(afterDecals, {92, 92}, 4));

    // The whole decoration makes the same draws in the same order: the same materials.
    Area whole(master);
    Utility::SetRandomState(4321);
    const InGame::DecorationCounts counts = InGame::DecorateArea(whole.context, whole.map, atlas.loaders);
    EXPECT_EQ(counts.decals + counts.critters, 0u);
    EXPECT_EQ(Utility::GetRandomState(), Replay(afterDecals, {92, 92}, 4));
    int same = 0;
    for (int32_t y = 0; y <= 4; ++y)
        for (int32_t x = 0; x <= 4; ++x) {
            // Checked before comparing, because two empty handles would also count as the same
            // material.
            ASSERT_TRUE(whole.map.CornerMaterial(x, y));
            same += whole.map.CornerMaterial(x, y) == steps.map.CornerMaterial(x, y) ? 1 : 0;
        }
    EXPECT_EQ(same, 25);
}
