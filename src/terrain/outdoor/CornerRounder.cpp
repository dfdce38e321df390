// Corner rounding: the chain walk over every corner of a chain of edges, the cut of a
// corner at the tangent points of its inscribed circle, and the arcs at offset ends.
#include "terrain/outdoor/CornerRounder.h"

#include <cmath>

#include "terrain/GenerationErrors.h"
#include "terrain/outdoor/WrappedPoints.h"

namespace Terrain::Generation::Outdoor {

using Utility::Point;

namespace {

int32_t InternalCount(const GraphEdge& edge)
{
    return static_cast<int32_t>(edge.points.size());
}

// The first slot of a node holding an edge other than `except`.
GraphEdge* OtherSlotEdge(const GraphNode& node, const GraphEdge* except)
{
    for (GraphEdge* slot : node.edges)
        if (slot != nullptr && slot != except) return slot;
    return nullptr;
}

// Where the walk stands: the edge, its direction and the current corner index.
struct ChainWalk {
    GraphEdge* edge = nullptr;
    bool reversed = false;
    int32_t i = 0;
    int32_t step = 1;
    int32_t end = 0;
    int32_t start = 0;

    void Enter(GraphEdge& next, bool backwards)
    {
        edge = &next;
        reversed = backwards;
        step = reversed ? -1 : 1;
        i = reversed ? InternalCount(next) : 1;
        Recount();
    }
    // The end and start indices for the edge's current point count.
    void Recount()
    {
        end = reversed ? -1 : InternalCount(*edge) + 2;
        start = reversed ? InternalCount(*edge) + 1 : 0;
    }
    GraphNode* FarNode() const { return reversed ? edge->first : edge->second; }
    void Step() { i += step; }
    // A step that never rests on the start index.
    void StepPastStart()
    {
        i += step;
        if (i == start) i += step;
    }
    void Back()
    {
        i -= step;
        if (i == start) i += step;
    }
};

// Takes the walk over the far node into the node's other edge; false when there is none.
bool NextChainEdge(CornerRounder& rounder, ChainWalk& walk)
{
    GraphNode* far = walk.FarNode();
    rounder.visitedNodes.insert(far);
    rounder.visitedEdges.insert(walk.edge);
    GraphEdge* next = OtherSlotEdge(*far, walk.edge);
    if (next == nullptr) return false;
    const bool backwards = next->first != far;
    if (backwards && next->second != far) FailGeneration(L"Error rounding corner: mismatching edge ends");
    walk.Enter(*next, backwards);
    return true;
}

// Removes the point at a corner that has collapsed: a point inside the edge, or the
// point next to the joining node (of the walked edge first, else of the other edge),
// onto which the node moves. False when neither edge has a point to give.
bool RemoveDegenerateCorner(GraphEdge* other, GraphEdge& edge, bool reversed, bool otherReversed, int32_t i)
{
    if (other == nullptr) {
        if (i < 1 || i > InternalCount(edge)) FailGeneration(L"Error rounding corners: position out of bounds");
        edge.points.erase(edge.points.begin() + (i - 1));
        return true;
    }
    GraphNode* joint = reversed ? edge.first : edge.second;
    if ((otherReversed ? other->second : other->first) != joint)
        FailGeneration(L"Error rounding corners: 'edge' and 'other edge' do not connect");
    GraphEdge* giver = !edge.points.empty() ? &edge : !other->points.empty() ? other : nullptr;
    if (giver == nullptr) return false;
    // The giver's point next to the joint: the walked edge's last point walking forward,
    // the other edge's first point when it is walked forward from the joint.
    const bool atBack = giver == &edge ? !reversed : otherReversed;
    const auto at = atBack ? giver->points.end() - 1 : giver->points.begin();
    joint->x = at->x;
    joint->y = at->y;
    giver->points.erase(at);
    return true;
}

// The polyline points a graph holds: every node and every internal point.
uint64_t PolylinePoints(const TerrainGraph& graph)
{
    uint64_t count = graph.nodes.size();
    for (const auto& edge : graph.edges) count += edge->points.size();
    return count;
}

}  // namespace

Point ChainPoint(const GraphEdge& edge, int32_t index)
{
    const int32_t n = InternalCount(edge);
    if (index < 0 || index > n + 1) FailGeneration(L"Error rounding corners: position out of bounds");
    if (index == 0) return PositionOf(*edge.first);
    if (index == n + 1) return PositionOf(*edge.second);
    return edge.points[static_cast<size_t>(index - 1)];
}

void SetChainPoint(GraphEdge& edge, int32_t index, Point point)
{
    const int32_t n = InternalCount(edge);
    if (index < 0 || index > n + 1) FailGeneration(L"Error rounding corners: position out of bounds");
    if (index == 0 || index == n + 1) {
        GraphNode& node = index == 0 ? *edge.first : *edge.second;
        node.x = point.x;
        node.y = point.y;
        return;
    }
    edge.points[static_cast<size_t>(index - 1)] = point;
}

void InsertChainPoint(GraphEdge& edge, int32_t index, Point point)
{
    const int32_t n = InternalCount(edge);
    if (index < 0 || index > n + 2) FailGeneration(L"Error rounding corners: position out of bounds");
    if (index == 0) {
        edge.points.insert(edge.points.begin(), PositionOf(*edge.first));
        edge.first->x = point.x;
        edge.first->y = point.y;
    } else if (index == n + 2) {
        edge.points.push_back(PositionOf(*edge.second));
        edge.second->x = point.x;
        edge.second->y = point.y;
    } else {
        edge.points.insert(edge.points.begin() + (index - 1), point);
    }
}

CornerRounder::CornerRounder(OutdoorGraph& graph, bool offsetPass) : offsetPassAsked(offsetPass), graph_(graph)
{
    visitedEdges.reserve(8);
    visitedNodes.reserve(8);
    if (!offsetPass) return;
    for (const auto& edge : graph_.edges) {
        if (!edge->edgeType || !edge->edgeType->data.isVirtual) continue;
        auto& outdoor = static_cast<OutdoorEdge&>(*edge);
        if (!(outdoor.startOffset == Point{0, 0})) startOffsetEdges.push_back(&outdoor);
        if (!(outdoor.endOffset == Point{0, 0})) endOffsetEdges.push_back(&outdoor);
    }
}

bool CornerRounder::BendOffsetEnds()
{
    changed = false;
    for (OutdoorEdge* edge : startOffsetEdges) BendEdgeStart(*this, *edge);
    for (OutdoorEdge* edge : endOffsetEdges) BendEdgeEnd(*this, *edge);
    return changed;
}

bool CornerRounder::RoundChains()
{
    changed = false;
    visitedEdges.clear();
    visitedNodes.clear();
    std::vector<GraphNode*> ends;
    std::vector<GraphNode*> joints;
    for (const auto& node : graph_.nodes) {
        const uint32_t degree = node->Degree();
        if (degree == 1) ends.push_back(node.get());
        else if (degree >= 2) joints.push_back(node.get());
    }
    for (GraphNode* node : ends) {
        GraphEdge* edge = OtherSlotEdge(*node, nullptr);
        if (edge != nullptr && !visitedEdges.contains(edge)) RoundChain(*this, *edge, edge->first != node);
    }
    for (GraphNode* node : joints)
        for (GraphEdge* edge : node->edges)
            if (edge != nullptr && !visitedEdges.contains(edge)) RoundChain(*this, *edge, edge->first != node);
    return changed;
}

void CornerRounder::Release()
{
    visitedEdges = {};
    visitedNodes = {};
    startOffsetEdges = {};
    endOffsetEdges = {};
}

void RoundChain(CornerRounder& rounder, GraphEdge& first, bool reversed)
{
    ChainWalk walk;
    walk.Enter(first, reversed);
    // Every corner is visited a few times at most; a walk that goes on and on has met a
    // graph it cannot finish.
    uint64_t budget = 64 * (PolylinePoints(rounder.Graph()) + 1);
    for (uint64_t steps = 0;; ++steps) {
        if (steps > budget) FailGeneration(L"Error rounding corners: the chain walk does not end");
        GraphEdge& edge = *walk.edge;
        if (rounder.visitedEdges.contains(&edge)) return;
        if (walk.i == walk.end) {
            if (!NextChainEdge(rounder, walk)) return;
            continue;
        }
        const Point prev = ChainPoint(edge, walk.i - walk.step);
        const Point cur = ChainPoint(edge, walk.i);
        GraphEdge* other = nullptr;
        bool otherReversed = false;
        Point next;
        if (walk.i + walk.step == walk.end) {
            GraphNode* far = walk.FarNode();
            if (rounder.visitedNodes.contains(far)) {
                walk.Step();
                continue;
            }
            if (far->Degree() != 2) {
                rounder.visitedEdges.insert(&edge);
                return;
            }
            other = OtherSlotEdge(*far, &edge);
            if (other == nullptr) return;
            otherReversed = other->first != far;
            if (other->points.empty()) next = PositionOf(*(otherReversed ? other->first : other->second));
            else next = otherReversed ? other->points.back() : other->points.front();
        } else {
            next = ChainPoint(edge, walk.i + walk.step);
        }

        // A collapsed corner loses its point, or its point moves between its neighbours.
        const auto mendDegenerate = [&] {
            if (RemoveDegenerateCorner(other, edge, walk.reversed, otherReversed, walk.i)) {
                walk.Recount();
                if (!walk.reversed) --walk.i;
                if (walk.i == walk.start) walk.Step();
            } else {
                SetChainPoint(edge, walk.i, Midpoint(prev, next));
                walk.StepPastStart();
            }
        };
        if (cur == prev || cur == next || prev == next) {
            mendDegenerate();
            continue;
        }

        const Point toPrev = Minus(prev, cur);
        const Point toNext = Minus(next, cur);
        const int32_t a = static_cast<int32_t>(Utility::IntegerSquareRoot(static_cast<uint32_t>(SquaredLength(toPrev))));
        const int32_t b = static_cast<int32_t>(Utility::IntegerSquareRoot(static_cast<uint32_t>(SquaredLength(toNext))));
        const int32_t c2 = SquaredLength(Minus(next, prev));
        // Legs whose squared lengths wrap to 0 have no measure to divide by.
        if (a == 0 || b == 0) {
            walk.Step();
            continue;
        }
        const int32_t radius = Add32(static_cast<int32_t>(static_cast<OutdoorEdge&>(edge).maxWidth), 10);
        const int32_t r2 = Mul32(radius, radius);
        int32_t num = Sub32(Mul32(a + b, a + b), c2);
        if (num < 0) num = 1;
        const int32_t diff2 = Mul32(a - b, a - b);
        const int32_t den = diff2 >= c2 ? 1 : Sub32(c2, diff2);
        const int32_t k2 = Div32(Mul32(num, r2), den);
        const int32_t k = static_cast<int32_t>(Utility::IntegerSquareRoot(static_cast<uint32_t>(k2)));
        const Point pn{Add32(cur.x, Div32(Mul32(toNext.x, k), b)), Add32(cur.y, Div32(Mul32(toNext.y, k), b))};
        const Point pp{Add32(cur.x, Div32(Mul32(toPrev.x, k), a)), Add32(cur.y, Div32(Mul32(toPrev.y, k), a))};

        // Only corners sharper than a cosine of -0.76 with a circle worth the cut.
        const int32_t spread = Sub32(Add32(SquaredLength(toNext), SquaredLength(toPrev)), c2);
        if (!(k2 > 3 && Mul32(Mul32(-76, a), b) < Mul32(50, spread))) {
            walk.Step();
            continue;
        }
        const auto isCornerPoint = [&](const Point& p) { return p == prev || p == cur || p == next; };
        if (k < b - 6) {
            if (isCornerPoint(pn)) {
                walk.Step();
                continue;
            }
            if (k < a - 6) {
                if (isCornerPoint(pp) || SquaredLength(Minus(pn, pp)) < 257) {
                    walk.Step();
                    continue;
                }
                SetChainPoint(edge, walk.i, pp);
                InsertChainPoint(edge, walk.i + (walk.step + 1) / 2, pn);
                if (!walk.reversed) ++walk.end;
                else walk.start = InternalCount(edge) + 1;
                if (walk.i == walk.start) FailGeneration(L"Error rounding corners: pos at start");
                walk.i -= walk.step * (walk.reversed ? 2 : 1);
                rounder.changed = true;
                if (walk.i == walk.start) walk.Step();
                budget += 64;
                continue;
            }
            SetChainPoint(edge, walk.i, pn);
            if (walk.i == walk.start) FailGeneration(L"Error rounding corners: pos at start");
            walk.i -= walk.step;
            rounder.changed = true;
            if (walk.i == walk.start) walk.Step();
            continue;
        }
        rounder.changed = true;
        if (k < a - 6) {
            SetChainPoint(edge, walk.i, pp);
            if (walk.i == walk.start) FailGeneration(L"Error rounding corners: bad round_pt or pos");
            if (isCornerPoint(pp)) walk.Step();
            else walk.Back();
            continue;
        }
        mendDegenerate();
    }
}

std::optional<int32_t> ArcRadius(Point p, Point q, Point d)
{
    const Point mid = Midpoint(p, q);
    const int32_t m = Sub32(Mul32(Sub32(p.y, q.y), Sub32(p.y, mid.y)), Mul32(Sub32(q.x, p.x), Sub32(p.x, mid.x)));
    const int32_t o = Sub32(Mul32(-d.y, Sub32(q.x, p.x)), Mul32(d.x, Sub32(p.y, q.y)));
    // A leg that runs along the offset has no circle through both ends.
    if (o == 0) return std::nullopt;
    const int32_t l = d.x != 0 ? d.x : Sub32(0, d.y);
    return Div32(Div32(Mul32(Mul32(l, m), 3), o), 2);
}

namespace {

// Bends the leg next to one end of a virtual edge into an arc of 45-degree steps that
// leaves the end along the offset.
void BendOffsetEnd(CornerRounder& rounder, OutdoorEdge& edge, bool atStart)
{
    const Point p = PositionOf(atStart ? *edge.first : *edge.second);
    Point q;
    if (edge.points.empty()) q = PositionOf(atStart ? *edge.second : *edge.first);
    else q = atStart ? edge.points.front() : edge.points.back();
    const Point d = atStart ? edge.startOffset : edge.endOffset;
    // Already in line with the offset (a loop without points, q = p, is too).
    if ((d.x != 0 && q.y == p.y) || (d.x == 0 && q.x == p.x)) return;
    const std::optional<int32_t> r = ArcRadius(p, q, d);
    if (!r) return;
    const Point z = d.x != 0 ? Point{p.x, Add32(p.y, *r)} : Point{Add32(p.x, *r), p.y};
    const float theta = Utility::VectorAngle(Minus(p, z), Minus(q, z));
    if (!(Utility::VectorAngle(d, Minus(q, p)) > 0.5235984f)) return;

    float startAngle = 0.0f;
    float direction = 1.0f;
    float endAngle = 0.0f;
    if (d.x == 1) {
        if (q.y >= p.y) {
            startAngle = -1.570795f;
            endAngle = q.x < z.x ? 4.712385f - theta : theta - 1.570795f;
        } else {
            startAngle = 1.570795f;
            direction = -1.0f;
            endAngle = q.x < z.x ? theta - 4.712385f : 1.570795f - theta;
        }
    } else if (d.x == -1) {
        if (q.y < p.y) {
            startAngle = 1.570795f;
            endAngle = z.x < q.x ? 7.853975f - theta : theta + 1.570795f;
        } else {
            startAngle = 4.712385f;
            direction = -1.0f;
            endAngle = z.x < q.x ? theta - 1.570795f : 4.712385f - theta;
        }
    } else if (d.y == 1) {
        if (q.x < p.x) {
            startAngle = 0.0f;
            endAngle = q.y < z.y ? 6.28318f - theta : theta;
        } else {
            startAngle = 3.14159f;
            direction = -1.0f;
            endAngle = q.y < z.y ? theta - 3.14159f : 3.14159f - theta;
        }
    } else if (q.x < p.x) {
        startAngle = 6.28318f;
        direction = -1.0f;
        endAngle = z.y < q.y ? theta : 6.28318f - theta;
    } else {
        startAngle = -3.14159f;
        endAngle = z.y < q.y ? 3.14159f - theta : theta - 3.14159f;
    }

    const float step = direction * 3.14159f * 0.25f;
    const float size = static_cast<float>(std::abs(int64_t(*r)));
    std::vector<Point> arc;
    for (float angle = startAngle + step; direction * endAngle > direction * angle; angle += step)
        arc.push_back({RoundToInt(std::cos(angle) * size + static_cast<float>(z.x)),
                       RoundToInt(std::sin(angle) * size + static_cast<float>(z.y))});
    if (atStart) edge.points.insert(edge.points.begin(), arc.begin(), arc.end());
    else edge.points.insert(edge.points.end(), arc.rbegin(), arc.rend());
    rounder.changed = true;
}

}  // namespace

void BendEdgeStart(CornerRounder& rounder, OutdoorEdge& edge)
{
    BendOffsetEnd(rounder, edge, true);
}

void BendEdgeEnd(CornerRounder& rounder, OutdoorEdge& edge)
{
    BendOffsetEnd(rounder, edge, false);
}

}  // namespace Terrain::Generation::Outdoor
