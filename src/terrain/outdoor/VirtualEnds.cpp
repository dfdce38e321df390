// Virtual end points around tile-less junctions and the logical links between the
// junction's per-edge nodes.
#include "terrain/outdoor/VirtualEnds.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/Random.h"
#include "terrain/GenerationErrors.h"
#include "terrain/outdoor/OutdoorGenerator.h"
#include "terrain/outdoor/WrappedPoints.h"

namespace Terrain::Generation::Outdoor {

namespace {

using Utility::CheckedFloatToInt;
using Utility::Point;

// The next filled slot after `slot`, counting on from slot 3 to slot 0.
uint32_t NextFilledSlot(const GraphNode& node, uint32_t slot)
{
    // k runs up to NodeEdgeSlots itself, so `slot` is looked at last and a node with one edge gets
    // that same slot back. Passing NodeEdgeSlots - 1 starts the search at slot 0.
    for (uint32_t k = 1; k <= NodeEdgeSlots; ++k) {
        const uint32_t next = (slot + k) % NodeEdgeSlots;
        if (node.edges[next] != nullptr) return next;
    }
    return slot;
}

uint32_t DrawWidth(const OutdoorEdge& edge)
{
    // maxWidth must not be below minWidth, since the difference is unsigned and would wrap.
    return edge.minWidth + Utility::RandomBelow(edge.maxWidth - edge.minWidth + 1);
}

// The point at the fraction w / |towards - node| (at most 0.9) of the way from the node.
Point PointAlong(Point node, Point towards, uint32_t w)
{
    const Point d = Minus(towards, node);
    const float length = std::sqrt(static_cast<float>(SquaredLength(d)));
    float q = static_cast<float>(w) / length;
    // The cap keeps the point short of `towards` when w reaches past it. From (0, 0) towards (30,
    // 40) the length is 50: w = 10 gives q = 0.2 and the point (6, 8), while w = 60 gives 1.2 and
    // is cut to 0.9.
    if (q >= 0.9f) q = 0.9f;
    return Plus(node, {CheckedFloatToInt<int32_t>(static_cast<float>(d.x) * q),
                       CheckedFloatToInt<int32_t>(static_cast<float>(d.y) * q)});
}

// Which side of the line from a through b the point lies on: a cross product below 1
// counts as the non-positive side.
bool OnPositiveSide(Point a, Point b, Point p)
{
    return Cross(Minus(b, a), Minus(p, a)) >= 1;
}

}  // namespace

uint32_t EdgeEndAt(const GraphEdge& edge, const GraphNode& node)
{
    // A loop yields 0 here for both of its ends, so CreateLogicalLinks has to tell its second
    // listing apart itself.
    return edge.first == &node ? 0 : 1;
}

void HandleTilelessVirtualNode(NodeLists& lists, OutdoorNode& node)
{
    const uint32_t count = node.Degree();
    const Point at = PositionOf(node);
    if (count < 2 || count > 4)
        throw CriticalTerrainGenerationError() << L"Unexpected number of edges on tile-less virtual node at " << at;
    // f, i and h are consecutive filled slots. The corner between f and i is worked on, and h is
    // the edge that follows it.
    uint32_t f = NextFilledSlot(node, NodeEdgeSlots - 1);
    uint32_t i = NextFilledSlot(node, f);
    // Two edges must be both virtual or both not. They get no end points here, only the links made
    // at the end.
    if (count == 2) {
        if (IsVirtualEdge(node.edges[f]) != IsVirtualEdge(node.edges[i]))
            throw CriticalTerrainGenerationError() << L"Trying to handle inappropriate tile-less virtual node at " << at;
    } else {
        // Trimming comes before the neighbouring points are read below, so that each corner is
        // measured against points outside the trimmed radius.
        TrimEdgesAroundNode(node);
        uint32_t h = NextFilledSlot(node, i);
        // One round per corner. With slots 0, 1 and 3 filled the corners are (0, 1), (1, 3) and
        // (3, 0), so each edge is t once and m once. A virtual edge thus receives two points, and
        // the second one triggers their ordering.
        for (uint32_t round = 0; round < count; ++round) {
            auto& t = static_cast<OutdoorEdge&>(*node.edges[f]);
            auto& m = static_cast<OutdoorEdge&>(*node.edges[i]);
            const uint32_t endT = EdgeEndAt(t, node);
            const uint32_t endM = EdgeEndAt(m, node);
            const Point nearT = t.PointNextTo(&node);
            const Point nearM = m.PointNextTo(&node);
            if (IsVirtualEdge(&t)) {
                const uint32_t w = DrawWidth(t);
                if (IsVirtualEdge(&m)) {
                    if (m.edgeType != t.edgeType)
                        throw CriticalTerrainGenerationError()
                            << L"Mismatched edge-types while handling tile-less virtual node at " << at;
                    const Point beyond = node.edges[h]->PointNextTo(&node);
                    // Two virtual neighbours share one corner point, at a width drawn from t
                    // alone. `beyond` tells on which side of the corner the next edge runs.
                    const Point p = OffsetCornerPoint(nearT, at, nearM, beyond, w);
                    SetVirtualEndPoint(endT, p, t);
                    SetVirtualEndPoint(endM, p, m);
                } else {
                    // Beside an edge that is not virtual, the border ends on that edge itself, w
                    // away from the junction.
                    SetVirtualEndPoint(endT, PointAlong(at, nearM, w), t);
                }
            } else if (IsVirtualEdge(&m)) {
                const uint32_t w = DrawWidth(m);
                SetVirtualEndPoint(endM, PointAlong(at, nearT, w), m);
            }
            f = i;
            i = h;
            h = NextFilledSlot(node, h);
        }
    }
    // Has to come last: it moves edges to other nodes, after which the slots and end lookups used
    // above no longer describe the junction.
    CreateLogicalLinks(lists, node);
}

void CreateLogicalLinks(NodeLists& lists, OutdoorNode& node)
{
    const uint32_t count = node.Degree();
    if (count < 2 || count > 4) throw CriticalTerrainGenerationError() << L"Trying to create inappropriate logical link!";
    struct Item {
        GraphEdge* edge;
        uint32_t end;
    };
    std::vector<Item> items;
    for (GraphEdge* edge : node.edges) {
        if (edge == nullptr) continue;
        // A loop is listed twice: once for each of its ends.
        const bool seen = std::any_of(items.begin(), items.end(), [&](const Item& item) { return item.edge == edge; });
        items.push_back({edge, seen ? 1u : EdgeEndAt(*edge, node)});
    }
    // Pairs are kept as indices into `items`, because the nodes they stand for are created only
    // below. Two edges give both (0, 1) and (1, 0), hence two links between the same nodes.
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t k = 1; k <= items.size(); ++k) {
        const size_t a = k - 1;
        const size_t b = k % items.size();
        if (IsVirtualEdge(items[a].edge) || IsVirtualEdge(items[b].edge)) pairs.emplace_back(a, b);
    }
    OutdoorGraph& graph = *lists.generator->graph;
    // Starts at 1, as item 0 keeps the original node.
    for (size_t k = 1; k < items.size(); ++k) {
        auto& own = static_cast<OutdoorNode&>(*graph.AddNode(PositionOf(node)));
        own.height = node.height;
        GraphEdge& edge = *items[k].edge;
        (items[k].end == 0 ? edge.first : edge.second) = &own;
        RemoveEdgeFromNode(node, &edge);
        AddEdgeToNode(own, &edge);
    }
    // Read after the edges were moved, so it yields the per-edge nodes.
    const auto nodeAt = [](const Item& item) {
        return static_cast<OutdoorNode*>(item.end == 0 ? item.edge->first : item.edge->second);
    };
    std::vector<LogicalLink>& links = lists.generator->logicalLinks;
    for (const auto& [a, b] : pairs) {
        OutdoorNode* nodeA = nodeAt(items[a]);
        OutdoorNode* nodeB = nodeAt(items[b]);
        // The number is the index the link gets from push_back below, so it is taken before the
        // list grows.
        const auto number = static_cast<int32_t>(links.size());
        AddNodeLogicalLink(number, *nodeA);
        AddNodeLogicalLink(number, *nodeB);
        links.push_back({nodeA, nodeB, nullptr, nullptr});
    }
}

