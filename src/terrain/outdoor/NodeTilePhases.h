// The three node-tile phases of an outdoor layout: which nodes get a node tile and what
// happens to those for which none is found; the re-centring of placements after the
// nodes have been pushed apart; and the filters that turn the rooms and tiles offered
// for a side key into candidates.
#pragma once

#include <vector>

#include "terrain/RoomSet.h"
#include "terrain/TileSet.h"
#include "terrain/outdoor/NodeTileCandidates.h"

namespace Terrain::Generation::Outdoor {

// First phase, finding only: placements for the special nodes, then for the virtual
// nodes; a virtual node without one goes to the tile-less virtual nodes.
// CriticalTerrainGenerationError "Could not tilise special node at (x, y) with type
// "T"" for a special node without one.
void TileSpecialAndVirtualNodes(NodeLists& lists, std::vector<NodeTilePlacement>& placements);
// Second phase, finding only: placements for the plain nodes; a border end node is
// pinned to the map edge instead. CriticalTerrainGenerationError "Failed to place
// non-virtual node at (x, y)" for a node without one.
void TilePlainNodes(NodeLists& lists, std::vector<NodeTilePlacement>& placements);
// Third phase: each described node that finds a placement is placed at once.
void TileDescribedNodes(NodeLists& lists);

// The whole first phase as a layout runs it: finds the special and virtual nodes'
// placements, pushes nodes and route points away from them (single-edge nodes too)
// and places them in order.
void PlaceSpecialAndVirtualNodeTiles(NodeLists& lists);
// The whole second phase: finds the plain nodes' placements (pinning border end
// nodes), pushes the nodes with more than one edge and the route points away from them
// and places them in order.
void PlacePlainNodeTiles(NodeLists& lists);

// Moves each placement onto its node's current cell when the tile fits there, then
// keeps its edges clear of the border.
void RecentrePlacements(std::vector<NodeTilePlacement>& placements, const OutdoorGenerator& generator);

// The candidates of the rooms offered for the side key: a node's fixed orientation for
// every entry, or for an orientation-any node the entries whose orientation fits its
// edges (strictly, else loosely).
std::vector<NodeTileCandidate> RoomCandidates(const std::vector<OrientedRoomRef>& entries, const GraphNode& node,
                                              const Dungeon::SideAssignment& sides);
// Appends the candidates of one tile list's tiles of the node's type, likewise; the
// loose pass runs while the node has no candidate at all.
void AddTileCandidates(const TileChoices& list, const GraphNode& node, const Dungeon::SideAssignment& sides,
                       std::vector<NodeTileCandidate>& candidates);

}  // namespace Terrain::Generation::Outdoor
