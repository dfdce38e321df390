// The sides of a graph node: which of the four sides (0 top, 1 right, 2 bottom,
// 3 left) each edge of the node leaves by, how well an assignment fits a tile key, and
// the turns and mirrorings tried to make it fit. Also the 4-connected cell walk along a
// straight line, and the anchor offset of a turned block.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "app/MathHelpers.h"
#include "terrain/TerrainGraph.h"
#include "terrain/Tile.h"

namespace Terrain::Generation::Dungeon {

// One side 0-3 per edge slot of a node, 4 for a slot without a side.
using SideAssignment = std::array<uint32_t, NodeEdgeSlots>;
inline constexpr uint32_t NoSide = 4;

// The angle in radians between the edge leaving the node and side direction x k.
float EdgeSideAngle(const GraphEdge& edge, const GraphNode& node, uint32_t side, int32_t k);

// Gives each edge the side it points to, then moves edges off crowded sides to the
// cheapest neighbours. True when no side ends up with two edges.
bool AssignEdgesToSides(const GraphNode& node, SideAssignment& out);
// The sum of the angles between the edges and their sides; infinity for an
// assignment that leaves an edge of the node without a side.
float SideAssignmentCost(const SideAssignment& assignment, const GraphNode& node);
// Side -> edge slot, 4 for none.
SideAssignment InvertSideAssignment(const SideAssignment& assignment);
SideAssignment RotateSideAssignment(const SideAssignment& assignment, int32_t n);
// Mirror 0: s -> 3 - s; mirror 1: s -> 1 - s (mod 4).
SideAssignment MirrorSideAssignment(const SideAssignment& assignment, uint32_t mirror);
// Whether the key carries every edge on its assigned side with matching grounds and
// heights; false for an assignment that leaves an edge of the node without a side.
bool SideAssignmentMatchesKey(const SideAssignment& assignment, const TileKey& key, const GraphNode& node, bool strict);
// Turns the assignment by 0, 1, 2 and 3 quarters until every edge lies on a side of the
// key that carries its edge type; left as it is when no turn does.
void RotateSidesToKey(const GraphNode& node, SideAssignment& assignment, const TileKey& key);
// Tries the assignment as it is, turned by +1 and -1, then mirrored both ways; leaves
// the first that matches, else throws TerrainGenerationFailure.
void EdgeToSide(const GraphNode& node, SideAssignment& assignment, const TileKey& key);

// Visits every cell of the 4-connected line from (x0, y0) to (x1, y1), both ends
// included; returns true.
bool WalkLineCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const std::function<void(Utility::Point)>& visit);

// What to add to an anchor cell so that a width x height block placed with the
// orientation covers the right cells.
Utility::Point SideCornerOffset(uint32_t orientation, int32_t width, int32_t height);

}  // namespace Terrain::Generation::Dungeon
