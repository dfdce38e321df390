// Placing node tiles on the map and splitting their nodes at the tiles' exits.
#include "terrain/outdoor/NodeTiles.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "terrain/GenerationErrors.h"
#include "terrain/Room.h"
#include "terrain/TileMap.h"
#include "terrain/dungeon/NodeRooms.h"
#include "terrain/outdoor/OutdoorGenerator.h"
#include "terrain/outdoor/VirtualEnds.h"
#include "terrain/outdoor/WrappedPoints.h"

namespace Terrain::Generation::Outdoor {

namespace {

// Turns a chosen placement into cells on the map and into fixed exits for the edges of its node.
// PlaceNodeTile drives the rest: snapping and fitting may change the placement's position, and
// stamping, clipping and exit finding then read that final position. Cells are relative to the
// view, while route points and exits are in world units, TileUnits to a cell. Sides are numbered 0
// up, 1 right, 2 down, 3 left, and the key's per-side arrays follow the same order.
constexpr Utility::Point SideDirections[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
// A spiral's runs grow to this length, which is never walked.
constexpr int32_t SpiralRunLimit = 10;

// For v of 0 or more: with n = 4, 6 leaves a remainder of 2, not above 4 / 2, and gives 4, while 7
// leaves 3 and gives 8. n must not be 0.
int32_t SnapCoordinate(int32_t n, int32_t v)
{
    const int32_t remainder = v % n;
    v = Sub32(v, remainder);
    return remainder > n / 2 ? Add32(v, n) : v;
}

Utility::Point ClampAtZero(Utility::Point p)
{
    return {std::max(p.x, 0), std::max(p.y, 0)};
}

// A side without an edge type counts as 0 and so adds no padding in FitNodeTile.
int32_t EdgeSizeOn(const TileKey& key, uint32_t side)
{
    return key.edges[side] ? static_cast<int32_t>(key.edges[side]->data.size) : 0;
}

// Walks from `start` in steps of `step` cells up, right, down, down, left, left, up, up,
// up, ... (runs growing by one after every second turn, at most 90 steps) and gives the
// first point, clamped at 0, that `fits` accepts.
bool SpiralSearch(Utility::Point start, int32_t step, const std::function<bool(Utility::Point)>& fits,
                  Utility::Point& found)
{
    // The start itself is not probed. From (5, 5) with step 2 the probes are (5, 3), (7, 3), (7,
    // 5), (7, 7), (5, 7), (3, 7) and so on. With a step of 0, the snap of a node without edges,
    // each probe is the clamped start again.
    Utility::Point at = start;
    uint32_t direction = 0;
    for (int32_t run = 1; run < SpiralRunLimit;) {
        for (int32_t k = 0; k < run; ++k) {
            at = Plus(at, {Mul32(SideDirections[direction].x, step), Mul32(SideDirections[direction].y, step)});
            // Only the probe is clamped; the walk goes on from the unclamped point, so the spiral
            // keeps its shape beyond the top and left borders and may try the same clamped cell
            // more than once.
            const Utility::Point clamped = ClampAtZero(at);
            if (fits(clamped)) {
                found = clamped;
                return true;
            }
        }
        // Runs grow after the right and left turns. As the last runs have length 9, the walk
        // reaches five steps up and right but four down and left.
        if (direction == 1 || direction == 3) ++run;
        direction = (direction + 1) % 4;
    }
    return false;
}

bool IsTileName(const std::wstring& name)
{
    // The length test keeps size() - 4 from wrapping on a short name. The comparison is
    // case-sensitive, and a name that fails it is treated as a room.
    return name.size() >= 4 && name.compare(name.size() - 4, 4, L".tdt") == 0;
}

// A 1 x 1 tile for a node that only decorates its cell, over a cell that already
// holds a tile: the cell keeps its tile.
bool KeepsPlacedTile(const NodeTilePlacement& p, const TileMapView& view)
{
    // Contains comes before HasTile, so HasTile is not asked about a cell outside the view.
    return IsTileName(p.name) && p.key.width == 1 && p.key.height == 1 && p.node->Degree() == 0 &&
           p.node->type.empty() && view.Contains(p.position.x, p.position.y) &&
           view.HasTile(p.position.x, p.position.y);
}

void RecordDescriptions(TileMapView& view, const GraphNode& node, Utility::Point position, int32_t w, int32_t h)
{
    // Without descriptions the cells keep the tags they have.
    if (node.descriptions.empty()) return;
    // One constant list is shared by all the cells of the tile or room instead of a copy for each.
    // The position is relative to the view, so the view's origin is added to address the map.
    const auto tags = std::make_shared<const std::vector<std::wstring>>(node.descriptions);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) view.map->SetCellTags(view.x0 + position.x + x, view.y0 + position.y + y, tags);
}

// Node rooms go into the graph's list of placed rooms at the node's height.
class PlacedRoomRecord : public Dungeon::NodeRoomRecord {
public:
    explicit PlacedRoomRecord(OutdoorGraph& graph) : graph_(graph) {}
    bool RecordNodeRoom(const GraphNode& node, Utility::Point position, const RoomHandle& room,
                        uint32_t orientation) override
    {
        graph_.AddPlacedRoom(room, position.x, position.y, static_cast<int32_t>(orientation), node);
        return true;
    }

private:
    OutdoorGraph& graph_;
};

}  // namespace

Utility::Point SnapToGrid(int32_t n, Utility::Point point)
{
    // Also keeps a snap of 0 away from the remainder operation, where it would divide by zero.
    if (n < 2) return point;
    return {SnapCoordinate(n, point.x), SnapCoordinate(n, point.y)};
}

void PlaceNodeTile(NodeTilePlacement& placement, NodeLists& lists)
{
    OutdoorGenerator& generator = *lists.generator;
    TileMapView& view = *generator.view;
    if (placement.snap > 1) placement.position = SnapToGrid(placement.snap, placement.position);
    // Such a tile could never pass the fit, its cell being taken: it is not fitted.
    const bool keepsPlacedTile = KeepsPlacedTile(placement, view);
    // The fit may move the placement, so what reads its position has to come after this.
    if (!keepsPlacedTile && !FitNodeTile(placement, lists))
        throw TerrainGenerationFailure() << L"Overlapping node tiles at " << placement.position;
    if (IsTileName(placement.name)) {
        if (!keepsPlacedTile)
            view.PlaceTile(placement.orientation, placement.position.x, placement.position.y,
                           GetTileResource(placement.name), 0);
        // A tile gets the tags on its top-left cell alone, a room on its full width and height.
        // This runs for a kept tile too, so the node's descriptions still reach the cell.
        RecordDescriptions(view, *placement.node, placement.position, 1, 1);
    } else {
        StampNodeRoom(lists, placement);
    }
    ClipEdgesToNodeTile(placement);
    std::array<Utility::Point, NodeEdgeSlots> exits;
    SetEdgeExitsAtNodeTile(placement, exits);
    // The split comes last because clipping and exit finding reach the edges through the node's
    // slots, and the sides and exits are indexed by those same slots.
    SplitNodeAtSidePoints(exits, *generator.graph, *placement.node);
}

bool FitNodeTile(NodeTilePlacement& placement, const NodeLists& lists)
{
    const TileMapView& view = *lists.generator->view;
    const TileKey& key = placement.key;
    const int32_t snap = placement.snap;
    // The left and top margins are a whole snap, not the edge's own size. The padded origin
    // therefore stays on the snap grid, and so does the tile when the margin is added back after
    // the search.
    const Utility::Point margin{key.edges[3] ? snap : 0, key.edges[0] ? snap : 0};
    // A tile 2 wide with edges on both sides, a snap of 3 and a right edge of size 1 needs 2 + 3 +
    // 1 = 6 free cells across.
    const int32_t paddedWidth = key.width + margin.x + EdgeSizeOn(key, 1);
    const int32_t paddedHeight = key.height + margin.y + EdgeSizeOn(key, 2);
    const Utility::Point padded = ClampAtZero(Minus(placement.position, margin));
    const auto paddedFits = [&](Utility::Point origin) {
        // IsAreaFree takes width, x, y, height in that order, not the two sizes together.
        return view.IsAreaFree(paddedWidth, origin.x, origin.y, paddedHeight) &&
               view.CanPlaceTile(origin.x + margin.x, origin.y + margin.y, key);
    };
    // The tile is tested at its own position here, not at origin plus margin. The two differ near
    // the border: at x = 0 with a margin of 3 the padded area and the tile both start at 0.
    if (view.IsAreaFree(paddedWidth, padded.x, padded.y, paddedHeight) &&
        view.CanPlaceTile(placement.position.x, placement.position.y, key))
        return true;
    Utility::Point found;
    if (SpiralSearch(padded, snap, paddedFits, found)) {
        // The search gives the origin of the padded area; the margin leads back to the tile's own
        // cell.
        placement.position = Plus(found, margin);
        return true;
    }
    // The fallback gives up the room kept for the edges and asks only for the tile's own cells.
    const auto bareFits = [&](Utility::Point origin) {
        return view.IsAreaFree(key.width, origin.x, origin.y, key.height) && view.CanPlaceTile(origin.x, origin.y, key);
    };
    if (SpiralSearch(placement.position, snap, bareFits, found)) {
        placement.position = found;
        return true;
    }
    // The position is unchanged on failure, so the error raised by PlaceNodeTile names the snapped
    // cell.
    return false;
}

void StampNodeRoom(NodeLists& lists, const NodeTilePlacement& placement)
{
    OutdoorGenerator& generator = *lists.generator;
    const RoomHandle room = GetRoomResource(placement.name);
    PlacedRoomRecord record(*generator.graph);
    // The fill context was built on the generator's own view and tile set, so the room lands in
    // the same map as the tiles. The record is a local object and has to outlive the placing call
    // below.
    Dungeon::NodeRoomPlacer placer{generator.fillTilePlacer.context.view, generator.fillTilePlacer.context.tileSet,
                                   &record};
    Dungeon::PlaceRoomAtNode(placer, placement.position.x, placement.position.y, room, placement.orientation,
                             placement.node);
    RecordDescriptions(*generator.view, *placement.node, placement.position, placement.key.width,
                       placement.key.height);
}

void ClipEdgesToNodeTile(const NodeTilePlacement& placement)
{
    const Utility::Point p = placement.position;
    // Bounds are half-open: with 23 units to a cell, a tile of width 1 at cell 2 holds x from 46
    // to 68, and 69 lies outside.
    const int32_t x0 = Mul32(TileUnits, p.x), x1 = Mul32(TileUnits, Add32(p.x, placement.key.width));
    const int32_t y0 = Mul32(TileUnits, p.y), y1 = Mul32(TileUnits, Add32(p.y, placement.key.height));
    const auto inside = [&](const Utility::Point& q) { return q.x >= x0 && q.x < x1 && q.y >= y0 && q.y < y1; };
    const GraphNode* node = placement.node;
    for (GraphEdge* edge : node->edges) {
        if (edge == nullptr) continue;
        auto& points = edge->points;
        // An edge that starts here loses its leading run of inside points up to the first one
        // outside. An edge that ends here loses everything from its first inside point onwards.
        if (edge->first == node)
            points.erase(points.begin(), std::find_if_not(points.begin(), points.end(), inside));
        else
            points.erase(std::find_if(points.begin(), points.end(), inside), points.end());
    }
}

void SetEdgeExitsAtNodeTile(const NodeTilePlacement& placement, std::array<Utility::Point, NodeEdgeSlots>& exits)
{
    const OutdoorNode& node = *placement.node;
    const TileKey& key = placement.key;
    const Utility::Point origin{Mul32(TileUnits, placement.position.x), Mul32(TileUnits, placement.position.y)};
    const auto opening = [&](uint32_t side, int32_t offset) {
        return Plus(origin, EdgeOffsetToPoint(key.height, side, offset, key.width));
    };
    for (uint32_t slot = 0; slot < NodeEdgeSlots; ++slot) {
        // The default for a slot without an edge or a side: its exit is the node's own position.
        exits[slot] = {node.x, node.y};
        auto* edge = static_cast<OutdoorEdge*>(node.edges[slot]);
        const uint32_t side = placement.sides[slot];
        if (edge == nullptr || side >= Dungeon::NoSide) continue;
        const Utility::Point d = SideDirections[side];
        // End 0 is the edge's start. The offset stored there is a unit step pointing out of the
        // tile.
        const uint32_t end = EdgeEndAt(*edge, node);
        (end == 0 ? edge->startOffset : edge->endOffset) = d;
        if (!IsVirtualEdge(edge)) {
            exits[slot] = opening(side, key.offsetA[side]);
            continue;
        }
        SetVirtualEndPoint(end, opening(side, key.offsetB[side]), *edge);
        SetVirtualEndPoint(end, opening(side, key.offsetA[side]), *edge);
        auto& ends = edge->virtualEnds[end];
        const Utility::Point mid = Midpoint(ends[0], ends[1]);
        // The sign tells on which side of the outward direction ends[0] lies; after the swap it is
        // on the left when looking out of the tile. On side 0, with ends at x = 10 and 14 and the
        // middle at 12, the turn is 2 and the order stays; with the ends reversed it is -2 and
        // they are swapped.
        const int32_t turn = Sub32(Mul32(d.x, Sub32(Add32(mid.y, d.y), ends[0].y)),
                                   Mul32(d.y, Sub32(Add32(mid.x, d.x), ends[0].x)));
        if (turn < 0) std::swap(ends[0], ends[1]);
        // A virtual edge leaves from the middle between its two border points.
        exits[slot] = mid;
    }
}

}  // namespace Terrain::Generation::Outdoor
