// Node tiles: a tile or room of its own for a graph node (a junction, a bend between
// different edge types, a typed node, a virtual junction). A placement is snapped and,
// when it does not fit, nudged along a spiral; then the tile or room is stamped, the
// node's edges are cut back to the tile's border, each edge's exit (two border points
// for a virtual edge) is fixed and the node is split into one pinned node per exit.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/MathHelpers.h"
#include "terrain/TerrainGraph.h"
#include "terrain/Tile.h"
#include "terrain/dungeon/NodeSides.h"
#include "terrain/outdoor/NodeLists.h"

namespace Terrain::Generation::Outdoor {

struct NodeTilePlacement {
    // The ".tdt" tile or the room chosen for the node; empty when none was found.
    std::wstring name;
    // Under the placement's orientation: per side the edge type leaving there and its
    // opening offsets, the size in tiles.
    TileKey key;
    // Per edge slot of the node, the side its edge leaves by (4 = none).
    Dungeon::SideAssignment sides{Dungeon::NoSide, Dungeon::NoSide, Dungeon::NoSide, Dungeon::NoSide};
    // 0-7.
    uint32_t orientation = 0;
    // Top-left cell relative to the view.
    Utility::Point position{0, 0};
    OutdoorNode* node = nullptr;
    // The largest edge size among the node's edges (0 without edges).
    int32_t snap = 0;

    bool Empty() const { return name.empty(); }
};

// Each coordinate to the nearest multiple of n, a remainder of exactly n / 2 (and any
// below) rounding down; n below 2 leaves the point.
Utility::Point SnapToGrid(int32_t n, Utility::Point point);

// Snaps, fits, stamps the tile or room, clips the node's edges to the tile, fixes the
// exits and splits the node at them. TerrainGenerationFailure "Overlapping node tiles
// at " + position when no place is found.
void PlaceNodeTile(NodeTilePlacement& placement, NodeLists& lists);
// Whether the tile, padded by the edges' room on the sides that have one, fits where
// it is; else the padded and then the bare tile are moved along a spiral in steps of
// the snap, and the placement takes the first free position.
bool FitNodeTile(NodeTilePlacement& placement, const NodeLists& lists);
// Stamps the placement's room and records it for the node.
void StampNodeRoom(NodeLists& lists, const NodeTilePlacement& placement);
// Takes from the node's end of each of its edges the route points inside the tile.
void ClipEdgesToNodeTile(const NodeTilePlacement& placement);
// The point where each edge slot's edge leaves the tile (unchanged for an empty slot);
// sets the edges' end offsets and a virtual edge's two border points at this end.
void SetEdgeExitsAtNodeTile(const NodeTilePlacement& placement, std::array<Utility::Point, NodeEdgeSlots>& exits);

}  // namespace Terrain::Generation::Outdoor
