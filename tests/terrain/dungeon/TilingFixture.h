// Ground, edge and tile files for tiling tests, a map with a view over it, a tile set
// and a room grid. Dictionary entry 6 of rooms is a stone ground (height-linked).
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terrain/GenerationErrors.h"
#include "terrain/RoomFixture.h"
#include "terrain/TileFixture.h"
#include "terrain/dungeon/RoomGrid.h"
#include "terrain/dungeon/Tiling.h"

namespace DungeonTest {

// The ground type (.gt) and edge type (.et) files of the tiling tests' tiles.
inline constexpr const wchar_t *FloorGt = L"Metadata/floor.gt", *StoneGt = L"Metadata/stone.gt",
                               *HallEt = L"Metadata/hall.et";

// Key parts of a test tile: edge per side (path or ""), offset A per side (ignored
// without an edge), ground per corner, height per corner, label.
struct TileSpec {
    TileSpec(std::wstring tilePath, int32_t width, int32_t height, std::array<std::wstring, 4> sideEdges = {},
             std::array<int32_t, 4> sideOffsets = {}, std::array<std::wstring, 4> cornerGrounds = {},
             std::array<int8_t, 4> cornerHeights = {}, std::wstring tileLabel = L"")
        : path(std::move(tilePath)), w(width), h(height), edges(std::move(sideEdges)), offsets(sideOffsets),
          grounds(std::move(cornerGrounds)), heights(cornerHeights), label(std::move(tileLabel))
    {
    }
    std::wstring path;
    int32_t w;
    int32_t h;
    std::array<std::wstring, 4> edges;
    std::array<int32_t, 4> offsets;
    std::array<std::wstring, 4> grounds;
    std::array<int8_t, 4> heights;
    std::wstring label;
};

class Tiling : public ::testing::Test {
protected:
    Tiling()
    {
        TerrainTest::AddRoomTypes(files_);
        files_.Add(L"Metadata/stone.gt", L"Stone");
        map_.SetSize(16, 16);
        view_ = Terrain::Generation::Dungeon::TileMapView{&map_, 0, 0, 16, 16};
        context_.tileSet = &tileSet_;
        context_.view = &view_;
    }

    static Terrain::GroundTypeHandle Ground(const std::wstring& path)
    {
        return path.empty() ? Terrain::GroundTypeHandle() : Terrain::GetGroundTypeResource(path);
    }
    static Terrain::EdgeTypeHandle Edge(const std::wstring& path)
    {
        return path.empty() ? Terrain::EdgeTypeHandle() : Terrain::GetEdgeTypeResource(path);
    }
    static Terrain::TileKey Key(const TileSpec& spec)
    {
        Terrain::TileKey key;
        key.width = spec.w;
        key.height = spec.h;
        for (uint32_t n = 0; n < 4; ++n) {
            key.edges[n] = Edge(spec.edges[n]);
            key.offsetA[n] = key.edges[n] ? spec.offsets[n] : key.SideLength(n);
            key.offsetB[n] = key.SideLength(n);
            key.groundTypes[n] = Ground(spec.grounds[n]);
            key.cornerHeights[n] = spec.heights[n];
        }
        return key;
    }
    // Writes the tile and adds it to the tile set in the orientation (8: all).
    Terrain::TileHandle AddTile(const TileSpec& spec, uint32_t orientation = 8, uint32_t weight = 1)
    {
        Terrain::TileHandle tile = TerrainTest::MakeTileFile(files_, spec.path, spec.w, spec.h, [&](Terrain::Tile& t) {
            t.key = Key(spec);
            t.label = spec.label;
            // A tile of one ground carries it at its inner corners too.
            if (spec.grounds[1] == spec.grounds[0] && spec.grounds[2] == spec.grounds[0] &&
                spec.grounds[3] == spec.grounds[0])
                for (Terrain::GroundTypeHandle& ground : t.cornerGroundTypes) ground = t.key.groundTypes[0];
            const int32_t cw = spec.w + 1;
            const std::pair<int32_t, int32_t> corners[4] = {{0, 0}, {spec.w, 0}, {spec.w, spec.h}, {0, spec.h}};
            for (uint32_t n = 0; n < 4; ++n) {
                const size_t at = size_t(corners[n].first + corners[n].second * cw);
                t.cornerGroundTypes[at] = t.key.groundTypes[n];
                t.cornerHeights[at] = spec.heights[n];
            }
        });
        tileSet_.AddTile(spec.path, weight, orientation);
        return tile;
    }
    std::wstring TileAt(int32_t x, int32_t y) const { return TerrainTest::TileNameAt(map_, x, y); }

    TerrainTest::PackedFiles files_;
    Terrain::TileMap map_;
    Terrain::Generation::Dungeon::TileMapView view_;
    Terrain::TileSet tileSet_;
    Terrain::Generation::Dungeon::DungeonTilingContext context_;
};

// The details of the terrain error that `run` throws, or "" when it throws none.
template <class Run> std::wstring DetailsOf(Run&& run)
{
    try {
        run();
    } catch (const Resource::Exception& error) {
        return error.Details();
    }
    return L"";
}

}  // namespace DungeonTest
