// Node repulsion and explosion. The arithmetic wraps in 32 bits as the layout's own does.
#include "terrain/outdoor/Repulsion.h"

#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/NodeSides.h"
#include "terrain/outdoor/NodeTilePhases.h"
#include "terrain/outdoor/VirtualEnds.h"
#include "terrain/outdoor/WrappedPoints.h"

namespace Terrain::Generation::Outdoor {

namespace {

// Pushes nodes and route points away from node tiles, and opens up junctions by giving each edge a
// first route point on its own side. Each placement becomes a NodeTileRect in world units, its
// tile widened by the room its edges need. RepelFromNodeTiles sums RectangleForce over the
// rectangles for each movable node and each route point, and applies the sums only when all are
// known, so no result depends on an earlier move. The placements are then re-centred on their
// moved nodes. ExplodeNodes is a separate step that works on the node lists.
constexpr int32_t Range = RepulsionRange;
constexpr int32_t RangeSquared = Range * Range;

// The four side pushes, each 0 beyond the range from its side.
struct SidePushes {
    // A push is 0 at the range from its side and grows linearly to half the rectangle's extent at
    // the centre, so a point at the centre lands on the border. With a range of 60 and a half
    // height of 30, for example, up is -60 * 30 / 90 = -20 on the top side and -30 at the centre.
    // Up and left are negative, down and right positive.
    SidePushes(Utility::Point p, const NodeTileRect& r)
    {
        hx = Div32(Sub32(r.x1, r.x0), 2);
        hy = Div32(Sub32(r.y1, r.y0), 2);
        if (p.y > Sub32(r.y0, Range)) up = Div32(Mul32(Add32(Sub32(p.y, r.y0), Range), -hy), Add32(Range, hy));
        if (p.y < Add32(r.y1, Range)) down = Div32(Mul32(Add32(Sub32(r.y1, p.y), Range), hy), Add32(hy, Range));
        if (p.x > Sub32(r.x0, Range)) left = Div32(Mul32(-hx, Add32(Sub32(p.x, r.x0), Range)), Add32(Range, hx));
        if (p.x < Add32(r.x1, Range)) right = Div32(Mul32(Add32(Sub32(r.x1, p.x), Range), hx), Add32(hx, Range));
    }
    int32_t hx, hy;
    int32_t up = 0, down = 0, left = 0, right = 0;
};

// Along the line from the anchor: g = h d.x + v d.y, force = d g / |d|^2.
Utility::Point CornerForce(Utility::Point p, Utility::Point anchor, int32_t horizontal, int32_t vertical)
{
    const Utility::Point d = Minus(p, anchor);
    const int32_t length = SquaredLength(d);
    // A point on the anchor has no direction, and the divisions below need a length other than 0.
    if (length == 0) return {0, 0};
    // Projects the push (h, v) onto d. With d = (3, 4), h = 10 and v = 5, g is 50 and the squared
    // length 25, which gives (6, 8). Since d enters twice, its sign does not matter.
    const int32_t g = Add32(Mul32(horizontal, d.x), Mul32(vertical, d.y));
    return {Div32(Mul32(g, d.x), length), Div32(Mul32(d.y, g), length)};
}

// The inside push along one axis, towards the side beyond which the point lies from
// the node.
int32_t InsidePush(int32_t p, int32_t n, int32_t low, int32_t high, int32_t half)
{
    // A point at the node is pushed just onto the border, and one at the border gets half * Range
    // / (half + Range), the same as the side push there, so the force does not jump. With low 0,
    // high 60, n 30, half 30 and a range of 60, p = 45 gets 15 + 27000 / 30 / 90 = 25. p must lie
    // strictly between low and high, which keeps both divisors from being 0.
    const int32_t scaled = Mul32(Mul32(half, Range), Sub32(p, n));
    if (p >= n) return Add32(Sub32(high, p), Div32(Div32(scaled, Sub32(high, n)), Add32(half, Range)));
    return Sub32(Sub32(low, p), Div32(Div32(scaled, Sub32(low, n)), Add32(half, Range)));
}

}  // namespace

// Margins are in cells, indexed by side: 0 up, 1 right, 2 down, 3 left. For cell x 4, width 2,
// left margin 1 and right margin 3, with 23 units to a cell, x0 is 3 * 23 = 69 and x1 is 9 * 23 =
// 207.
NodeTileRect::NodeTileRect(Utility::Point cell, Utility::Point size, const std::array<int32_t, 4>& margins,
                           const GraphNode* n)
    : x0(Mul32(TileUnits, Sub32(cell.x, margins[3]))), y0(Mul32(TileUnits, Sub32(cell.y, margins[0]))),
      x1(Mul32(TileUnits, Add32(Add32(cell.x, size.x), margins[1]))),
      y1(Mul32(TileUnits, Add32(Add32(cell.y, size.y), margins[2]))), node(n)
{
}

namespace {

std::array<int32_t, 4> EdgeMargins(const TileKey& key)
{
    std::array<int32_t, 4> margins{};
    for (uint32_t side = 0; side < 4; ++side) {
        const EdgeTypeHandle& edge = key.edges[side];
        // A virtual edge keeps twice its size clear; a side without an edge keeps the margin of 0.
        if (edge) margins[side] = static_cast<int32_t>(edge->data.size) * (edge->data.isVirtual ? 2 : 1);
    }
    return margins;
}

}  // namespace

NodeTileRect::NodeTileRect(const NodeTilePlacement& placement)
    : NodeTileRect(placement.position, {placement.key.width, placement.key.height}, EdgeMargins(placement.key),
                   placement.node)
{
}

Utility::Point RectangleForce(Utility::Point p, const NodeTileRect& r)
{
    const SidePushes s(p, r);
    const bool withinX = r.x0 < p.x && p.x < r.x1;
    const bool withinY = r.y0 < p.y && p.y < r.y1;
    // Strictly inside, the two axis pushes are projected onto the line from the node to the point,
    // so the point moves straight away from the node. This is the one case that reads the
    // rectangle's node, which must not be null here.
    if (withinX && withinY) {
        const Utility::Point n{r.node->x, r.node->y};
        const int32_t fx = InsidePush(p.x, n.x, r.x0, r.x1, s.hx);
        const int32_t fy = InsidePush(p.y, n.y, r.y0, r.y1, s.hy);
        // A point exactly on the node has no direction of its own and is sent to the right.
        const Utility::Point d = p == n ? Utility::Point{1, 0} : Minus(p, n);
        const int32_t length = SquaredLength(d);
        if (length == 0) return {0, 0};
        const int32_t along = Add32(Mul32(d.x, fx), Mul32(d.y, fy));
        return {Div32(Mul32(d.x, along), length), Div32(Mul32(d.y, along), length)};
    }
    // Beside the rectangle only the push of the nearest side counts. The tests are strict, so a
    // point level with a side line, such as p.x == x0, goes to the corner cases below.
    if (withinX) return {0, p.y <= r.y0 ? s.up : s.down};
    if (withinY) return {p.x <= r.x0 ? s.left : s.right, 0};
    const bool leftOf = p.x <= r.x0;
    const bool aboveOf = p.y <= r.y0;
    if (leftOf && aboveOf) {
        if (SquaredLength(Minus(p, {r.x0, r.y0})) > RangeSquared) return {0, 0};
        // The anchor lies one unit inside the corner, so a point on the corner itself still has a
        // direction, here (-1, -1).
        return CornerForce(p, {Add32(r.x0, 1), Add32(r.y0, 1)}, s.left, s.up);
    }
    if (aboveOf) {
        const Utility::Point corner{Sub32(r.x1, 1), Add32(r.y0, 1)};
        if (SquaredLength(Minus(p, corner)) > RangeSquared) return {0, 0};
        return CornerForce(p, corner, s.right, s.up);
    }
    if (leftOf) {
        const Utility::Point corner{Add32(r.x0, 1), Sub32(r.y1, 1)};
        if (SquaredLength(Minus(p, corner)) > RangeSquared) return {0, 0};
        return CornerForce(p, corner, s.left, s.down);
    }
    // The bottom-right corner pushes only what lies beyond the range.
    if (SquaredLength(Minus(p, {r.x1, r.y1})) <= RangeSquared - 1) return {0, 0};
    return CornerForce(p, {Sub32(r.x1, 1), Sub32(r.y1, 1)}, s.right, s.down);
}

Utility::Point BorderReaction(const NodeTileRect& r, const OutdoorGenerator& generator)
{
    const int32_t cx = Div32(Add32(r.x0, r.x1), 2), cy = Div32(Add32(r.y0, r.y1), 2);
    const int32_t rx = Mul32(TileUnits, static_cast<int32_t>(generator.graph->width));
    const int32_t ry = Mul32(TileUnits, static_cast<int32_t>(generator.graph->height));
    Utility::Point sum{0, 0};
    // Asks what the rectangle would do to the points of the four map borders level with its
    // centre. The negated sum moves the node the other way: a tile near the left border would push
    // the probe at x = 0 to the left, so its node goes right.
    for (const Utility::Point probe : {Utility::Point{Sub32(rx, 1), cy}, Utility::Point{0, cy}, Utility::Point{cx, 0},
                                       Utility::Point{cx, Sub32(ry, 1)}})
        sum = Plus(sum, RectangleForce(probe, r));
    return Minus({0, 0}, sum);
}

void RepelFromNodeTiles(OutdoorGenerator& generator, const std::vector<NodeTileRect>& rects, bool firstPhase)
{
    OutdoorGraph& graph = *generator.graph;
    const TileMapView& view = *generator.view;
    // Both node loops must use this same test, because displacements are matched to nodes by order
    // alone.
    const auto moves = [&](const GraphNode& node) { return firstPhase || node.Degree() != 1; };
    // Holds the moving nodes in graph order, then the route points edge by edge. The second half
    // of the method reads them back in exactly that order.
    std::vector<Utility::Point> displacements;
    for (const auto& node : graph.nodes) {
        if (!moves(*node)) continue;
        Utility::Point sum{0, 0};
        for (const NodeTileRect& rect : rects) {
            // A node is not pushed by its own tile; in the first phase the map borders act on it
            // through that tile instead.
            if (rect.node != node.get())
                sum = Plus(sum, RectangleForce({node->x, node->y}, rect));
            else if (firstPhase)
                sum = Plus(sum, BorderReaction(rect, generator));
        }
        displacements.push_back(sum);
    }
    for (const auto& edge : graph.edges)
        for (const Utility::Point& point : edge->points) {
            Utility::Point sum{0, 0};
            for (const NodeTileRect& rect : rects) sum = Plus(sum, RectangleForce(point, rect));
            displacements.push_back(sum);
        }
    size_t next = 0;
    const int32_t xEnd = Mul32(TileUnits, view.width), yEnd = Mul32(TileUnits, view.height);
    for (const auto& node : graph.nodes) {
        if (!moves(*node)) continue;
        // Taken even when the node turns out to lie outside the view, or all later entries would
        // shift by one.
        const Utility::Point d = displacements[next++];
        auto& outdoor = static_cast<OutdoorNode&>(*node);
        Utility::Point at{node->x, node->y};
        // A node inside the view moves along its unconstrained axes and is clamped. One outside
        // ignores its displacement and is only clamped by the outer rule.
        if (at.x >= 0 && at.y >= 0 && at.x < xEnd && at.y < yEnd) {
            if (!outdoor.xConstraint) at.x = Add32(at.x, d.x);
            if (!outdoor.yConstraint) at.y = Add32(at.y, d.y);
            at = ClampToView(view, at);
        } else {
            at = ClampToViewOuter(view, at);
        }
        node->x = at.x;
        node->y = at.y;
    }
    for (const auto& edge : graph.edges)
        for (Utility::Point& point : edge->points) point = ClampToView(view, Plus(point, displacements[next++]));
}

void RepelFromNodeTiles(OutdoorGenerator& generator, std::vector<NodeTilePlacement>& placements, bool firstPhase)
{
    std::vector<NodeTileRect> rects;
    rects.reserve(placements.size());
    for (const NodeTilePlacement& placement : placements) rects.emplace_back(placement);
    RepelFromNodeTiles(generator, rects, firstPhase);
    // The rectangles were taken from the old positions; the placements follow their nodes only
    // after all pushes are applied.
    RecentrePlacements(placements, generator);
}

void ExplodeNode(OutdoorGenerator& generator, GraphNode& node, int32_t cellSize)
{
    // Trimming comes before the new points go in, so it works on the old route and does not meet a
    // point just one cell size from the node.
    for (GraphEdge* edge : node.edges)
        if (edge) TrimEdgeNearNode(*edge, static_cast<uint32_t>(2 * cellSize), node);
    Dungeon::SideAssignment sides{};
    if (!Dungeon::AssignEdgesToSides(node, sides))
        throw CriticalTerrainGenerationError() << L"Could not explode node";
    // In side order up, right, down, left: for a node at (100, 100) and a cell size of 23, side 1
    // gives (123, 100).
    const Utility::Point offsets[4] = {{0, -cellSize}, {cellSize, 0}, {0, cellSize}, {-cellSize, 0}};
    for (uint32_t slot = 0; slot < NodeEdgeSlots; ++slot) {
        GraphEdge* edge = node.edges[slot];
        if (!edge || sides[slot] >= 4) continue;
        const Utility::Point q = ClampToView(*generator.view, Plus({node.x, node.y}, offsets[sides[slot]]));
        // The point goes to the node's own end of the route: the front for an edge that starts
        // here, the back for one that ends here.
        if (edge->first == &node)
            edge->points.insert(edge->points.begin(), q);
        else
            edge->points.push_back(q);
    }
}

void ExplodeNodes(OutdoorGenerator& generator, int32_t cellSize, const NodeLists& lists)
{
    // Tile-less virtual nodes are exploded whatever their degree, plain nodes only as junctions of
    // three or four edges.
    for (OutdoorNode* node : lists.tilelessVirtualNodes) ExplodeNode(generator, *node, cellSize);
    for (OutdoorNode* node : lists.plainNodes) {
        const uint32_t degree = node->Degree();
        if (degree == 3 || degree == 4) ExplodeNode(generator, *node, cellSize);
    }
}

}  // namespace Terrain::Generation::Outdoor
