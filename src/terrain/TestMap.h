// Tile maps made by hand for tests, tools and benchmarks: open ground with walls
// blocked into it, or both layers read from text.
#pragma once

#include "terrain/TileMap.h"

#include <istream>
#include <memory>

namespace Terrain {

class TestMapBuilder {
public:
    // Every unit open (5) on both layers.
    TestMapBuilder(int32_t widthTiles, int32_t heightTiles);

    // Blocks the units of [left, right) x [top, bottom) in the walking layer, the
    // projectile layer or both; the units around them get their distance to the wall.
    TestMapBuilder& Wall(const Utility::IntRect& rect, bool walking = true, bool projectile = true);
    std::unique_ptr<TileMap> Build() { return std::move(map_); }

private:
    std::unique_ptr<TileMap> map_;
};

// Layer 0 and then layer 1 as rows of hex digits, one digit per world unit, the
// layers separated by one blank line; a row is width x 23 digits, a layer height x 23
// rows. Reading stops after the last row of layer 1 (at a blank line or the end).
// std::invalid_argument with the line number and what is wrong.
std::unique_ptr<TileMap> ReadTestMap(std::istream& in);

}  // namespace Terrain
