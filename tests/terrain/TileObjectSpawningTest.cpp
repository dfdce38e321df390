// The objects that tiles and rooms carry: where they are made, which side makes them
// and from which generator state, reskinned object lists, spawner gating, the map being
// told of every tile object, and the client map's sound emitters.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "app/Random.h"
#include "terrain/Doodads.h"
#include "terrain/RoomFixture.h"
#include "terrain/TileFixture.h"
#include "terrain/TileObjectList.h"

using namespace Terrain;

namespace {

class MadeObject : public TileObject {
public:
    MadeObject(std::wstring type, const MapObjectPose& pose) : type(std::move(type)), pose(pose) {}
    int32_t TileX() const override { return static_cast<int32_t>(pose.x * 23.0f / 250.0f); }
    int32_t TileY() const override { return static_cast<int32_t>(pose.y * 23.0f / 250.0f); }
    BucketKind TileBucket() const override { return BucketKind::Blocking; }

    std::wstring type;
    MapObjectPose pose;
};

// Makes every object it is asked for; a made object draws from the generator as the
// world's object ids do.
class Objects : public MapObjectFactory {
public:
    ObjectSide SideOf(const std::wstring& typePath) override
    {
        const auto found = sides.find(typePath);
        return found != sides.end() ? found->second : ObjectSide::Both;
    }
    TileObject* CreateObject(const std::wstring& typePath, const Resource::ResourceHandle&, const std::wstring&,
                             const MapObjectPose& pose, bool) override
    {
        Utility::RandomBelow(1000);
        made.push_back(std::make_unique<MadeObject>(typePath, pose));
        return made.back().get();
    }
    void ClearObjects() override { made.clear(); }

    std::vector<std::wstring> Types() const
    {
        std::vector<std::wstring> types;
        for (const auto& object : made) types.push_back(object->type);
        return types;
    }

    std::map<std::wstring, ObjectSide> sides{{L"Server", ObjectSide::ServerOnly}, {L"Client", ObjectSide::ClientOnly}};
    std::vector<std::unique_ptr<MadeObject>> made;
};

// A map that keeps what it is told of spawned objects and sound emitters.
class ListeningMap : public TileMap {
public:
    void OnSpawnerObject(TileObject& object, const std::shared_ptr<const std::vector<std::wstring>>& tags,
                         const GenerationParameters&) override
    {
        told.emplace_back(&object, tags ? *tags : std::vector<std::wstring>());
    }
    void AddSoundEmitter(Utility::Point at, const TileExtra& extra) override
    {
        Utility::RandomBelow(1000);
        emitters.emplace_back(at, extra.name);
    }

    std::vector<std::pair<TileObject*, std::vector<std::wstring>>> told;
    std::vector<std::pair<Utility::Point, std::wstring>> emitters;
};

TileObjectRecord Record(const std::wstring& type, float x = 125.0f, float y = 125.0f)
{
    TileObjectRecord record;
    record.x = x;
    record.y = y;
    record.baseName = L"thing";
    record.typeName = type;
    return record;
}

class TileObjects : public ::testing::Test {
protected:
    // A w x 1 tile whose object list holds the types; the tile carries a sound emitter
    // record when `emitter` is set.
    TileHandle Tile(const std::wstring& name, int32_t w, const std::vector<TileObjectRecord>& records,
                    bool emitter = false)
    {
        files_.AddBytes(L"Art/Tiles/" + name + L".tmd", WriteTileObjectList(3, records));
        return TerrainTest::MakeTileFile(files_, L"Art/Tiles/" + name + L".tdt", w, 1, [&](Terrain::Tile& tile) {
            for (int32_t i = 0; i < w; ++i) {
                tile.subTiles[i].flags = emitter ? SubTile::HasExtra : 0;
                // A one-cell tile's list is named after its part; a group's after the
                // part name's stem.
                tile.subTiles[i].partName =
                    L"Art/Tiles/" + name + (w == 1 ? std::wstring() : L"_" + std::to_wstring(i)) + L".tgm";
            }
            if (emitter) {
                tile.extra = std::make_unique<TileExtra>();
                tile.extra->name = L"wind";
            }
        });
    }

    // The map w x 1 cells covered by the tile from the left, its layers built.
    void Lay(const TileHandle& tile, int32_t w, bool clientMap)
    {
        map_.SetSize(w, 1);
        for (int32_t x = 0; x < w; x += tile->data.key.width) map_.PlaceTileGroup(x, 0, tile, 0, 0);
        map_.BuildPassabilityGrids();
        map_.objectFactory = &objects_;
        map_.isClientMap = clientMap;
    }

    void Spawn(uint32_t seed = 5)
    {
        Utility::SetRandomState(seed);
        SpawnTileObjects(map_, parameters_);
    }

