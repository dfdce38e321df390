/*
 * Exercises a map of tile cells and the corners between them: placing and clearing turned tile
 * groups, corner ground types, heights, passability grids, objects filed by cell, and edge
 * validation. Most tests write small tile files into an in-memory pack, load them by path, place
 * them and then query the map. Cells are 23 points wide, so map point (26, 4) is point (3, 4) of
 * cell (1, 0). Passability must be built after placing, since the grids are derived from the
 * placed tiles and the extended corners.
 */
#include "terrain/TileMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "terrain/GenerationErrors.h"
#include "terrain/TileMapValidation.h"
#include "terrain/TerrainFixture.h"
#include "terrain/TileFixture.h"

using namespace Terrain;
using Utility::Point;

namespace {

// Each test gets its own pack with one ground type that fits beside others and two that do not. A
// file has to be added to the pack before a resource getter is asked for its path.
class TileMaps : public ::testing::Test {
protected:
    TileMaps()
    {
        files_.Add(L"Metadata/soft.gt", L"Soft");  // flag 4 set: fits beside others
        files_.Add(L"Metadata/hard.gt", L"Hard 1 1 1 0");
        files_.Add(L"Metadata/rock.gt", L"Rock 1 1 1 0");
    }

    // The edit is a plain function pointer, so only lambdas without captures can be passed. It may
    // be null, hence the check before the call.
    TileHandle MakeTile(const std::wstring& path, int32_t w, int32_t h, void (*edit)(Tile&) = nullptr)
    {
        return TerrainTest::MakeTileFile(files_, path, w, h, [edit](Tile& tile) {
            if (edit) edit(tile);
        });
    }
    GroundTypeHandle Ground(const wchar_t* name) { return GetGroundTypeResource(name); }

    TerrainTest::PackedFiles files_;
};

// Recomputes the name part of the tile hash independently of the map: double the running value,
// then xor in the next character, wrapping at 32 bits. For L"ab" that is 97, then 98 ^ 194 = 160.
uint32_t NameHash(std::wstring_view name)
{
    uint32_t n = 0;
    for (wchar_t unit : name) n = static_cast<uint32_t>(unit) ^ (2u * n);
    return n;
}

}  // namespace

TEST_F(TileMaps, TileHashWalksColumnsOfFilledCells)
{
    TileMap map(3, 2);
    EXPECT_EQ(map.ComputeTileHash(), 0u);
    const TileHandle a = MakeTile(L"Art/a.tdt", 1, 1);
    map.PlaceTileGroup(0, 0, a, 1, 2);
    // Only one of the six cells is filled, and the empty ones add nothing, so the sum is 5 plus 16
    // times the hash of the part name. The tile's path takes no part.
    EXPECT_EQ(map.ComputeTileHash(), 1u + 4u + 16u * NameHash(L"part_0"));

    const TileHandle b = MakeTile(L"Art/b.tdt", 1, 1);
    TileMap first(2, 1), second(2, 1);
    // Both parts are named part_0, so the two cells differ to the hash only in their last
    // argument, 0 against 3. Swapping them must still change the result, which makes the hash
    // depend on order.
    first.SetTile(0, 0, a->data.GetSubTileRef(0, 0), 0, 0);
    first.SetTile(1, 0, b->data.GetSubTileRef(0, 0), 0, 3);
    second.SetTile(0, 0, b->data.GetSubTileRef(0, 0), 0, 3);
    second.SetTile(1, 0, a->data.GetSubTileRef(0, 0), 0, 0);
    EXPECT_NE(first.ComputeTileHash(), second.ComputeTileHash());
}

