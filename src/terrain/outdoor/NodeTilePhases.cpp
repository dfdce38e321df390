// The node-tile phases, the re-centring of placements and the candidate filters.
#include "terrain/outdoor/NodeTilePhases.h"

#include <algorithm>

#include "terrain/GenerationErrors.h"
#include "terrain/outdoor/OutdoorGenerator.h"
#include "terrain/outdoor/Repulsion.h"

namespace Terrain::Generation::Outdoor {

namespace {

bool FitsNodeEdges(const Dungeon::SideAssignment& sides, const TileKey& key, const GraphNode& node, bool strict)
{
    return Dungeon::SideAssignmentMatchesKey(sides, key, node, strict);
}

// Pushes nodes and route points away from the placements' tiles, re-centres the
// placements and places them in order.
void RepelAndPlace(NodeLists& lists, std::vector<NodeTilePlacement>& placements, bool firstPhase)
{
    // The repulsion can shift nodes, so it must finish before any placement is written to the map.
    RepelFromNodeTiles(*lists.generator, placements, firstPhase);
    for (NodeTilePlacement& placement : placements) PlaceNodeTile(placement, lists);
}

}  // namespace

void TileSpecialAndVirtualNodes(NodeLists& lists, std::vector<NodeTilePlacement>& placements)
{
    // Special nodes must all get a tile, and a failure throws before anything of this phase is
    // placed. They go ahead of the virtual nodes in the list, which is also the order of their
    // random draws and of placing.
    for (OutdoorNode* node : lists.specialNodes) {
        NodeTilePlacement placement = FindNodeTilePlacement(lists, *node);
        if (placement.Empty())
            throw CriticalTerrainGenerationError() << L"Could not tilise special node at " << Utility::Point{node->x, node->y}
                                                   << L" with type \"" << node->type << L"\"";
        placements.push_back(std::move(placement));
    }
    for (OutdoorNode* node : lists.virtualNodes) {
        NodeTilePlacement placement = FindNodeTilePlacement(lists, *node);
        // A virtual node can do without a tile, so it is noted in the lists instead of ending the
        // generation.
        if (placement.Empty())
            lists.tilelessVirtualNodes.push_back(node);
        else
            placements.push_back(std::move(placement));
    }
}

void TilePlainNodes(NodeLists& lists, std::vector<NodeTilePlacement>& placements)
{
    for (OutdoorNode* node : lists.plainNodes) {
        // Border end nodes are pinned to the map edge instead of getting a tile, so they add no
        // placement and draw no random number.
        if (IsBorderEndNode(*node, lists)) {
            PinBorderEndNode(lists, *node);
            continue;
        }
        NodeTilePlacement placement = FindNodeTilePlacement(lists, *node);
        if (placement.Empty())
            throw CriticalTerrainGenerationError() << L"Failed to place non-virtual node at "
                                                   << Utility::Point{node->x, node->y};
        placements.push_back(std::move(placement));
    }
}

void TileDescribedNodes(NodeLists& lists)
{
    for (OutdoorNode* node : lists.describedNodes) {
        NodeTilePlacement placement = FindNodeTilePlacement(lists, *node);
        // Each tile is placed at once, without repulsion, so the searches for later nodes already
        // see it. A node for which nothing fits is passed over.
        if (!placement.Empty()) PlaceNodeTile(placement, lists);
    }
}

void PlaceSpecialAndVirtualNodeTiles(NodeLists& lists)
{
    std::vector<NodeTilePlacement> placements;
    // The searches do not see each other's results, because found placements reach the map only in
    // RepelAndPlace.
    TileSpecialAndVirtualNodes(lists, placements);
    RepelAndPlace(lists, placements, true);
}

void PlacePlainNodeTiles(NodeLists& lists)
{
    std::vector<NodeTilePlacement> placements;
    TilePlainNodes(lists, placements);
    RepelAndPlace(lists, placements, false);
}

void RecentrePlacements(std::vector<NodeTilePlacement>& placements, const OutdoorGenerator& generator)
{
    const OutdoorGraph& graph = *generator.graph;
    const int32_t W = static_cast<int32_t>(graph.width), H = static_cast<int32_t>(graph.height);
    // The node may have moved since its placement was found, so the position is worked out anew
    // from the node's present cell. In a map 20 wide, a 3-wide tile for a node in column 19 starts
    // at 18 and is capped to 17 before snapping.
    for (NodeTilePlacement& placement : placements) {
        const int32_t w = placement.key.width, h = placement.key.height;
        const int32_t cx = std::min(placement.node->x / TileUnits, W - 1);
        const int32_t cy = std::min(placement.node->y / TileUnits, H - 1);
        Utility::Point at{std::min(std::max(cx - w / 2, 0), W - w), std::min(std::max(cy - h / 2, 0), H - h)};
        at = SnapToGrid(placement.snap, at);
        // A position left of or above the view never fits either.
        if (generator.view->IsAreaFree(w, at.x, at.y, h)) placement.position = at;
        // Applied whether or not the new position was accepted, so a placement that keeps its old
        // position is held to the margins too.
        ClampToEdgeMargins(placement.key, placement.position, placement.snap, graph);
    }
}

std::vector<NodeTileCandidate> RoomCandidates(const std::vector<OrientedRoomRef>& entries, const GraphNode& node,
                                              const Dungeon::SideAssignment& sides)
{
    std::vector<NodeTileCandidate> candidates;
    const auto add = [&](const OrientedRoomRef& entry, uint32_t orientation, const TileKey& key) {
        candidates.push_back({ResourcePath(entry.room), key, orientation});
    };
    // A fixed orientation overrides the one stored in each entry, and the node's edges are not
    // compared with the key here. FindNodeTilePlacement makes up for that by rotating the sides to
    // the key of the chosen candidate.
    if (node.orientation < Utility::kAnyOrientation) {
        for (const OrientedRoomRef& entry : entries)
            add(entry, node.orientation, MakeOrientedTileKey(entry.room->data.key, node.orientation));
        return candidates;
    }
    // The loose pass runs only if the strict one found nothing, so a strict match is never mixed
    // with loose ones.
    for (const bool strict : {true, false}) {
        for (const OrientedRoomRef& entry : entries) {
            const TileKey key = MakeOrientedTileKey(entry.room->data.key, entry.orientation);
            if (FitsNodeEdges(sides, key, node, strict)) add(entry, entry.orientation, key);
        }
        if (!candidates.empty()) break;
    }
    return candidates;
}

void AddTileCandidates(const TileChoices& list, const GraphNode& node, const Dungeon::SideAssignment& sides,
                       std::vector<NodeTileCandidate>& candidates)
{
    // Entries without a tile are skipped, and the label must equal the node's type, since the
    // lookup that gave this list went by edges and size alone.
    const auto ofType = [&](const TileChoice& entry) { return entry.tile && entry.tile->data.label == node.type; };
    // As with rooms, the node's own orientation replaces the entry's and no edge fit is tested.
    if (node.orientation < Utility::kAnyOrientation) {
        for (const TileChoice& entry : list.Entries())
            if (ofType(entry))
                candidates.push_back(
                    {entry.tile->data.name, MakeOrientedTileKey(entry.tile->data.key, node.orientation), node.orientation});
        return;
    }
    for (const bool strict : {true, false}) {
        for (const TileChoice& entry : list.Entries()) {
            if (!ofType(entry)) continue;
            const TileKey key = MakeOrientedTileKey(entry.tile->data.key, entry.orientation);
            if (FitsNodeEdges(sides, key, node, strict)) candidates.push_back({entry.tile->data.name, key, entry.orientation});
        }
        // `candidates` is shared by all the sizes that FindNodeTileCandidates goes through. Once
        // an earlier size has added something, this list gets its strict pass only, so the order
        // of the sizes can affect the result.
        if (!candidates.empty()) break;
    }
}

}  // namespace Terrain::Generation::Outdoor
