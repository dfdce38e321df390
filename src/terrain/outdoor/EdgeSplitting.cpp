// Splitting virtual edges into their two side edges.
#include "terrain/outdoor/EdgeSplitting.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "app/Random.h"
#include "app/Wrap32.h"
#include "terrain/GenerationErrors.h"
#include "terrain/TileMap.h"
#include "terrain/outdoor/NodeLists.h"
#include "terrain/outdoor/VirtualEnds.h"
#include "terrain/outdoor/WrappedPoints.h"

namespace Terrain::Generation::Outdoor {

namespace {

using Utility::Point;

// Marks a point that has no value yet. ComputeSplitPoints clamps its results to coordinates from 0
// upwards, so in a view that has cells they cannot be mistaken for this mark.
constexpr Point Unset{-1, -1};

// End 0 is the edge's first node and any other value its second. The cast is unchecked, so the
// edge must join nodes of an outdoor graph.
OutdoorNode& NodeAt(const GraphEdge& edge, uint32_t end)
{
    return static_cast<OutdoorNode&>(*(end == 0 ? edge.first : edge.second));
}

// The first edge in the node's slots other than `edge`.
GraphEdge* OtherEdge(const GraphNode& node, const GraphEdge* edge)
{
    // Slot order decides when the node has several other edges, so the chain walk relies on bend
    // nodes that join just two.
    for (GraphEdge* slot : node.edges)
        if (slot != nullptr && slot != edge) return slot;
    return nullptr;
}

bool InList(const std::vector<OutdoorNode*>& list, const OutdoorNode* node)
{
    return std::find(list.begin(), list.end(), node) != list.end();
}

// A width between the two edges' bounds: half their summed minimums plus a draw over
// half the summed spans.
uint32_t DrawChainWidth(const OutdoorEdge& previous, const OutdoorEdge& edge)
{
    // The + 1 lets the draw reach the whole span. Widths 4..10 and 6..12 give a span of 12 >> 1 =
    // 6, so the result is 5 plus 0..6, that is 5..11.
    const uint32_t span = (previous.maxWidth + edge.maxWidth - previous.minWidth - edge.minWidth) >> 1;
    return Utility::RandomBelow(span + 1) + ((previous.minWidth + edge.minWidth) >> 1);
}

// Whether the segments a-b and c-d cross, parameters of both within 0..1; parallel
// segments do not.
bool SegmentsCross(Point a, Point b, Point c, Point d)
{
    float t = 0.0f;
    return SegmentsMeet(a, b, c, d, t);
}

// Point `index` of the edge's line: 0 the first node, 1..k the internal points, k + 1
// the second node.
Point LinePoint(const GraphEdge& edge, size_t index)
{
    // Both nodes count as points of the line, so callers can step one past either end of the
    // internal points. With no internal points, index 1 is already the second node.
    if (index == 0) return PositionOf(*edge.first);
    if (index > edge.points.size()) return PositionOf(*edge.second);
    return edge.points[index - 1];
}

}  // namespace

// Works in three passes: border end points first, then the queues, then the walks. The order
// matters because CollectVirtualEdge sorts by the endStarted flags that the first pass sets.
void SplitVirtualEdges(OutdoorGenerator& generator, std::vector<OutdoorNode*>& plainNodes)
{
    // The edges are gathered before any is split, because splitting connects new edges into the
    // same graph and would disturb a loop over its list.
    std::vector<OutdoorEdge*> bands;
    for (const auto& edge : generator.graph->edges)
        if (IsVirtualEdge(edge.get())) bands.push_back(static_cast<OutdoorEdge*>(edge.get()));
    for (OutdoorEdge* edge : bands) {
        SetOffMapVirtualEndPoints(0, *edge, generator);
        SetOffMapVirtualEndPoints(1, *edge, generator);
    }
    SplitQueues queues;
    for (OutdoorEdge* edge : bands) CollectVirtualEdge(queues, *edge);
    // Chains with a border end are walked from that end first. What is then still unsplit has no
    // border end to start from, such as a closed loop, and is begun at end 0.
    for (const auto* queue : {&queues.started, &queues.others}) {
        for (const auto& [edge, end] : *queue) {
            // One walk splits every edge it passes, so the later queue entries of those edges are
            // dropped here.
            if (edge->split || edge->virtualEndConsumed) continue;
            SplitVirtualEdgeChain(generator, *edge, NodeAt(*edge, end), plainNodes);
        }
    }
}

// Leaves the end untouched when the node has other edges, when the end is already started or when
// the node is not in the outer ring. Otherwise p1 and p2 are placed on the border by the cell the
// node lies in, corners being tested before plain sides because a corner cell would match those
// too.
void SetOffMapVirtualEndPoints(uint32_t end, OutdoorEdge& edge, OutdoorGenerator& generator)
{
    OutdoorNode& node = NodeAt(edge, end);
    if (node.Degree() != 1 || edge.endStarted[end]) return;
    // The width is drawn before the ring is checked, so a dead end inside the map also uses up a
    // random number. Moving the draw would change every later result of the same seed.
    const int64_t w = edge.minWidth + Utility::RandomBelow(edge.maxWidth - edge.minWidth + 1);
    if (static_cast<uint32_t>(w) == 0) FailGeneration(L"Virtual edge off map has zero width!");
    const int64_t cx = node.x / TileUnits;
    const int64_t cy = node.y / TileUnits;
    const int64_t columns = generator.graph->width;
    const int64_t rows = generator.graph->height;
    // The last world unit of the right column and of the bottom row, so the points lie on the map
    // and not one past it.
    const int64_t r = TileUnits * columns - 1;
    const int64_t b = TileUnits * rows - 1;
    const int64_t l = w / TileUnits;
    const int64_t x = node.x;
    const int64_t y = node.y;
    struct {
        int64_t x, y;
    } p1{}, p2{};
    // The two corrections of a corner, applied when both distances are under 2 cells.
    const auto corner = [](int64_t a, int64_t o) { return a < 2 && o < 2; };
    // In every branch p1 is the point that ComputeSplitPoints would return first for a walk from
    // the border into the map. For the left side that is y - w, for the top x + w.
    // SplitVirtualEdgeChain depends on this order at both ends of a chain.
    if (cx == 0 && cy == 0) {
        p1 = {w, 0};
        p2 = {0, w};
        // Keeps narrow bands from ending too close to the corner. With w below TileUnits, l is 0
        // and each point moves a further 46 units along its side, to w + 46.
        if (corner(l, l)) {
            p1.x += 46 - TileUnits * l;
            p2.y += 46 - TileUnits * l;
        }
    } else if (cx == 0 && cy == rows - 1) {
        p1 = {0, b - w};
        p2 = {w, b};
        const int64_t a = std::min<int64_t>(l, 1);
        const int64_t o = std::abs((b - w) / TileUnits - b / TileUnits);
        if (corner(a, o)) {
            p1.y += TileUnits * o - 46;
            p2.x += 46 - TileUnits * a;
        }
    } else if (cx == 0) {
        p1 = {0, y - w};
        p2 = {0, y + w};
    } else if (cx == columns - 1 && cy == 0) {
        p1 = {r, w};
        p2 = {r - w, 0};
        const int64_t a = std::abs(r / TileUnits - (r - w) / TileUnits);
        if (corner(a, l)) {
            p1.y += 46 - TileUnits * l;
            p2.x += TileUnits * a - 46;
        }
    } else if (cx == columns - 1 && cy == rows - 1) {
        p1 = {r - w, b};
        p2 = {r, b - w};
        const int64_t a = std::abs((r - w) / TileUnits - r / TileUnits);
        const int64_t o = std::abs(b / TileUnits - (b - w) / TileUnits);
        if (corner(a, o)) {
            p1.x += TileUnits * a - 46;
            p2.y += TileUnits * o - 46;
        }
    } else if (cx == columns - 1) {
        p1 = {r, y + w};
        p2 = {r, y - w};
    } else if (cy == 0) {
        p1 = {x + w, 0};
        p2 = {x - w, 0};
    } else if (cy == rows - 1) {
        p1 = {x - w, b};
        p2 = {x + w, b};
    } else {
        // The end stays unstarted, and the chain walk treats it as an ordinary node.
        return;
    }
    edge.virtualEnds[end][0] = {Utility::Wrap32(p1.x), Utility::Wrap32(p1.y)};
    edge.virtualEnds[end][1] = {Utility::Wrap32(p2.x), Utility::Wrap32(p2.y)};
    // From here on the walk takes these stored points instead of computing a pair. The node's
    // cleared flag is copied to the node split from it.
    edge.endStarted[end] = 1;
    node.hasVirtualEdge = 0;
}

// Queues the edge once, with the end its walk is to start from. An edge with both ends started is
// entered under end 0, and the walk finds the other end itself.
void CollectVirtualEdge(SplitQueues& queues, OutdoorEdge& edge)
{
    if (edge.split) FailGeneration(L"Edge already split");
    if (edge.virtualEndConsumed) FailGeneration(L"Corrupt v-end points");
    if (edge.endStarted[0]) queues.started.emplace_back(&edge, 0);
    else if (edge.endStarted[1]) queues.started.emplace_back(&edge, 1);
    else queues.others.emplace_back(&edge, 0);
}

// Each turn splits the near node S into S and a new node G, lets the edge keep S and the copy take
// G, joins the previous pair of sides to the two nodes, and then moves on through the far node. A
// walk that stops at a border end or at an already split edge finishes the far end after the loop.
void SplitVirtualEdgeChain(OutdoorGenerator& generator, OutdoorEdge& edge, OutdoorNode& start,
                           std::vector<OutdoorNode*>& plainNodes)
{
    OutdoorGraph& graph = *generator.graph;
    OutdoorEdge* e = &edge;
    OutdoorNode* s = &start;
    OutdoorEdge* previous = nullptr;
    OutdoorEdge* previousCopy = nullptr;
    // Set when the walk starts at a node without border end points. Its first G is then kept,
    // because the last edge of a closed loop has to be joined to it.
    bool needsChainSplitNode = false;
    OutdoorNode* chainSplitNode = nullptr;
    // The centre of the first split. The start node itself moves to one side, so the end of a loop
    // could no longer read the old centre from it.
    Point chainMidpoint = Unset;
    bool firstReconnection = true;
    OutdoorEdge* copy = nullptr;
    uint32_t f = 0;
    for (;;) {
        if (!IsVirtualEdge(e)) FailGeneration(L"Trying to split non-virtual edge!");
        f = e->first == s ? 0 : 1;
        const uint32_t z = 1 - f;
        OutdoorNode& far = NodeAt(*e, z);
        // Has to be looked up before the copy is connected: afterwards the far node also holds the
        // copy, which could be found in place of the next edge.
        auto* next = static_cast<OutdoorEdge*>(OtherEdge(far, e));
        // Taken while the edge still has its centre line and band type. The copy is connected in
        // the same direction as the edge, so f, z and the point indices mean the same in both.
        std::unique_ptr<OutdoorEdge> made = CopyOutdoorEdge(*e);

        auto& ends = e->virtualEnds[f];
        OutdoorNode* g = nullptr;
        if (e->endStarted[f]) {
            if (ends[0] == Unset || ends[1] == Unset) FailGeneration(L"Cannot split edge: corrupt V-end points");
            g = static_cast<OutdoorNode*>(graph.AddNode(ends[1]));
            e->virtualEndConsumed = 1;
        } else {
            Point reference;
            uint32_t width;
            if (previous != nullptr) {
                if (previousCopy == nullptr) FailGeneration(L"Cannot split edge: no previous edge(2) found");
                width = DrawChainWidth(*previous, *e);
                // The previous edge is already split, so the middle between its two sides gives
                // back the centre line that leads to S.
                reference = Midpoint(previousCopy->PointNextTo(s), previous->PointNextTo(s));
            } else {
                if (&NodeAt(*e, f) != s) FailGeneration(L"Cannot split edge: edge loop does not loop");
                needsChainSplitNode = true;
                auto* u = static_cast<OutdoorEdge*>(OtherEdge(*s, e));
                // The first node has no previous pair. The direction comes from the other edge at
                // S, which in a loop is the one the walk will reach last, or else from this edge's
                // own point beside its far node.
                if (u != nullptr) {
                    reference = u->PointNextTo(s);
                } else {
                    reference = e->PointNextTo(&far);
                    u = e;
                }
                width = DrawChainWidth(*u, *e);
            }
            if (reference == Unset) FailGeneration(L"Cannot split edge: previous point is invalid");
            if (width == 0) FailGeneration(L"Cannot split edge: edge has zero width");
            const auto [right, left] = ComputeSplitPoints(generator, reference, PositionOf(*s), e->PointNextTo(s), width);
            ends[0] = right;
            ends[1] = left;
            if (right.x < 0) FailGeneration(L"Cannot split edge: bad virtual points encountered");
            g = static_cast<OutdoorNode*>(graph.AddNode(left));
            if (needsChainSplitNode && chainSplitNode == nullptr) {
                chainSplitNode = g;
                chainMidpoint = Midpoint(right, left);
            }
        }

        // The copy leaves from G; the edge keeps S, which moves to P1.
        copy = static_cast<OutdoorEdge*>(
            ConnectEdge(z == 0 ? far : *g, z == 0 ? *g : far, graph, std::move(made)));
        // Only now may S move: the reference, the next point and the split pair were all measured
        // from its old position.
        s->x = ends[0].x;
        s->y = ends[0].y;
        e->split = copy->split = 1;
        g->pinned = s->pinned;
        g->height = s->height;
        g->hasVirtualEdge = s->hasVirtualEdge;
        g->links = s->links;
        if (InList(plainNodes, s)) plainNodes.push_back(g);
        AssignInnerSplitEdges(*e, *copy, f);
        // A link of -1 is an empty slot. The others learn that G was split from S.
        for (const int32_t link : s->links)
            if (link != -1) RecordLinkSplit(*s, *g, generator, link);
        // Until now both previous sides end at S. One is moved to G, which needs the final
        // positions of both nodes.
        if (previous != nullptr) {
            ReconnectPreviousSides(*s, *previous, *previousCopy, *g, firstReconnection);
            firstReconnection = false;
        }
        // Either the far end has border points or the walk has come back to a split edge. The
        // internal points are then left to the code after the loop, which knows the centre they
        // must lead to.
        if (e->endStarted[z] || (next != nullptr && next->split)) break;
        // The far node has not moved yet and is still shared by the edge and the copy, so it
        // serves as the next centre.
        SplitInternalPoints(Unset, generator, *e, *copy, f, false);
        e->split = copy->split = 1;
        previous = e;
        previousCopy = copy;
        // The chain stops at a node with no further edge, and both sides stay joined there.
        if (next == nullptr) return;
        s = &far;
        e = next;
    }

    // The far end of the last edge.
    const uint32_t z = 1 - f;
    OutdoorNode& far = NodeAt(*e, z);
    e->virtualEndConsumed = 1;
    OutdoorNode* k = nullptr;
    // The walk began without border points, so the second node at its closing end is the one made
    // by the first split.
    if (needsChainSplitNode) {
        if (chainSplitNode == nullptr) FailGeneration(L"Cannot split edge: no original split node");
        k = chainSplitNode;
    } else {
        const auto& ends = e->virtualEnds[z];
        if (!e->endStarted[z] || ends[0] == Unset || ends[1] == Unset) FailGeneration(L"Cannot split edge: corrupt V-end points");
        if (chainSplitNode != nullptr) FailGeneration(L"Cannot split edge: unexpected original split node");
        // The stored pair is ordered for a walk into the map, but here the walk leaves it, so the
        // points change places: the edge takes the second and the copy the first. At the start of
        // a chain it is the other way round.
        far.x = ends[1].x;
        far.y = ends[1].y;
        k = static_cast<OutdoorNode*>(graph.AddNode(ends[0]));
        MoveEdgeEnd(*copy, far, *k);
        k->links = far.links;
    }
    // Read after MoveEdgeEnd, so at a border end this is the new node and not the far node.
    OutdoorNode& copyEnd = NodeAt(*copy, z);
    for (const int32_t link : far.links)
        if (link != -1) RecordLinkSplit(far, copyEnd, generator, link);
    const int32_t cx = far.x / TileUnits;
    const int32_t cy = far.y / TileUnits;
    const TileMapView& view = *generator.view;
    // Tests the moved far node. Both nodes of the end get the flag only when that position lies
    // off the outer ring of the view.
    const bool inside = cx != 0 && cy != 0 && cx != int64_t(view.width) - 1 && cy != int64_t(view.height) - 1;
    far.hasVirtualEdge = copyEnd.hasVirtualEdge = inside ? 1 : 0;
    copyEnd.pinned = far.pinned;
    copyEnd.height = far.height;
    // At a border end chainMidpoint is Unset, and the stored end points supply the centre instead.
    SplitInternalPoints(chainMidpoint, generator, *e, *copy, f, true);
    // Follows the split of the internal points, because the choice of side looks at the points
    // next to the far node.
    if (needsChainSplitNode) ReconnectPreviousSides(far, *e, *copy, *k, true);
    if (InList(plainNodes, &far)) plainNodes.push_back(&copyEnd);
}

// Turns the leg A-B by a right angle and scales it to w, then goes that far from B to both sides.
// For A (0, 0), B (100, 0), D (200, 0) and w 10, h1 is (0, 10) and m is (0, -10), which gives
// (100, -10) and (100, 10).
std::pair<Point, Point> ComputeSplitPoints(const OutdoorGenerator& generator, Point a, Point b, Point d, uint32_t w)
{
    // Two equal points leave a leg without length and so without a direction to offset from.
    if (a == b || b == d || a == d) FailGeneration(L"Virtual points are the same!");
    if (w == 0) FailGeneration(L"Virtual edge has zero width!");
    const auto width = static_cast<int32_t>(w);
    const Point e1 = Minus(b, a);
    const auto r = static_cast<int32_t>(Utility::IntegerSquareRoot(static_cast<uint32_t>(SquaredLength(e1))));
    // Only coordinates far beyond any map make the wrapped length 0.
    if (r == 0) FailGeneration(L"Virtual points are too far apart!");
    // Multiplies before dividing, as width / r alone would be 0 in whole numbers for any leg
    // longer than the width.
    const Point h1{Div32(Mul32(width, Sub32(a.y, b.y)), r), Div32(Mul32(width, e1.x), r)};
    Point m = Minus({0, 0}, h1);
    const Point e2 = Minus(d, b);
    // The mitre applies to a turn whose denominator is positive: the two are opposite
    // in sign, so the offset stays across the incoming leg.
    if (Cross(e1, e2) > 1) {
        const auto r2 = static_cast<int32_t>(Utility::IntegerSquareRoot(static_cast<uint32_t>(SquaredLength(e2))));
        if (r2 == 0) FailGeneration(L"Virtual points are too far apart!");
        const Point h2{Div32(Mul32(width, Sub32(b.y, d.y)), r2), Div32(Mul32(width, e2.x), r2)};
        const int32_t denominator = Cross(e2, e1);
        if (denominator > 1) {
            // The line through A + h1 along e1 meets the line through D + h2 along e2.
            const Point p0 = Plus(a, h1);
            const Point q0 = Plus(d, h2);
            const int32_t along = Cross(Minus(p0, q0), e2);
            const Point meet = Plus(p0, {Div32(Mul32(e1.x, along), denominator), Div32(Mul32(e1.y, along), denominator)});
            m = Minus(b, meet);
        }
    }
    // The view's last unit; a view no map could hold saturates.
    const auto last = [](int32_t cells) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t(TileUnits) * cells - 1, INT32_MIN, INT32_MAX));
    };
    const Utility::IntRect bounds{0, 0, last(generator.view->width), last(generator.view->height)};
    // Each point is clamped by itself, so near the border the pair can be less than 2w apart and B
    // need not be its middle.
    return {Utility::ClampPointToRect(bounds, Plus(b, m)), Utility::ClampPointToRect(bounds, Minus(b, m))};
}