TEST_F(TileMaps, PlacingGroupsTurnsCellsAndSkipsWhatLiesOutside)
{
    const TileHandle wide = MakeTile(L"Art/wide.tdt", 2, 1);
    TileMap map(3, 3);
    map.PlaceTileGroup(1, 0, wide, 2, 1);
    // The 2 x 1 tile turned once covers 1 x 2 cells, (1, 0) and (1, 1), and asking at either cell
    // describes the whole group. An empty cell reports a size of 1 x 1.
    EXPECT_EQ(map.GetTileGroupSize(1, 1), (Point{1, 2}));
    EXPECT_EQ(map.GetTileGroupSize(0, 0), (Point{1, 1}));
    // A quarter turn clockwise puts stored cell (0, 0) at the top of the turned column.
    EXPECT_EQ(map.GetTile(1, 0).subTile, &wide->data.subTiles[0]);
    EXPECT_EQ(map.GetTile(1, 1).subTile, &wide->data.subTiles[1]);
    EXPECT_EQ(map.GetGroupOrigin(1, 1), (Point{1, 0}));
    EXPECT_EQ(map.GetHeightLevel(1, 1), 2);
    // The arguments run x, width, y, height. This one covers (0, 0) and (1, 0), and the second is
    // filled; the next covers x 2 and 3 of a map 3 wide; the last is the free column 2.
    EXPECT_FALSE(map.IsRectEmpty(0, 2, 0, 1));
    EXPECT_FALSE(map.IsRectEmpty(2, 2, 0, 1));  // leaves the map
    EXPECT_TRUE(map.IsRectEmpty(2, 1, 0, 3));

    // Half outside: the cells inside are placed, the rest skipped; wholly outside: nothing.
    map.PlaceTileGroup(2, 2, wide, 0, 0);
    EXPECT_TRUE(map.GetTile(2, 2));
    map.PlaceTileGroup(3, 0, wide, 0, 0);
    map.PlaceTileGroup(-5, -5, wide, 0, 0);
    // Clearing at the group's origin empties both of its cells, not just the one named.
    map.ClearTileGroup(1, 0);
    EXPECT_FALSE(map.GetTile(1, 0));
    EXPECT_FALSE(map.GetTile(1, 1));
}

TEST_F(TileMaps, CornersAcceptSetAndConflict)
{
    const struct {
        const wchar_t* held;  // nullptr: unset corner; L"": set without a ground type
        const wchar_t* offered;
        bool accepts;
    } cases[] = {
        {nullptr, L"Metadata/hard.gt", true},
        {L"Metadata/hard.gt", L"Metadata/hard.gt", true},
        {L"Metadata/hard.gt", L"Metadata/rock.gt", false},
        {L"Metadata/soft.gt", L"", true},
        {L"", L"Metadata/soft.gt", true},
        {L"", L"Metadata/hard.gt", false},
        {L"Metadata/soft.gt", L"Metadata/hard.gt", false},
    };
    // A hard type is taken only by an unset corner or one already holding the same type. A corner
    // set without a ground type is not the same as an unset one: it takes the soft type but
    // refuses the hard one.
    for (const auto& c : cases) {
        TileMap map(1, 1);
        if (c.held) map.SetCorner(0, 0, *c.held ? Ground(c.held) : GroundTypeHandle(), true);
        EXPECT_EQ(map.CornerAccepts(0, 0, *c.offered ? Ground(c.offered) : GroundTypeHandle()), c.accepts)
            << (c.held ? Platform::Utf8FromWide(c.held) : "unset") << " " << Platform::Utf8FromWide(c.offered);
    }

    TileMap map(1, 1);
    map.SetCorner(0, 0, Ground(L"Metadata/hard.gt"), false);
    EXPECT_THROW(map.SetCorner(0, 0, Ground(L"Metadata/rock.gt"), false), Generation::TerrainGenerationFailure);
    // With the check off, a differing type overwrites the held one instead of throwing, so rock
    // replaces hard below. A fixed corner still throws, even though the check is off at that
    // point.
    map.cornerCheck = false;
    map.SetCorner(0, 0, GroundTypeHandle(), false);  // an empty ground type never clears
    EXPECT_EQ(map.GetCorner(0, 0), Ground(L"Metadata/hard.gt"));
    map.SetCorner(0, 0, Ground(L"Metadata/rock.gt"), false);
    EXPECT_EQ(map.GetCorner(0, 0), Ground(L"Metadata/rock.gt"));
    map.SetCornerFixed(0, 0, true);
    EXPECT_THROW(map.SetCorner(0, 0, Ground(L"Metadata/hard.gt"), false), Generation::TerrainGenerationFailure);
    map.SetCorner(5, 5, Ground(L"Metadata/hard.gt"), true);  // outside: skipped
}

