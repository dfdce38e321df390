// Node tiles for the node-tile tests: tile files with edge types on their sides at
// opening offsets, written into the generator fixture's pack and loaded, and a 1 x 1
// blocker tile to take map cells.
#pragma once

#include <array>
#include <initializer_list>
#include <memory>
#include <string>

#include "terrain/RoomFixture.h"
#include "terrain/TileFixture.h"
#include "terrain/outdoor/GeneratorFixture.h"
#include "terrain/outdoor/NodeTiles.h"

namespace OutdoorTest {

struct TileSide {
    // Edge type file stem (as the generator fixture names them); empty for none.
    std::wstring edge;
    int32_t offsetA = 0;
    int32_t offsetB = 0;
};

class NodeTileTest : public Generator {
protected:
    // A w x h tile labelled `label` with an edge type on each named side; sides without
    // one keep the full side length as their offsets. Every corner of its key is floor.
    TileHandle MakeNodeTile(const std::wstring& path, int32_t w, int32_t h, const std::array<TileSide, 4>& sides,
                            const std::wstring& label = L"")
    {
        return TerrainTest::MakeTileFile(files_, path, w, h, [&](Tile& tile) {
            tile.label = label;
            for (GroundTypeHandle& ground : tile.key.groundTypes) ground = GetGroundTypeResource(L"Metadata/floor.gt");
            for (uint32_t s = 0; s < 4; ++s) {
                const int32_t length = tile.key.SideLength(s);
                tile.key.edges[s] = sides[s].edge.empty() ? EdgeTypeHandle() : Type(sides[s].edge);
                tile.key.offsetA[s] = sides[s].edge.empty() ? length : sides[s].offsetA;
                tile.key.offsetB[s] = sides[s].edge.empty() || sides[s].offsetB == 0 ? length : sides[s].offsetB;
            }
        });
    }
    // Takes the map cell (x, y) with a 1 x 1 tile.
    void Block(int32_t x, int32_t y)
    {
        if (!blocker_) blocker_ = TerrainTest::MakeTileFile(files_, L"Art/blocker.tdt", 1, 1);
        map_.PlaceTileGroup(x, y, blocker_, 0, 0);
    }
    // A placement of the tile for the node at `position` with the side per slot.
    static Generation::Outdoor::NodeTilePlacement Placement(const TileHandle& tile, OutdoorNode& node,
                                                            Point position, Generation::Dungeon::SideAssignment sides,
                                                            int32_t snap)
    {
        Generation::Outdoor::NodeTilePlacement p;
        p.name = tile->data.name;
        p.key = tile->data.key;
        p.sides = sides;
        p.position = position;
        p.node = &node;
        p.snap = snap;
        return p;
    }
    // The tile in the tile set under orientation 0 only.
    TileHandle AddNodeTile(const std::wstring& path, int32_t w, int32_t h, const std::array<TileSide, 4>& sides,
                           const std::wstring& label = L"")
    {
        TileHandle tile = MakeNodeTile(path, w, h, sides, label);
        tileSet_.AddTile(path, 1, 0);
        return tile;
    }
    // A node in the middle of cell (x, y) with an edge of `type` to a far node in each
    // direction.
    OutdoorNode& Junction(int32_t x, int32_t y, std::initializer_list<Point> directions,
                          const std::wstring& type = L"path")
    {
        OutdoorNode& node = Node(23 * x + 11, 23 * y + 11);
        for (const Point d : directions) Edge(node, Node(node.x + 200 * d.x, node.y + 200 * d.y), type);
        return node;
    }
    // A one-cell room of type "hall" without exits, loaded.
    RoomHandle MakeRoom(const std::wstring& path)
    {
        files_.Add(L"Metadata/Terrain/Dungeon/rooms.et", L"Rooms Metadata/floor.gt Metadata/floor.gt 0 1 0");
        files_.Add(L"Metadata/spiral.et", L"Spiral Metadata/floor.gt Metadata/floor.gt 1 1 0");
        files_.Add(L"Metadata/hall.et", L"Hall Metadata/floor.gt Metadata/floor.gt 0 1 0");
        files_.Add(path, TerrainTest::RoomText().Text());
        return GetRoomResource(path);
    }
    // A new generator over the graph and the node lists over it.
    Generation::Outdoor::NodeLists& Lists()
    {
        MakeGenerator();
        lists_ = std::make_unique<Generation::Outdoor::NodeLists>(*generator_);
        return *lists_;
    }
    std::wstring TileAt(int32_t x, int32_t y) const { return TerrainTest::TileNameAt(map_, x, y); }

    TileHandle blocker_;
    std::unique_ptr<Generation::Outdoor::NodeLists> lists_;
};

}  // namespace OutdoorTest