// Rewrites both lines in place, point by point. Behind the walk the points are already side points
// and their middle stands for the centre; ahead of it edge and copy still agree, so the middle is
// the old point itself. The start node must therefore have been split before the call.
void SplitInternalPoints(Point target, const OutdoorGenerator& generator, OutdoorEdge& edge, OutdoorEdge& copy,
                         uint32_t startEnd, bool final)
{
    const size_t k = edge.points.size();
    // Point j of the edge is paired with point j of the copy, which needs equal counts.
    if (copy.points.size() != k || copy.minWidth != edge.minWidth || copy.maxWidth != edge.maxWidth)
        FailGeneration(L"Could not split internal nodes!");
    const uint32_t farEnd = 1 - startEnd;
    Point end = target;
    if (edge.endStarted[farEnd]) end = Midpoint(edge.virtualEnds[farEnd][0], edge.virtualEnds[farEnd][1]);
    // Applies even to an edge without internal points, so a final call needs border end points or
    // a target.
    if (end == Unset && final) FailGeneration(L"Could not split internal nodes!");
    const auto centre = [&](size_t index) { return Midpoint(LinePoint(edge, index), LinePoint(copy, index)); };
    for (size_t step = 1; step <= k; ++step) {
        // With k = 3 and startEnd = 1 the steps visit j = 3, 2, 1, and the point before j = 3 is
        // index 4, the second node.
        const size_t j = startEnd == 0 ? step : k + 1 - step;
        const size_t before = startEnd == 0 ? j - 1 : j + 1;
        const size_t after = startEnd == 0 ? j + 1 : j - 1;
        const Point previous = centre(before);
        // In the final call the far node has already moved, and in a loop both lines still end at
        // it, so the last step takes the prepared centre.
        const Point next = step == k && final ? end : centre(after);
        const uint32_t w = edge.minWidth + Utility::RandomBelow(edge.maxWidth - edge.minWidth + 1);
        if (w == 0) FailGeneration(L"Virtual edge in internal node splitter has zero width");
        auto [q1, q2] = ComputeSplitPoints(generator, previous, edge.points[j - 1], next, w);
        if (q1.x < 0) FailGeneration(L"Bad virtual points found in internal node splitter");
        const Point m = Midpoint(q1, q2);
        // Keeps the edge on the side it took at the start node, even where clamping has shifted
        // the pair.
        if (Cross(Minus(m, previous), Minus(q1, previous)) > 0)
            std::swap(q1, q2);
        edge.points[j - 1] = q1;
        copy.points[j - 1] = q2;
    }
}

