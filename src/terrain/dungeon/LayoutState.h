#pragma once
// What the room placement steps share while one dungeon sub-graph is laid out: the
// grid they fill, where its rooms come from, and the heights free cells must take.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "app/MathHelpers.h"
#include "terrain/RoomList.h"
#include "terrain/RoomSet.h"
#include "terrain/TerrainGraph.h"

namespace Terrain::Generation::Dungeon {

struct GridCellHash {
    size_t operator()(Utility::Point cell) const noexcept {
        return std::hash<uint64_t>{}((uint64_t{static_cast<uint32_t>(cell.x)} << 32) | static_cast<uint32_t>(cell.y));
    }
};

struct DungeonLayoutState {
    std::shared_ptr<RoomList> grid;
    RoomSetHandle roomSet;
    const DungeonGraph* graph = nullptr;
    // 100 is the normal size.
    uint32_t sizePercent = 100;
    // The sub-graph's top-left tile in the area map.
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    // Grid cell -> the height the free cell must take (node rooms write it, room
    // fitting reads it).
    std::unordered_map<Utility::Point, int32_t, GridCellHash> requiredHeights;
};

}  // namespace Terrain::Generation::Dungeon