TEST_F(TileMaps, FarCornersAreIgnoredByTheCheckButNotByPlacing)
{
    const TileHandle tile = MakeTile(L"Art/far.tdt", 1, 1, [](Tile& t) {
        // Corners are stored row by row with width + 1 in a row, so in a 1 x 1 tile index 3 is 1 +
        // 2 * 1, corner (1, 1).
        t.cornerGroundTypes[3] = GetGroundTypeResource(L"Metadata/hard.gt");  // corner (1, 1)
    });
    TileMap map(2, 2);
    map.SetCorner(1, 1, GetGroundTypeResource(L"Metadata/rock.gt"), false);
    // A true answer here does not promise that placing succeeds: the same tile at the same cell
    // throws just below, because placing also sets the far corner, where hard meets rock.
    EXPECT_TRUE(map.CanPlaceTileGroup(0, 0, tile, 0));
    try {
        map.PlaceTileGroup(0, 0, tile, 0, 0);
        ADD_FAILURE() << "no conflict";
    } catch (const Generation::TerrainGenerationFailure& error) {
        EXPECT_EQ(error.Details(), L"Mismatching ground types at (1, 1)");
    }
    // Turned half round, the stored far corner (1, 1) is the near corner (0, 0).
    map.SetCorner(1, 0, GetGroundTypeResource(L"Metadata/rock.gt"), true);
    // The tile goes into cell (1, 0), whose near corner is map corner (1, 0). The turn brings the
    // hard type there, against the rock just set, so this time the check sees the conflict.
    EXPECT_FALSE(map.CanPlaceTileGroup(1, 0, tile, 2));
}

TEST_F(TileMaps, HeightsComeFromSubTilesAndLevels)
{
    const TileHandle tile = MakeTile(L"Art/h.tdt", 1, 1, [](Tile& t) {
        // Heights are indexed x + 23 * y, so this raises point (3, 4) alone.
        t.subTiles[0].heights[3 + 23 * 4] = 6;
        t.cornerHeights = {0, 1, 2, 3};
    });
    TileMap map(2, 1);
    map.PlaceTileGroup(1, 0, tile, 0, 0);
    map.SetTileGroupHeight(1, 0, 2);
    // Each level adds 16 height units to the sub-tile's own value: 6 + 2 * 16 = 38. The level was
    // set after placing, so the later SetTileGroupHeight call must reach grid heights and corner
    // heights alike.
    EXPECT_EQ(map.GetGridHeight(23 + 3, 4), 6 + 2 * 16);
    EXPECT_EQ(map.GetGridHeight(3, 4), 0);       // no tile
    EXPECT_EQ(map.GetGridHeight(-1, 4), 0);      // outside
    EXPECT_EQ(map.GetGridHeight(46, 4), 0);
    // At the centre of a point the height is that point's, exactly.
    const float x = (26 + 0.5f) * 10.869565f;
    const float y = (4 + 0.5f) * 10.869565f;
    EXPECT_FLOAT_EQ(map.GetHeightAt(x, y), 38 * 7.8125f);
    // The tile's corners become 2 to 5 once the level is added, so the maximum is 5. The minimum
    // is 0 because corners the tile does not touch count as well.
    EXPECT_EQ(map.GetMaxCornerHeight(), 2 + 3);
    EXPECT_EQ(map.GetMinCornerHeight(), 0);
    EXPECT_EQ(map.Corner(2, 0).height, 2 + 1);
}