// S and G are the two halves of a split node, and both previous sides still end at S. Normally the
// copy moves to G; the previous edge moves instead if that pairing would cross.
void ReconnectPreviousSides(OutdoorNode& s, GraphEdge& previous, GraphEdge& previousCopy, OutdoorNode& g,
                            bool pairingTest)
{
    const Point at = PositionOf(s);
    const Point split = PositionOf(g);
    const Point u = previous.PointNextTo(&s);
    const Point uCopy = previousCopy.PointNextTo(&s);
    GraphEdge* moving = &previousCopy;
    if (SegmentsCross(at, u, split, uCopy)) {
        moving = &previous;
    } else if (pairingTest && !SegmentsCross(split, u, at, uCopy)) {
        // Neither pairing crosses, so distance decides: the side whose new line to G passes nearer
        // to S is moved, and a tie moves the copy.
        Point nearest;
        const float toCopy = Utility::SquaredDistanceToSegment(at, split, uCopy, nearest);
        const float toEdge = Utility::SquaredDistanceToSegment(at, split, u, nearest);
        if (toCopy > toEdge) moving = &previous;
    }
    MoveEdgeEnd(*moving, s, g);
}

// A band without a type leaves both edges as they are. Otherwise one side gets inner type A and
// the other B, depending on the end the walk started from and, for a chiral band, on the edge's
// own chirality.
void AssignInnerSplitEdges(OutdoorEdge& edge, OutdoorEdge& copy, uint32_t startEnd)
{
    // Held here: the two edges may hold the band's last references.
    const EdgeTypeHandle bandType = edge.edgeType;
    if (!bandType) return;
    const EdgeType& band = bandType->data;
    const auto chiral = [](const EdgeTypeHandle& type) { return type && type->data.IsChiral(); };
    const EdgeTypeHandle a = band.innerSplitEdgeA;
    const EdgeTypeHandle b = band.innerSplitEdgeB;
    if (!band.IsChiral()) {
        // The edge takes A and the copy B whichever end the walk began at, and a chiral inner type
        // makes up for the direction: startEnd 1 with innerChiralityB 1 gives 0.
        copy.edgeType = b;
        copy.chirality = chiral(b) ? static_cast<uint8_t>(startEnd ^ band.innerChiralityB) : 0;
        edge.edgeType = a;
        edge.chirality = chiral(a) ? static_cast<uint8_t>(startEnd ^ band.innerChiralityA) : 0;
    } else if ((startEnd != 0) != (edge.chirality != 0)) {
        // The walk direction and the chirality each turn the band's sides over, so the types are
        // exchanged when exactly one of them is set. With startEnd 0 and chirality 1 the copy gets
        // A.
        copy.edgeType = a;
        copy.chirality ^= band.innerChiralityA;
        edge.edgeType = b;
        edge.chirality ^= band.innerChiralityB;
    } else {
        copy.edgeType = b;
        copy.chirality ^= band.innerChiralityB;
        edge.edgeType = a;
        edge.chirality ^= band.innerChiralityA;
    }
}

// The node's identity decides which half of the link is filled. Each half takes one split node,
// and a second one is an error, as is a node that the link does not name.
void RecordLinkSplit(OutdoorNode& node, OutdoorNode& split, OutdoorGenerator& generator, int32_t link)
{
    if (link < 0 || static_cast<size_t>(link) >= generator.logicalLinks.size()) FailGeneration(L"Bad logical link");
    LogicalLink& record = generator.logicalLinks[static_cast<size_t>(link)];
    OutdoorNode** field = nullptr;
    if (record.nodeA == &node) field = &record.splitA;
    else if (record.nodeB == &node) field = &record.splitB;
    else FailGeneration(L"Bad logical link");
    if (*field != nullptr) FailGeneration(L"Too many logical links");
    *field = &split;
}

}  // namespace Terrain::Generation::Outdoor