void AddNodeLogicalLink(int32_t link, OutdoorNode& node)
{
    for (int32_t& slot : node.links) {
        if (slot != -1) continue;
        slot = link;
        return;
    }
    throw CriticalTerrainGenerationError() << L"Too many logical links for node at " << PositionOf(node);
}

void SetVirtualEndPoint(uint32_t end, Point point, OutdoorEdge& edge)
{
    // The pair (-1, -1) marks a point as not set, so it cannot serve as a real end point.
    const Point unset{-1, -1};
    auto& ends = edge.virtualEnds[end];
    if (!edge.endStarted[end]) {
        if (ends[0] != unset || ends[1] != unset) throw CriticalTerrainGenerationError() << L"Corrupt V-End points!";
        ends[0] = point;
    } else {
        // A third call for the same end fails here, since P2 is already set.
        if (ends[0] == unset || ends[1] != unset) throw CriticalTerrainGenerationError() << L"Corrupt V-End points!";
        ends[1] = point;
        if (point == ends[0]) throw CriticalTerrainGenerationError() << L"Virtual-End-Points are identical!";
        OrderVirtualEndPoints(end, edge);
    }
    edge.endStarted[end] = 1;
}

void OrderVirtualEndPoints(uint32_t end, OutdoorEdge& edge)
{
    const GraphNode& node = *(end == 0 ? edge.first : edge.second);
    const Point n = PositionOf(node);
    const Point r = edge.PointNextTo(&node);
    auto& ends = edge.virtualEnds[end];
    const auto side = [&](Point x) { return Cross(Minus(n, r), Minus(x, r)); };
    const int32_t s1 = side(ends[0]);
    const int32_t s2 = side(ends[1]);
    bool keep;
    // The sign bit of the xor is set when exactly one value is negative: 5 ^ -3 and 0 ^ -3 are
    // both below zero. The points then lie on different sides and the sign of s1 decides.
    if ((s1 ^ s2) < 0) {
        keep = s1 >= 0;
    } else {
        // With both points on one side of the edge's line that sign says nothing, so they are
        // compared across the ray from the node through their midpoint.
        const Point m = Midpoint(ends[0], ends[1]);
        keep = Cross(Minus(m, n), Minus(ends[0], n)) >= 0;
    }
    if (!keep) std::swap(ends[0], ends[1]);
}