TEST_F(TileMaps, PassabilityIsBuiltFromPlacedTiles)
{
    // Cell a: one blocked point at (0, 0) of layer 0, margins included; cell b: layer 0
    // uniform at 3 (left alone); cell c: layer 1 uniform and blocked.
    const TileHandle a = MakeTile(L"Art/pa.tdt", 1, 1, [](Tile& t) {
        // A stored grid is 31 x 31: the 23 points of the cell plus a margin of 4 on every side, so
        // coordinates start at -4 and need the + 4 in the index. The low nibble is layer 0 and the
        // high one layer 1. The value written is the larger of the two axis distances from (0, 0),
        // giving rings from 0 to 4 inside a field of 5.
        for (int32_t y = -4; y <= 4; ++y)
            for (int32_t x = -4; x <= 4; ++x) {
                uint8_t& p = t.subTiles[0].passability[static_cast<size_t>((x + 4) + 31 * (y + 4))];
                p = static_cast<uint8_t>((p & 0xf0) | std::max(std::abs(x), std::abs(y)));
            }
    });
    const TileHandle b = MakeTile(L"Art/pb.tdt", 1, 1, [](Tile& t) {
        t.subTiles[0].passability.fill(0x53);
        t.subTiles[0].flags |= SubTile::UniformLayer0;
    });
    const TileHandle c = MakeTile(L"Art/pc.tdt", 1, 1, [](Tile& t) {
        t.subTiles[0].passability.fill(0x05);
        t.subTiles[0].flags |= SubTile::UniformLayer1;
    });
    TileMap map(3, 2);
    map.PlaceTileGroup(1, 0, a, 0, 0);
    map.PlaceTileGroup(0, 1, b, 0, 0);
    map.PlaceTileGroup(2, 1, c, 0, 0);
    map.PlaceTileGroup(1, 1, b, 0, 0);
    // These are the four corners of cell (1, 1), which then reads as blocked in layer 0 although
    // its tile is uniform at 3.
    for (const Point corner : {Point{1, 1}, Point{2, 1}, Point{2, 2}, Point{1, 2}}) map.SetCornerExtended(corner.x, corner.y, true);
    map.BuildPassabilityGrids();
    // Two points share a byte and odd widths round up: 69 points take 35 bytes.
    EXPECT_EQ(map.Stride(), (3 * 23 + 1) / 2);
    EXPECT_EQ(map.GetGridLayerValue(23, 0, 0), 0);
    // Point (21, 2) is (-2, 2) as seen from cell (1, 0), in the ring of value 2. Cell (0, 0)
    // itself holds no tile.
    EXPECT_EQ(map.GetGridLayerValue(21, 2, 0), 2);  // the margin reaches into cell (0, 0)
    EXPECT_EQ(map.GetGridLayerValue(23, 0, 1), 5);
    EXPECT_EQ(map.GetGridLayerValue(5, 30, 0), 5);   // uniform 3 leaves the cell alone
    EXPECT_EQ(map.GetGridLayerValue(50, 30, 1), 0);  // uniform blocked layer 1
    EXPECT_EQ(map.GetGridLayerValue(50, 30, 0), 5);
    EXPECT_EQ(map.GetGridLayerValue(30, 30, 0), 0);  // four extended corners
    EXPECT_EQ(map.GetGridLayerValue(30, 30, 1), 5);

    // Turned, the blocked point moves with the cell's orientation.
    TileMap turned(1, 1);
    // A half turn sends the blocked point from (0, 0) to (22, 22), so the old position reads 5.
    turned.PlaceTileGroup(0, 0, a, 0, 2);
    turned.BuildPassabilityGrids();
    EXPECT_EQ(turned.GetGridLayerValue(22, 22, 0), 0);
    EXPECT_EQ(turned.GetGridLayerValue(0, 0, 0), 5);
    // After clearing, every point asked for reads 0, the blocked value, including (0, 0), which
    // read 5 a moment ago.
    turned.ClearPassabilityGrids();
    EXPECT_EQ(turned.GetGridLayerValue(22, 22, 0), 0);
    EXPECT_EQ(turned.GetGridLayerValue(0, 0, 0), 0);
}

