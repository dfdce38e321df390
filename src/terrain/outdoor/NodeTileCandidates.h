// Choosing a node tile: the node's edges are given sides, which makes a side key; the
// rooms and tiles that fit it are the candidates; one drawn at random starts a ring in
// which the first candidate that fits the map at the node's cell wins. Also the margins
// kept between a tile's edges and the border, the free turn of an orientation-any
// tile, and the pinning of border end nodes to the map edge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "terrain/Tile.h"
#include "terrain/dungeon/NodeSides.h"
#include "terrain/dungeon/TileMapView.h"
#include "terrain/outdoor/NodeLists.h"
#include "terrain/outdoor/NodeTiles.h"

namespace Terrain::Generation::Outdoor {

struct NodeTileCandidate {
    std::wstring name;
    // Under the candidate's orientation.
    TileKey key;
    uint32_t orientation = 0;
};

// The edge type leaving by each side and the side of each edge slot.
struct SideKey {
    EdgeTypeHandle types[4];
    Dungeon::SideAssignment sides{Dungeon::NoSide, Dungeon::NoSide, Dungeon::NoSide, Dungeon::NoSide};
};

// The node's placement, drawing the first candidate tried (one draw when there are
// candidates); an empty placement when no candidate fits.
NodeTilePlacement FindNodeTilePlacement(const NodeLists& lists, OutdoorNode& node);
// The rooms, else the tiles, that fit the node's side key; a typed node's key is first
// rearranged until something fits it.
std::vector<NodeTileCandidate> FindNodeTileCandidates(const NodeLists& lists, const GraphNode& node, SideKey& key);
// The node's cell, capped at the graph's last column and row.
Utility::Point NodeCell(const NodeLists& lists, const GraphNode& node);
// False when the edges cannot be given sides.
bool SideEdgeTypesOfNode(const GraphNode& node, SideKey& key);
// Whether an opening of the candidate at `cell` would not meet the facing opening of a
// tile already beside it.
bool NeighbourOpeningConflict(const NodeLists& lists, Utility::Point cell, const NodeTileCandidate& candidate);
// Moves an edge into a free neighbouring side while the key has no match (two or three
// edges only); true once it has one.
bool RearrangeSidesForMatch(const NodeLists& lists, const GraphNode& node, SideKey& key);
// Whether the tile set holds a tile size, or the room set a room, for the node's type
// and the key.
bool KeyHasMatch(const NodeLists& lists, const GraphNode& node, const SideKey& key);
// The slot's edge goes to the side `delta` (+1 or -1) quarters on.
void MoveSideEdge(SideKey& key, uint32_t slot, int32_t delta);
// Keeps a side with an edge the edge's size (twice that for a virtual edge) in tiles
// away from the graph's border.
void ClampToEdgeMargins(const TileKey& key, Utility::Point& position, int32_t snap, const OutdoorGraph& graph);
// Whether an edge would leave the placed tile by a side on the view's border. The
// bottom side is judged by the column plus the tile's height against the view's width.
bool BorderFacingSides(const Dungeon::SideAssignment& sides, const NodeTilePlacement& placement,
                       const Dungeon::TileMapView& view);
// Turns an orientation-any tile a quarter either way when that fits the node's edges
// better without facing an edge onto the border.
void ChooseFreeOrientation(NodeTilePlacement& placement, const Dungeon::TileMapView& view);
// The placement takes the turned sides; its orientation and key turn by r (1 forward,
// 3 back).
void ApplyQuarterTurn(NodeTilePlacement& placement, const Dungeon::SideAssignment& sides, uint32_t r);
// Moves a border end node just beyond the map edge it lies at, points its edge's end
// back in, and pins it.
void PinBorderEndNode(const NodeLists& lists, OutdoorNode& node);
// The largest edge size among the node's edges; 0 without edges.
int32_t MaxEdgeSizeOfNode(const GraphNode& node);

}  // namespace Terrain::Generation::Outdoor