Point OffsetCornerPoint(Point p1, Point n, Point p3, Point p4, uint32_t w)
{
    const float wf = static_cast<float>(w);
    const Point u = Minus(n, p1);
    const Point v = Minus(p3, n);
    const float ux = static_cast<float>(u.x);
    const float uy = static_cast<float>(u.y);
    const float vx = static_cast<float>(v.x);
    const float vy = static_cast<float>(v.y);
    const float lengthU = std::sqrt(ux * ux + uy * uy);
    const float lengthV = std::sqrt(vx * vx + vy * vy);
    // The offsets are the segment directions turned by a right angle and scaled to length w.
    const float o1x = wf * -uy / lengthU;
    const float o1y = wf * ux / lengthU;
    const float o2x = wf * -vy / lengthV;
    const float o2y = wf * vx / lengthV;
    const auto toPoint = [](float x, float y) { return Point{CheckedFloatToInt<int32_t>(x), CheckedFloatToInt<int32_t>(y)}; };

    Point first;
    Point second;
    // Parallel segments have no single meeting point, so the candidates are N shifted to either
    // side.
    if (Cross(u, v) == 0) {
        const Point o = toPoint(o1x, o1y);
        first = Plus(n, o);
        second = Minus(n, o);
    } else {
        // The line P1-N shifted by s * o1 meets the line N-P3 shifted by s * o2.
        const auto meet = [&](float s) {
            const float ax = static_cast<float>(p1.x) + s * o1x;
            const float ay = static_cast<float>(p1.y) + s * o1y;
            const float cx = static_cast<float>(n.x) + s * o2x;
            const float cy = static_cast<float>(n.y) + s * o2y;
            float denominator = ux * vy - uy * vx;
            // The integer cross product was not zero, but the float one may still round to it.
            if (denominator == 0.0f) denominator = 0.000001f;
            const float t = ((cx - ax) * vy - (cy - ay) * vx) / denominator;
            return toPoint(ax + t * ux, ay + t * uy);
        };
        first = meet(1.0f);
        second = meet(-1.0f);
    }
    // For P1 (0, 0), N (10, 0), P3 (10, 10) and w = 2 the candidates are (8, 2) and (12, -2). The
    // midpoint (5, 5) puts (8, 2) inside, so P4 = (2, 8) selects (12, -2). On a straight line the
    // wedge is a half-plane and the result falls on the half without P4.
    const Point mid = Midpoint(p1, p3);
    const bool midSide1 = OnPositiveSide(p1, n, mid);
    const bool midSide2 = OnPositiveSide(n, p3, mid);
    const auto inWedge = [&](Point p) { return OnPositiveSide(p1, n, p) == midSide1 && OnPositiveSide(n, p3, p) == midSide2; };
    const Point inner = inWedge(first) ? first : second;
    const Point outer = inWedge(first) ? second : first;
    return inWedge(p4) ? outer : inner;
}

void TrimEdgesAroundNode(OutdoorNode& node)
{
    uint32_t radius = 0;
    for (const GraphEdge* edge : node.edges)
        if (edge != nullptr) radius = std::max(radius, static_cast<const OutdoorEdge*>(edge)->maxWidth);
    for (GraphEdge* edge : node.edges)
        if (edge != nullptr) TrimEdgeNearNode(*edge, radius, node);
}

void TrimEdgeNearNode(GraphEdge& edge, uint32_t radius, const GraphNode& node)
{
    // Squares are taken in 64 bits so that large coordinates do not overflow. A point exactly at
    // the radius stays.
    const int64_t limit = int64_t(radius) * radius;
    const auto within = [&](const Point& p) {
        const int64_t dx = int64_t(p.x) - node.x;
        const int64_t dy = int64_t(p.y) - node.y;
        return dx * dx + dy * dy < limit;
    };
    auto& points = edge.points;
    if (edge.first == &node) {
        // Everything up to the last point inside the radius goes, including points outside it that
        // come earlier. Distances 3, 7, 4, 9 with radius 5 leave only the 9.
        const auto last = std::find_if(points.rbegin(), points.rend(), within);
        if (last != points.rend()) points.erase(points.begin(), last.base());
    } else {
        // The mirror case: from the first point inside the radius to the end of the list. If none
        // is inside, the range is empty and nothing is erased.
        const auto firstIn = std::find_if(points.begin(), points.end(), within);
        points.erase(firstIn, points.end());
    }
}

}  // namespace Terrain::Generation::Outdoor
