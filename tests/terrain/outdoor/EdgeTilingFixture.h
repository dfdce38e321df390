// Edge tiling over graphs built in code: two road types (sizes 1 and 3) that keep their
// edge in the middle of a side, over floor on both sides, and without route noise;
// edge tiles for them; and the tiling context over the generator.
#pragma once

#include <memory>
#include <string>

#include "terrain/TileFixture.h"
#include "terrain/outdoor/EdgeTiling.h"
#include "terrain/outdoor/GeneratorFixture.h"

namespace OutdoorTest {

class EdgeTiles : public Generator {
protected:
    EdgeTiles()
    {
        files_.Add(L"Metadata/smallroad.et", L"SmallRoad Metadata/floor.gt Metadata/floor.gt 0 1 1");
        files_.Add(L"Metadata/bigroad.et", L"BigRoad Metadata/floor.gt Metadata/floor.gt 0 3 1");
    }
    static GroundTypeHandle Floor() { return GetGroundTypeResource(L"Metadata/floor.gt"); }
    static GroundTypeHandle Grass() { return GetGroundTypeResource(L"Metadata/grass.gt"); }
    // An s x s tile of the road of that size with its edge in the middle of the two
    // sides, added to the tile set in every orientation.
    void RoadTile(const std::wstring& path, int32_t s, uint32_t side1, uint32_t side2)
    {
        const EdgeTypeHandle road = Type(s == 1 ? L"smallroad" : L"bigroad");
        TerrainTest::MakeTileFile(files_, path, s, s, [&](Terrain::Tile& t) {
            for (uint32_t n = 0; n < 4; ++n) {
                t.key.offsetA[n] = t.key.offsetB[n] = 3 * s;
                t.key.groundTypes[n] = Floor();
            }
            for (uint32_t side : {side1, side2}) {
                t.key.edges[side] = road;
                t.key.offsetA[side] = 3 * s / 2;
            }
            for (GroundTypeHandle& corner : t.cornerGroundTypes) corner = Floor();
        });
        tileSet_.AddTile(path, 1, Utility::kAnyOrientation);
    }
    // The generator and the context over the graph as built so far.
    Terrain::Generation::Outdoor::EdgeTilingContext& MakeContext()
    {
        MakeGenerator();
        context_ = std::make_unique<Terrain::Generation::Outdoor::EdgeTilingContext>(*generator_);
        return *context_;
    }
    bool TiledAt(int32_t x, int32_t y) const { return bool(map_.GetTile(x, y)); }
    // The tile groups on the map.
    int32_t TilesOnMap() const
    {
        int32_t count = 0;
        for (int32_t y = 0; y < map_.Height(); ++y)
            for (int32_t x = 0; x < map_.Width(); ++x)
                if (TiledAt(x, y) && map_.GetGroupOrigin(x, y) == (Point{x, y})) ++count;
        return count;
    }

    std::unique_ptr<Terrain::Generation::Outdoor::EdgeTilingContext> context_;
};

}  // namespace OutdoorTest