TEST_F(TileMaps, LayersMatchEveryUnitsOrientedReadOfTheCellsAroundIt)
{
    // Both nibbles of every stored point differ (values up to 15); odd map widths put
    // cells on odd units too; every orientation, a uniform blocked cell and a fully
    // extended cell appear.
    const TileHandle mixed = MakeTile(L"Art/mixed.tdt", 1, 1, [](Tile& t) {
        // A fixed seed gives the same bytes on every run, so a failing point can be found again.
        uint32_t state = 12345;
        for (uint8_t& p : t.subTiles[0].passability) {
            state = state * 1103515245u + 12345u;
            p = static_cast<uint8_t>(state >> 16);
        }
    });
    const TileHandle blocked = MakeTile(L"Art/blocked.tdt", 1, 1, [](Tile& t) {
        t.subTiles[0].passability.fill(0x50);
        t.subTiles[0].flags |= SubTile::UniformLayer0;
    });
    TileMap map(5, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            if (x != 2 || y != 1) map.PlaceTileGroup(x, y, mixed, 0, static_cast<uint32_t>(x + 5 * y) % 8);
    map.PlaceTileGroup(2, 1, blocked, 0, 0);
    for (const Point corner : {Point{3, 2}, Point{4, 2}, Point{4, 3}, Point{3, 3}}) map.SetCornerExtended(corner.x, corner.y, true);
    map.BuildPassabilityGrids();
    for (uint32_t layer = 0; layer < 2; ++layer)
        for (int32_t y = 0; y < 3 * 23; ++y)
            for (int32_t x = 0; x < 5 * 23; ++x) {
                // The expected value is worked out point by point from the definition: the lowest
                // value stored by any cell that reaches the point, and never above 5, which is
                // both the start and the value where nothing reaches.
                uint8_t expected = 5;
                for (int32_t cy = 0; cy < 3; ++cy)
                    for (int32_t cx = 0; cx < 5; ++cx) {
                        const int32_t lx = x - 23 * cx;
                        const int32_t ly = y - 23 * cy;
                        const bool inside = lx >= 0 && lx < 23 && ly >= 0 && ly < 23;
                        // The uniform blocked cell (2, 1) and the fully extended cell (3, 2) block
                        // their own 23 x 23 points in layer 0 and nothing beyond. The continue
                        // keeps their margins out of the neighbours.
                        if ((cx == 2 && cy == 1 && layer == 0) || (cx == 3 && cy == 2 && layer == 0)) {
                            if (inside) expected = 0;
                            continue;
                        }
                        // In layer 1 this tile holds 5 everywhere, which could not lower the
                        // minimum.
                        if (cx == 2 && cy == 1) continue;
                        // A cell reaches 4 points into its neighbours, so its local range is -4 to
                        // 26 where there is one. Map point (44, 10) is thus read from cell 1 at x
                        // 21 and from cell 2 at x -2, and the lower value counts.
                        if (lx < (cx > 0 ? -4 : 0) || lx >= (cx < 4 ? 27 : 23) || ly < (cy > 0 ? -4 : 0) ||
                            ly >= (cy < 2 ? 27 : 23))
                            continue;
                        const SubTile& sub = *map.GetTile(cx, cy).subTile;
                        // The local point is given as it lies in the map; the orientation tells
                        // GetPassability which stored point to read.
                        expected = std::min(expected, sub.GetPassability(map.GetOrientation(cx, cy), {lx, ly}, layer));
                    }
                ASSERT_EQ(map.GetGridLayerValue(x, y, layer), expected) << x << "," << y << " layer " << layer;
            }
}

namespace {

// An object filed by its position and a bucket kind set by the test.
class FiledObject : public TileObject {
public:
    FiledObject(Point at, BucketKind kind) : at_(at), kind_(kind) {}
    int32_t TileX() const override { return at_.x; }
    int32_t TileY() const override { return at_.y; }
    BucketKind TileBucket() const override { return kind_; }

    // Public and changeable so that a test can alter position or kind first and tell the map
    // afterwards.
    Point at_;
    BucketKind kind_;
};

}  // namespace

TEST_F(TileMaps, ObjectsAreFiledByCellAndKindAndMayUnfileThemselvesWhileVisited)
{
    // Held by pointer so that the map can be destroyed at the end while the objects still exist.
    auto map = std::make_unique<TileMap>(2, 2);
    // With 23 points to a cell, x 22 is still in column 0 and x 23 in column 1. The object at x 46
    // further down is past the last column of a 2-wide map and is refused.
    FiledObject a({1, 1}, BucketKind::Blocking), b({22, 5}, BucketKind::Blocking), c({23, 0}, BucketKind::Static),
        d({30, 40}, BucketKind::NotBlocking);
    for (FiledObject* o : {&a, &b, &c, &d}) map->AddObject(*o);
    EXPECT_EQ(map->BucketSize(0, 0, BucketKind::Blocking), 2u);
    EXPECT_EQ(map->BucketSize(1, 0, BucketKind::Static), 1u);
    EXPECT_EQ(map->BucketSize(1, 1, BucketKind::NotBlocking), 1u);
    FiledObject outside({46, 0}, BucketKind::Blocking);
    EXPECT_THROW(map->AddObject(outside), std::out_of_range);

    // Row by row, the kinds in the order asked; each visited object unfiles itself.
    std::vector<TileObject*> seen;
    // The rectangle may reach past the map. The order of kinds holds within a cell only: a and b
    // come before c although Static is asked first, because their cell comes first. Returning
    // false goes on to the next object, and the call returns false when no visitor returned true.
    EXPECT_FALSE(map->ForEachTileInRect(-5, -5, 9, 9, {BucketKind::Static, BucketKind::Blocking, BucketKind::NotBlocking},
                                        [&](TileObject& o) {
                                            seen.push_back(&o);
                                            map->RemoveObject(o);
                                            return false;
                                        }));
    EXPECT_EQ(seen, (std::vector<TileObject*>{&a, &b, &c, &d}));
    EXPECT_EQ(map->BucketSize(0, 0, BucketKind::Blocking), 0u);
    EXPECT_FALSE(a.Link().Filed());

    // A changed kind moves the object within its cell; a move files it by position.
    map->AddObject(a);
    a.kind_ = BucketKind::NotBlocking;
    // By now the object already reports its new kind, so the map cannot learn the old bucket from
    // TileBucket().
    map->UpdateObjectBucket(a);
    EXPECT_EQ(map->BucketSize(0, 0, BucketKind::NotBlocking), 1u);
    a.at_ = {40, 40};
    map->MoveObject(a);
    EXPECT_EQ(map->Bucket(1, 1, BucketKind::NotBlocking).back(), &a);
    EXPECT_TRUE(map->ForEachTileInRect(1, 1, 1, 1, {BucketKind::NotBlocking}, [&](TileObject& o) { return &o == &a; }));
    // Objects outlive the map unfiled.
    map.reset();
    EXPECT_FALSE(a.Link().Filed());
}

namespace {

// A 1 x 1 tile with one edge type on side `side` at offset `offset` (others unset).
Tile EdgeTile(const std::wstring& name, const wchar_t* edge, uint32_t side, int32_t offset)
{
    Tile tile;
    tile.name = name;
    tile.key.width = tile.key.height = 1;
    // All four sides start with both offsets at 3; only the side given an edge type gets another
    // offsetA.
    for (uint32_t n = 0; n < 4; ++n) tile.key.offsetA[n] = tile.key.offsetB[n] = 3;
    if (edge) {
        tile.key.edges[side] = GetEdgeTypeResource(edge);
        tile.key.offsetA[side] = offset;
    }
    tile.subTiles.resize(1);
    tile.subTiles[0].flags = SubTile::NoObjectList;
    tile.subTiles[0].partName = name;
    tile.cornerGroundTypes.resize(4);
    tile.cornerHeights.assign(4, 0);
    return tile;
}

}  // namespace

TEST_F(TileMaps, ValidationMatchesFacingEdgeFeatures)
{
    files_.Add(L"Metadata/e.et", L"Plain Metadata/soft.gt Metadata/soft.gt 0 1 0");
    files_.Add(L"Metadata/StoneWall.et", L"StoneWall wildcard wildcard");
    files_.Add(L"Metadata/w.et", L"WildcardEdge wildcard wildcard 0 1 0");
    auto tile = [&](const std::wstring& name, const wchar_t* edge, uint32_t side, int32_t offset) {
        files_.AddBytes(name, WriteTileData(EdgeTile(name, edge, side, offset)));
        return GetTileResource(name);
    };
    // Left tile's side 1 against right tile's side 3, both in a 3 x 1 map at x 0 and 1.
    const struct {
        const wchar_t* leftEdge;
        int32_t leftOffset;
        const wchar_t* rightEdge;
        int32_t rightOffset;
        const wchar_t* error;  // nullptr: valid
    } cases[] = {
        {L"Metadata/e.et", 1, L"Metadata/e.et", 1, nullptr},
        {L"Metadata/e.et", 0, L"Metadata/e.et", 0, L"Invalid TileMap: Mismatched edges at (0, 0)"},
        {L"Metadata/e.et", 0, L"Metadata/e.et", 2, nullptr},
        {nullptr, 0, L"Metadata/StoneWall.et", 1, nullptr},
        {nullptr, 0, L"Metadata/e.et", 1, L"Invalid TileMap: Mismatched edges at (0, 0)"},
        {L"Metadata/e.et", 1, nullptr, 0, L"Invalid TileMap: Mismatched edges at (0, 0)"},
        {L"Metadata/StoneWall.et", 1, nullptr, 0, nullptr},
        {L"Metadata/w.et", 1, nullptr, 0, nullptr},
    };
    int n = 0;
    // Between two plain edges the offsets must add up to 2, as in 1 + 1 and 0 + 2, while 0 + 0 is
    // a mismatch. A plain edge facing an unset side fails from either direction, and the error
    // names (0, 0) even when the edge is on the right tile. The stone wall and wildcard edges may
    // face an unset side.
    for (const auto& c : cases) {
        // Each row writes its tiles under paths of its own. The counter has moved on by the time
        // it is printed, so failure messages number the rows from 1.
        const std::wstring id = std::to_wstring(n++);
        TileMap map(3, 1);
        map.PlaceTileGroup(0, 0, tile(L"Art/l" + id + L".tdt", c.leftEdge, 1, c.leftOffset), 0, 0);
        map.PlaceTileGroup(1, 0, tile(L"Art/r" + id + L".tdt", c.rightEdge, 3, c.rightOffset), 0, 0);
        try {
            ValidateTileMap(map);
            EXPECT_EQ(c.error, nullptr) << n;
        } catch (const Generation::CriticalTerrainGenerationError& error) {
            // A row meant to be valid has no error text, so comparing with an empty string makes
            // an unexpected exception fail the test.
            EXPECT_EQ(error.Details(), c.error ? c.error : L"") << n;
        }
    }

    // A feature on the border side is never checked; the reported origin is the failing tile's.
    TileMap border(2, 1);
    border.PlaceTileGroup(0, 0, tile(L"Art/b.tdt", L"Metadata/e.et", 3, 1), 0, 0);
    EXPECT_NO_THROW(ValidateTileMap(border));
    border.PlaceTileGroup(1, 0, tile(L"Art/c.tdt", L"Metadata/e.et", 1, 1), 0, 0);
    border.ClearTileGroup(0, 0);
    // The edge of d faces the unset side of c and is reported at (0, 0). The edge of c lies on the
    // right border of the map and does not count.
    border.PlaceTileGroup(0, 0, tile(L"Art/d.tdt", L"Metadata/e.et", 1, 1), 0, 0);
    try {
        ValidateTileMap(border);
        ADD_FAILURE() << "no mismatch";
    } catch (const Generation::CriticalTerrainGenerationError& error) {
        EXPECT_EQ(error.Details(), L"Invalid TileMap: Mismatched edges at (0, 0)");
    }
}

TEST(TileMapSize, AnEmptyMapIsMadeForGenerationToSizeAndNegativeOrHugeSidesAreRefused)
{
    TileMap empty(0, 0);
    EXPECT_EQ(empty.Width(), 0);
    EXPECT_EQ(empty.Height(), 0);
    empty.SetSize(3, 2);
    EXPECT_EQ(empty.Width(), 3);
    // Each pair has a single bad side, so width and height are both tested for negatives; 0x10001
    // is 65537.
    for (const auto& [w, h] : {std::pair{-1, 4}, std::pair{4, -1}, std::pair{0x10001, 1}})
        EXPECT_THROW(TileMap(w, h), std::invalid_argument) << w << " " << h;
}

TEST(TileMap, CellsAndCornersAreInsideUpToTheirLastRowAndColumn)
{
    // A map of 3 x 2 cells has 4 x 3 corners, so (3, 2) is a corner but no cell. The INT32 limits
    // make sure extreme coordinates are refused too.
    const TileMap map(3, 2);
    const struct {
        Point at;
        bool cell, corner;
    } cases[] = {
        {{0, 0}, true, true},       {{2, 1}, true, true},          {{3, 1}, false, true},
        {{2, 2}, false, true},      {{3, 2}, false, true},         {{4, 0}, false, false},
        {{0, 3}, false, false},     {{-1, 0}, false, false},       {{0, -1}, false, false},
        {{INT32_MIN, 0}, false, false}, {{0, INT32_MAX}, false, false}, {{-1, -1}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(map.ContainsCell(c.at.x, c.at.y), c.cell) << c.at.x << ", " << c.at.y;
        EXPECT_EQ(map.ContainsCorner(c.at.x, c.at.y), c.corner) << c.at.x << ", " << c.at.y;
    }
    // A default map has no cells but still one corner, by the same rule of one more than the size.
    const TileMap empty;
    EXPECT_FALSE(empty.ContainsCell(0, 0));
    EXPECT_TRUE(empty.ContainsCorner(0, 0));
    EXPECT_FALSE(empty.ContainsCorner(1, 0));
}