    TerrainTest::PackedFiles files_;
    Objects objects_;
    ListeningMap map_;
    GenerationParameters parameters_;
};

}  // namespace

TEST_F(TileObjects, EntriesAreMadeOnTheirSideAndTheMapIsToldWithTheOriginsTags)
{
    const TileHandle tile = Tile(L"a", 1, {Record(L"Both"), Record(L"Server"), Record(L"Client", 0.0f, 0.0f)});
    // Two both-sided objects draw from the global state and leave it moved; one-sided
    // ones draw from the private copy.
    Utility::SetRandomState(5);
    Utility::RandomBelow(1000);
    Utility::RandomBelow(1000);
    const uint32_t afterTwo = Utility::GetRandomState();
    struct Case {
        bool clientMap;
        std::vector<std::wstring> made;
    };
    for (const Case& c : {Case{false, {L"Both", L"Server", L"Both", L"Server"}},
                          Case{true, {L"Both", L"Client", L"Both", L"Client"}}}) {
        SCOPED_TRACE(c.clientMap);
        objects_.ClearObjects();
        map_.told.clear();
        Lay(tile, 2, c.clientMap);
        map_.SetCellTags(1, 0, std::make_shared<const std::vector<std::wstring>>(std::vector<std::wstring>{L"hall"}));
        Spawn();
        // The entries share one type path, so the list keeps its order.
        EXPECT_EQ(objects_.Types(), c.made);
        EXPECT_EQ(Utility::GetRandomState(), afterTwo);
        ASSERT_EQ(map_.told.size(), 4u);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(map_.told[i].first, objects_.made[i].get());
        EXPECT_TRUE(map_.told[0].second.empty());
        EXPECT_EQ(map_.told[2].second, std::vector<std::wstring>{L"hall"});
        // The entry at (125, 125) in render units stands there in the second cell.
        EXPECT_EQ(objects_.made[2]->pose.x, 375.0f);
        EXPECT_EQ(objects_.made[2]->pose.y, 125.0f);
    }

    // A server-only entry leaves the client map's global state untouched.
    objects_.ClearObjects();
    Lay(Tile(L"s", 1, {Record(L"Server")}), 2, true);
    Spawn();
    EXPECT_TRUE(objects_.made.empty());
    EXPECT_EQ(Utility::GetRandomState(), 5u);
}

TEST_F(TileObjects, AReskinnedMapTakesTheAlternativeListWhenThereIsOne)
{
    const TileHandle tile = Tile(L"a", 1, {Record(L"Own")});
    files_.AddBytes(L"Art/Tiles/alttiles/skin/skin_a.tmd", WriteTileObjectList(3, {Record(L"Skinned")}));
    struct Case {
        std::wstring reskin;
        std::vector<std::wstring> made;
    };
    for (const Case& c : {Case{L"", {L"Own", L"Own"}}, Case{L"skin", {L"Skinned", L"Skinned"}},
                          Case{L"other", {L"Own", L"Own"}}}) {
        objects_.ClearObjects();
        Lay(tile, 2, false);
        map_.reskin = c.reskin;
        Spawn();
        EXPECT_EQ(objects_.Types(), c.made) << Platform::Utf8FromWide(c.reskin);
    }
}

TEST_F(TileObjects, SpawnersWaitForOpenGroundAwayFromExtendedCornersAndOtherObjects)
{
    const TileHandle tile = Tile(L"a", 1, {Record(L"Metadata/Spawner"), Record(L"Metadata/Plain")});
    // Standing on the spawner's point (less than one unit away once its size is taken).
    MadeObject blocker(L"rock", MapObjectPose{125.0f, 125.0f});
    struct Case {
        const char* name;
        std::function<void(TileMap&)> change;
        bool spawned;
    };
    const Case cases[] = {
        {"open", [](TileMap&) {}, true},
        {"corner at the origin extended", [](TileMap& m) { m.SetCornerExtended(0, 0, true); }, false},
        {"corner beyond extended", [](TileMap& m) { m.SetCornerExtended(1, 1, true); }, false},
        {"other corner extended", [](TileMap& m) { m.SetCornerExtended(1, 0, true); }, true},
        {"point blocked", [](TileMap& m) { m.SetGridLayerValue(11, 11, 0, 0); }, false},
        {"object within reach", [&](TileMap& m) { m.AddObject(blocker); }, false},
    };
    for (const Case& c : cases) {
        objects_.ClearObjects();
        Lay(tile, 1, false);
        c.change(map_);
        Spawn();
        const std::vector<std::wstring> expected =
            c.spawned ? std::vector<std::wstring>{L"Metadata/Spawner", L"Metadata/Plain"}
                      : std::vector<std::wstring>{L"Metadata/Plain"};
        EXPECT_EQ(objects_.Types(), expected) << c.name;
        if (blocker.Link().Filed()) map_.RemoveObject(blocker);
    }
}

