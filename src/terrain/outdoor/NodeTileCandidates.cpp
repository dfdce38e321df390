// Node tile candidates and the choice among them.
#include "terrain/outdoor/NodeTileCandidates.h"

#include <algorithm>

#include "app/Random.h"
#include "terrain/TileMap.h"
#include "terrain/dungeon/Filling.h"
#include "terrain/outdoor/NodeTilePhases.h"
#include "terrain/outdoor/OutdoorGenerator.h"
#include "terrain/outdoor/VirtualEnds.h"

namespace Terrain::Generation::Outdoor {

using Dungeon::NoSide;
using Dungeon::SideAssignment;

namespace {

// Slots number the node's edges and sides number the tile's borders, so this is the reverse of
// `key.sides`. NoSide as the result means that no edge leaves by that side, and
// RearrangeSidesForMatch relies on this to find free sides.
uint32_t SlotOnSide(const SideKey& key, uint32_t side)
{
    for (uint32_t slot = 0; slot < NodeEdgeSlots; ++slot)
        if (key.sides[slot] == side) return slot;
    return NoSide;
}

SideAssignment TurnSides(const SideAssignment& sides, uint32_t r)
{
    // Slots without a side keep NoSide. A turn of r = 3 is a quarter back: side 0 becomes (0 + 3)
    // % 4 = 3, and side 1 becomes 0.
    SideAssignment out = sides;
    for (uint32_t& s : out)
        if (s < NoSide) s = (s + r) % 4;
    return out;
}

// How far the node's edges point away from their sides: the sum of their angles.
float SideMisalignment(const SideAssignment& sides, const GraphNode& node)
{
    return Dungeon::SideAssignmentCost(sides, node);
}

// Rounds towards zero, so centring starts a 3-wide tile one cell before the node's cell and a
// 4-wide tile two cells before it.
int32_t Half(int32_t v)
{
    return v / 2;
}

}  // namespace

Utility::Point NodeCell(const NodeLists& lists, const GraphNode& node)
{
    // Dividing by TileUnits turns node units into tiles. A node exactly on the far map edge would
    // get the column `width`, one past the last, so the cap brings it back to `width - 1`. The
    // comparison is done in 64 bits to keep both operands signed and of one type.
    const OutdoorGraph& graph = *lists.generator->graph;
    // The smaller of the two is at most the cell, which fits.
    return {static_cast<int32_t>(std::min<int64_t>(node.x / TileUnits, int64_t(graph.width) - 1)),
            static_cast<int32_t>(std::min<int64_t>(node.y / TileUnits, int64_t(graph.height) - 1))};
}

bool SideEdgeTypesOfNode(const GraphNode& node, SideKey& key)
{
    if (!Dungeon::AssignEdgesToSides(node, key.sides)) return false;
    // The types are indexed by side, not by slot. They are cleared first so that a side without an
    // edge holds an empty handle, which the lookups and the later side tests read as no opening.
    for (EdgeTypeHandle& type : key.types) type = EdgeTypeHandle();
    for (uint32_t slot = 0; slot < NodeEdgeSlots; ++slot)
        if (node.edges[slot] != nullptr && key.sides[slot] < NoSide)
            key.types[key.sides[slot]] = node.edges[slot]->edgeType;
    return true;
}

int32_t MaxEdgeSizeOfNode(const GraphNode& node)
{
    int32_t largest = 0;
    // An edge without a type counts as size 1, so the result is 0 only when no edge contributes a
    // larger size. The placement search uses this value as its snap step and border margin.
    for (const GraphEdge* edge : node.edges)
        if (edge != nullptr)
            largest = std::max(largest, edge->edgeType ? static_cast<int32_t>(edge->edgeType->data.size) : 1);
    return largest;
}

bool KeyHasMatch(const NodeLists& lists, const GraphNode& node, const SideKey& key)
{
    const OutdoorGenerator& generator = *lists.generator;
    // The tile set is asked first and the room set is optional. This only tests that something
    // matches the types by side; the fit to the edge directions is judged later, when the
    // candidates are gathered.
    if (!generator.tileSet->FindSizes(key.types, node.type).empty()) return true;
    return generator.roomSet && !generator.roomSet->data.FindMatchingRooms(node.type, key.types).empty();
}

void MoveSideEdge(SideKey& key, uint32_t slot, int32_t delta)
{
    const uint32_t from = key.sides[slot];
    // Adding 4 keeps the dividend from going negative for a step back: side 0 with delta -1 gives
    // (0 + 4 - 1) % 4 = 3. The target side must be free, because its type is overwritten, and
    // `types` and `sides` have to change together to stay in step.
    const uint32_t to = static_cast<uint32_t>((int32_t(from) + 4 + delta) % 4);
    key.types[to] = key.types[from];
    key.types[from] = EdgeTypeHandle();
    key.sides[slot] = to;
}

bool RearrangeSidesForMatch(const NodeLists& lists, const GraphNode& node, SideKey& key)
{
    if (KeyHasMatch(lists, node, key)) return true;
    // Only two or three edges leave both a free side and a reason to try another arrangement here;
    // other degrees fail at once. Moves are made in the caller's key, so a successful
    // rearrangement also decides the sides that the placement receives.
    switch (node.Degree()) {
    case 2: {
        uint32_t slot = 0;
        while (node.edges[slot] == nullptr) ++slot;
        // Moves the first edge forward if that side is free, else back. With edges on sides 0 and
        // 1 the first edge goes from 0 to 3, or from 1 to 2 if it is the one on side 1.
        const bool nextTaken = SlotOnSide(key, (key.sides[slot] + 1) % 4) != NoSide;
        MoveSideEdge(key, slot, nextTaken ? -1 : 1);
        return KeyHasMatch(lists, node, key);
    }
    case 3: {
        // Finds the one free side. Its two neighbours are the edges that can step into it.
        uint32_t gap = 0;
        while (gap < 4 && SlotOnSide(key, gap) != NoSide) ++gap;
        if (gap == 4) return false;
        const uint32_t after = SlotOnSide(key, (gap + 1) % 4);
        MoveSideEdge(key, after, -1);
        if (KeyHasMatch(lists, node, key)) return true;
        // The first trial is undone before the second, so that the gap is free again. With side 0
        // free, the edge on side 1 is tried on side 0 and put back, then the edge on side 3 is
        // tried there.
        MoveSideEdge(key, after, 1);
        MoveSideEdge(key, SlotOnSide(key, (gap + 3) % 4), 1);
        return KeyHasMatch(lists, node, key);
    }
    default: return false;
    }
}

std::vector<NodeTileCandidate> FindNodeTileCandidates(const NodeLists& lists, const GraphNode& node, SideKey& key)
{
    const OutdoorGenerator& generator = *lists.generator;
    // May change `key`, so it has to run before the types are used for any lookup. An untyped node
    // keeps the sides it was given.
    if (!node.type.empty() && !RearrangeSidesForMatch(lists, node, key)) return {};
    std::vector<NodeTileCandidate> candidates;
    if (generator.roomSet)
        candidates = RoomCandidates(generator.roomSet->data.FindMatchingRooms(node.type, key.types), node, key.sides);
    // Rooms take precedence: tiles are gathered only when no room fits.
    if (!candidates.empty()) return candidates;
    const TileSet& tileSet = *generator.tileSet;
    for (const TileSize& size : tileSet.FindSizes(key.types, node.type)) {
        TileKey sized;
        std::copy_n(key.types, 4, sized.edges);
        sized.width = size.first;
        sized.height = size.second;
        const TileChoices* list = tileSet.FindByEdgesAndSize(sized);
        // A size may be listed under its swapped form, so a 2 by 3 entry that yields nothing is
        // looked up again as 3 by 2. Square sizes would repeat the same lookup.
        if ((list == nullptr || list->IsEmpty()) && size.first != size.second) {
            std::swap(sized.width, sized.height);
            list = tileSet.FindByEdgesAndSize(sized);
        }
        if (list != nullptr) AddTileCandidates(*list, node, key.sides, candidates);
    }
    return candidates;
}

bool NeighbourOpeningConflict(const NodeLists& lists, Utility::Point cell, const NodeTileCandidate& candidate)
{
    const Dungeon::TileMapView& view = *lists.generator->view;
    const TileMap& map = *view.map;
    const TileKey& key = candidate.key;
    const int32_t x = cell.x, y = cell.y, w = key.width, h = key.height;
    for (const uint32_t side : {3u, 1u, 2u, 0u}) {
        if (!key.edges[side]) continue;
        // Offsets count thirds of a tile clockwise around the candidate: o / 3 is the tile along
        // the side and o % 3 the third within it. For a 2 by 3 candidate at (5, 4) with offset 4
        // on side 1, the opening faces cell (7, 5) in its middle third.
        const int32_t o = key.offsetA[side];
        Utility::Point n;
        switch (side) {
        case 3: n = {x - 1, y + h - 1 - o / 3}; break;
        case 1: n = {x + w, y + o / 3}; break;
        case 2: n = {x + w - 1 - o / 3, y + h}; break;
        default: n = {x + o / 3, y - 1}; break;
        }
        const bool beside = side == 3 ? x > 0 : side == 1 ? x + w < view.width : side == 2 ? y + h < view.height : y > 0;
        // A side at the view's border or facing an empty cell has nothing to meet, so it cannot
        // conflict.
        if (!beside || !view.Contains(n.x, n.y) || !view.HasTile(n.x, n.y)) continue;
        const Utility::Point m = view.MapPosition(n.x, n.y);
        const TileKey neighbour = MakeOrientedTileKey(map.GetTile(m.x, m.y).tile->data.key, map.GetOrientation(m.x, m.y));
        const Utility::Point origin = map.GetGroupOrigin(m.x, m.y);
        // The group origin is in map coordinates; subtracting the view's origin makes it
        // comparable with `cell` and `n`.
        const int32_t column = origin.x - view.x0, row = origin.y - view.y0;
        const int32_t facing = neighbour.offsetA[(side + 2) % 4];
        bool conflict;
        // Facing sides run in opposite directions, so the thirds must mirror each other and both
        // openings must reach the same row or column. Candidate offset 4 on side 1 at y = 4 needs
        // a facing third of 2 - 4 % 3 = 1; a neighbour of height 1 at row 5 with offset 1 gives 1
        // + 5 - 0 = 6, equal to 4 + 1 + 1, so they meet.
        switch (side) {
        case 3: conflict = facing % 3 != 2 - o % 3 || facing / 3 + row != n.y; break;
        case 1: conflict = 2 - facing % 3 != o % 3 || neighbour.height + row - facing / 3 != y + o / 3 + 1; break;
        case 2: conflict = facing % 3 != 2 - o % 3 || facing / 3 + column != n.x; break;
        default: conflict = 2 - facing % 3 != o % 3 || neighbour.width + column - facing / 3 != x + o / 3 + 1; break;
        }
        if (conflict) return true;
    }
    return false;
}

void ClampToEdgeMargins(const TileKey& key, Utility::Point& position, int32_t snap, const OutdoorGraph& graph)
{
    const int32_t W = static_cast<int32_t>(graph.width), H = static_cast<int32_t>(graph.height);
    const auto margin = [&](uint32_t side) { return key.edges[side]->data.isVirtual ? snap * 2 : snap; };
    int32_t& x = position.x;
    int32_t& y = position.y;
    // The top and left margins are applied first and the bottom and right ones last, so on a small
    // map the latter win, though never below 0. With W = 20, width 3 and snap 2, an edge on side 1
    // limits x to 15, or to 13 if it is virtual.
    if (key.edges[0]) y = std::min(std::max(y, margin(0)), H - key.height);
    if (key.edges[3]) x = std::min(std::max(x, margin(3)), W - key.width);
    if (key.edges[2]) y = std::max(std::min(y, H - (margin(2) + key.height)), 0);
    if (key.edges[1]) x = std::max(std::min(x, W - (margin(1) + key.width)), 0);
}

bool BorderFacingSides(const SideAssignment& sides, const NodeTilePlacement& placement, const Dungeon::TileMapView& view)
{
    const Utility::Point p = placement.position;
    for (const uint32_t s : sides) {
        if ((s == 3 && p.x == 0) || (s == 0 && p.y == 0) || (s == 1 && p.x + placement.key.width == view.width) ||
            (s == 2 && p.x + placement.key.height == view.width))
            return true;
    }
    return false;
}

void ApplyQuarterTurn(NodeTilePlacement& placement, const SideAssignment& sides, uint32_t r)
{
    // `sides` arrive already turned; r applies to the orientation and to the key, which is itself
    // already oriented and so takes just the extra turn.
    placement.sides = sides;
    placement.orientation = Dungeon::ComposeOrientations(placement.orientation, r);
    placement.key = MakeOrientedTileKey(placement.key, r);
}

void ChooseFreeOrientation(NodeTilePlacement& placement, const Dungeon::TileMapView& view)
{
    const GraphNode& node = *placement.node;
    const SideAssignment& now = placement.sides;
    const SideAssignment back = TurnSides(now, 3);
    const SideAssignment forward = TurnSides(now, 1);
    const float misNow = SideMisalignment(now, node);
    const float misBack = SideMisalignment(back, node);
    const float misForward = SideMisalignment(forward, node);
    // A turn must keep edges off the border and strictly lower the misalignment. If the turn back
    // fails either test, the turn forward gets its own chance, else the tile stays as it is.
    if (BorderFacingSides(back, placement, view) || !(misBack < misNow)) {
        if (!BorderFacingSides(forward, placement, view) && misForward < misNow)
            ApplyQuarterTurn(placement, forward, 1);
        return;
    }
    // Back is acceptable here, and forward replaces it only when clear of the border and strictly
    // better. With 0.9 now, 0.5 back and 0.3 forward the tile turns forward; equal costs turn it
    // back.
    if (BorderFacingSides(forward, placement, view) || !(misBack > misForward))
        ApplyQuarterTurn(placement, back, 3);
    else
        ApplyQuarterTurn(placement, forward, 1);
}

void PinBorderEndNode(const NodeLists& lists, OutdoorNode& node)
{
    // The node must have an edge, as the first one is dereferenced. The offset changed is the one
    // at this node's end.
    auto& edge = static_cast<OutdoorEdge&>(*FirstNodeEdge(node));
    Utility::Point& offset = EdgeEndAt(edge, node) == 0 ? edge.startOffset : edge.endOffset;
    const Utility::Point cell = NodeCell(lists, node);
    const Dungeon::TileMapView& view = *lists.generator->view;
    // The axes are handled separately, so a node in a corner cell is moved on both.
    if (cell.x == 0) {
        node.x = -1;
        offset.x = 1;
    }
    if (cell.y == 0) {
        node.y = -1;
        offset.y = 1;
    }
    if (cell.x + 1 == view.width) {
        node.x = TileUnits * view.width;
        offset.x = -1;
    }
    if (cell.y + 1 == view.height) {
        node.y = TileUnits * view.height;
        offset.y = -1;
    }
    node.pinned = 1;
}

NodeTilePlacement FindNodeTilePlacement(const NodeLists& lists, OutdoorNode& node)
{
    const OutdoorGenerator& generator = *lists.generator;
    const OutdoorGraph& graph = *generator.graph;
    const Dungeon::TileMapView& view = *generator.view;
    const Utility::Point cell = NodeCell(lists, node);
    SideKey key;
    if (!SideEdgeTypesOfNode(node, key)) return {};
    const std::vector<NodeTileCandidate> candidates = FindNodeTileCandidates(lists, node, key);
    if (candidates.empty()) return {};
    const int32_t snap = MaxEdgeSizeOfNode(node);
    const size_t count = candidates.size();
    // Drawn after the empty check, so a node without candidates uses up no random number.
    const size_t start = Utility::RandomBelow(static_cast<uint32_t>(count));
    for (size_t k = 0; k < count; ++k) {
        const NodeTileCandidate& candidate = candidates[(start + k) % count];
        const int32_t w = candidate.key.width, h = candidate.key.height;
        Utility::Point position{std::max(cell.x - Half(w), 0), std::max(cell.y - Half(h), 0)};
        position = SnapToGrid(snap, position);
        position = {std::max(position.x, 0), std::max(position.y, 0)};
        position.x = std::min(position.x, static_cast<int32_t>(graph.width) - w);
        position.y = std::min(position.y, static_cast<int32_t>(graph.height) - h);
        // A position left of or above the view never fits either.
        if (!view.IsAreaFree(w, position.x, position.y, h) || NeighbourOpeningConflict(lists, position, candidate))
            continue;
        ClampToEdgeMargins(candidate.key, position, snap, graph);
        NodeTilePlacement placement;
        placement.name = candidate.name;
        placement.key = candidate.key;
        placement.orientation = candidate.orientation;
        placement.position = position;
        placement.node = &node;
        placement.sides = key.sides;
        placement.snap = snap;
        if (node.orientation >= Utility::kAnyOrientation)
            ChooseFreeOrientation(placement, view);
        else
            Dungeon::RotateSidesToKey(node, placement.sides, placement.key);
        return placement;
    }
    return {};
}

}  // namespace Terrain::Generation::Outdoor