TEST_F(TileObjects, OnlyTheClientMapMakesSoundEmittersOncePerGroupFromThePrivateState)
{
    const TileHandle tile = Tile(L"wide", 2, {}, true);
    for (const bool clientMap : {false, true}) {
        map_.emitters.clear();
        Lay(tile, 4, clientMap);
        Spawn();
        EXPECT_EQ(Utility::GetRandomState(), 5u);
        if (!clientMap) {
            EXPECT_TRUE(map_.emitters.empty());
            continue;
        }
        // The centre of each 2 x 1 group, in integer division.
        ASSERT_EQ(map_.emitters.size(), 2u);
        EXPECT_EQ(map_.emitters[0].first, (Utility::Point{23, 11}));
        EXPECT_EQ(map_.emitters[1].first, (Utility::Point{69, 11}));
        EXPECT_EQ(map_.emitters[1].second, L"wind");
    }
}

TEST_F(TileObjects, RoomDoodadsTurnWithTheirRoomAndDrawByTheirSide)
{
    Lay(Tile(L"a", 1, {}), 4, false);
    std::vector<DoodadPlacement> list;
    for (const wchar_t* type : {L"Both", L"Server", L"Client"})
        list.push_back(MakeFixedHeightDoodadPlacement(L"d.dd", type, 2, 3, 0, 0.5f, 1.0f, 100.0f));
    // Orientation 5 mirrors: the room's 2 x 1 cells turn to 1 x 2, the point (2, 3)
    // lands at (3, 2) from the room's corner, the mirror flag flips and the angle
    // becomes a quarter turn plus the mirrored one.
    Utility::SetRandomState(9);
    uint32_t privateState = 77;
    SpawnObjectList(list, map_, {46, 0}, {2, 1}, 5, 1, privateState);
    EXPECT_EQ(objects_.Types(), (std::vector<std::wstring>{L"Both", L"Server"}));
    // Doodads are made through the map, which puts the state back.
    EXPECT_EQ(Utility::GetRandomState(), 9u);
    const Utility::Point turned = Utility::OrientPoint({2, 3}, 5, 46, 23);
    const MapObjectPose& pose = objects_.made[0]->pose;
    EXPECT_EQ(pose.x, (static_cast<float>(46 + turned.x) + 0.5f) * 250.0f / 23.0f);
    EXPECT_EQ(pose.y, (static_cast<float>(turned.y) + 0.5f) * 250.0f / 23.0f);
    EXPECT_TRUE(pose.mirror);
    EXPECT_NEAR(pose.angle, 3.1415927f / 2.0f - 0.5f, 1e-5f);
    EXPECT_EQ(pose.height, 100.0f - static_cast<float>(CurrentStoreyHeight) * 7.8125f);
}

TEST_F(TileObjects, RoomsOnTheGridAndRoomsPlacedByTilingBringTheirDoodads)
{
    TerrainTest::AddRoomTypes(files_);
    files_.Add(L"Metadata/r.arm", TerrainTest::RoomText().Text());
    files_.Add(L"Metadata/m.tsi", L"version 3\r\nRoomUnitSize 5\r\nRoomOverlap 1\r\n");
    RoomHandle room = GetRoomResource(L"Metadata/r.arm");
    room->data.doodads = {MakeDoodadPlacement(L"d.dd", L"Both", 1, 2, 0, 0.0f, 1.0f)};
    map_.SetSize(20, 20);
    map_.objectFactory = &objects_;
    GenerationContext context(map_, parameters_);
    context.subGraphs.push_back({17, 17, L"g.dgr", GetMasterResource(L"Metadata/m.tsi")});
    parameters_.subGraphPlacements.push_back({2, 3, 1});
    auto list = std::make_shared<RoomList>(L"g", 4, 4, 5, 1);
    RoomInstance onGrid;
    onGrid.room = room;
    onGrid.x = 1;
    onGrid.y = 2;
    list->rooms.push_back(onGrid);
    RoomInstance filled = onGrid;
    filled.x = 5;
    filled.y = 0;
    list->fillInstances.push_back(filled);
    parameters_.roomLists.push_back(list);
    GenerateDoodads(context);
    // Grid rooms stand at steps of 5 - 1 cells from the placement, tiled rooms at cells.
    ASSERT_EQ(objects_.made.size(), 2u);
    const auto cellOf = [](const MadeObject& object) { return Utility::Point{object.TileX(), object.TileY()}; };
    EXPECT_EQ(cellOf(*objects_.made[0]), (Utility::Point{23 * (2 + 4) + 1, 23 * (3 + 8) + 2}));
    EXPECT_EQ(cellOf(*objects_.made[1]), (Utility::Point{23 * (2 + 5) + 1, 23 * 3 + 2}));
    // Room doodads add nothing to the doodad hash.
    EXPECT_EQ(context.doodadHash, 0u);
}
