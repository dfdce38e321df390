// Node side assignments, the line walk and the turned-block offset.
#include "terrain/dungeon/NodeSides.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "terrain/GenerationErrors.h"

namespace Terrain::Generation::Dungeon {

namespace {

// Indexed by side number; y grows downward, so the top side points to -1.
constexpr Utility::Point SideDirections[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

bool LeavesAnEdgeWithoutSide(const SideAssignment& assignment, const GraphNode& node)
{
    for (uint32_t i = 0; i < NodeEdgeSlots; ++i)
        if (node.edges[i] != nullptr && assignment[i] >= NoSide) return true;
    return false;
}

// A ground that differs from the edge's side ground where that side is set, or where
// the corner's ground refuses any other.
bool GroundMismatch(const GroundTypeHandle& corner, const GroundTypeHandle& side)
{
    return corner != side && (side || (corner && corner->data.flag4 == 0));
}

}  // namespace

// Uses the law of cosines on the edge vector u and the side vector v. For u = (3, 4), side 1 and k
// = 10, the squares are 25, 100 and 65, so the cosine is 60 / 100 = 0.6 and the angle about 0.93.
// Neither vector may have zero length, or the division gives NaN.
float EdgeSideAngle(const GraphEdge& edge, const GraphNode& node, uint32_t side, int32_t k)
{
    const Utility::Point reference = edge.PointNextTo(&node);
    const int64_t ux = int64_t(reference.x) - node.x;
    const int64_t uy = int64_t(reference.y) - node.y;
    const int64_t vx = int64_t(SideDirections[side].x) * k;
    const int64_t vy = int64_t(SideDirections[side].y) * k;
    const int64_t uu = ux * ux + uy * uy;
    const int64_t vv = vx * vx + vy * vy;
    const int64_t dd = (ux - vx) * (ux - vx) + (uy - vy) * (uy - vy);
    const float cosine = static_cast<float>(uu + vv - dd) / (2.0f * sqrtf(static_cast<float>(uu * vv)));
    return acosf(cosine);
}

bool AssignEdgesToSides(const GraphNode& node, SideAssignment& out)
{
    out.fill(NoSide);
    std::array<std::vector<uint32_t>, 4> sides;
    for (uint32_t i = 0; i < NodeEdgeSlots; ++i) {
        const GraphEdge* edge = node.edges[i];
        if (edge == nullptr) continue;
        const Utility::Point reference = edge->PointNextTo(&node);
        const int64_t dx = int64_t(reference.x) - node.x;
        const int64_t dy = int64_t(reference.y) - node.y;
        uint32_t side;
        // The longer axis decides and a tie goes to the vertical one: (3, 3) leaves by the bottom,
        // not the right.
        if (std::llabs(dy) < std::llabs(dx)) side = dx >= 1 ? 1 : 3;
        else side = dy < 1 ? 0 : 2;
        sides[side].push_back(i);
    }
    struct Move {
        uint32_t from;
        size_t index;
        uint32_t to;
        float cost;
    };
    // Each round moves one edge from a side holding two or more to a side next to it, until no
    // such move is left.
    for (;;) {
        bool found = false;
        Move best{};
        // Empty sides are tried first. A side with one edge is used only if no empty one can be
        // reached, which passes the crowding on: with 2, 1, 0, 1 edges on sides 0 to 3, one moves
        // from top to right, and the next round moves one from right to bottom.
        for (const size_t wanted : {size_t(0), size_t(1)}) {
            for (uint32_t b = 0; b < 4; ++b) {
                if (sides[b].size() < 2) continue;
                for (size_t e = 0; e < sides[b].size(); ++e) {
                    for (const uint32_t target : {(b + 1) % 4, (b + 3) % 4}) {
                        if (sides[target].size() != wanted) continue;
                        const float cost = EdgeSideAngle(*node.edges[sides[b][e]], node, target, 10);
                        // The strict comparison keeps the first of equally cheap moves, so the
                        // loop order settles ties.
                        if (!found || cost < best.cost) best = {b, e, target, cost};
                        found = true;
                    }
                }
            }
            if (found) break;
        }
        if (!found) break;
        const uint32_t slot = sides[best.from][best.index];
        sides[best.to].push_back(slot);
        sides[best.from].erase(sides[best.from].begin() + static_cast<std::ptrdiff_t>(best.index));
    }
    bool ok = true;
    for (uint32_t j = 0; j < 4; ++j) {
        // Edges on a side that is still crowded keep NoSide in the result.
        if (sides[j].size() == 1) out[sides[j][0]] = j;
        if (sides[j].size() >= 2) ok = false;
    }
    return ok;
}

float SideAssignmentCost(const SideAssignment& assignment, const GraphNode& node)
{
    // Must come first: NoSide would index past the end of the direction table in EdgeSideAngle.
    if (LeavesAnEdgeWithoutSide(assignment, node)) return std::numeric_limits<float>::infinity();
    float cost = 0.0f;
    for (uint32_t i = 0; i < NodeEdgeSlots; ++i)
        if (node.edges[i] != nullptr) cost += EdgeSideAngle(*node.edges[i], node, assignment[i], 1);
    return cost;
}

// The result is indexed by side although it has the same array type. If two slots share a side,
// the later slot is kept.
SideAssignment InvertSideAssignment(const SideAssignment& assignment)
{
    SideAssignment inverse;
    inverse.fill(NoSide);
    for (uint32_t i = 0; i < NodeEdgeSlots; ++i)
        if (assignment[i] < NoSide) inverse[assignment[i]] = i;
    return inverse;
}

SideAssignment RotateSideAssignment(const SideAssignment& assignment, int32_t n)
{
    SideAssignment out = assignment;
    // Brings negative turns into 0 to 3, as % keeps the sign: -1 becomes 3, which sends side 0 to
    // 3.
    const uint32_t turn = static_cast<uint32_t>(((n % 4) + 4) % 4);
    for (uint32_t& s : out)
        if (s < NoSide) s = (s + turn) % 4;
    return out;
}

SideAssignment MirrorSideAssignment(const SideAssignment& assignment, uint32_t mirror)
{
    SideAssignment out = assignment;
    // Mirror 0 swaps 0 with 3 and 1 with 2; mirror 1 swaps 0 with 1 and 2 with 3. Starting from 5
    // instead of 1 keeps the unsigned value from wrapping.
    for (uint32_t& s : out)
        if (s < NoSide) s = mirror == 0 ? 3 - s : (5 - s) % 4;
    return out;
}

// First gathers the direction and rise of each assigned edge by side, then checks every side of
// the key that carries an edge, including those the node has no edge for, which keep direction 0
// and rise 0.
bool SideAssignmentMatchesKey(const SideAssignment& assignment, const TileKey& key, const GraphNode& node, bool strict)
{
    if (LeavesAnEdgeWithoutSide(assignment, node)) return false;
    std::array<uint32_t, 4> reversed{};
    std::array<int32_t, 4> rise{};
    for (uint32_t i = 0; i < NodeEdgeSlots; ++i) {
        const GraphEdge* edge = node.edges[i];
        const uint32_t s = assignment[i];
        if (s >= NoSide) continue;
        if (edge == nullptr || key.edges[s] != edge->edgeType) return false;
        // Being the edge's second node turns its direction round, and so does its chirality; both
        // together cancel out.
        reversed[s] = ((edge->first == &node) ? 1u : 0u) ^ (edge->chirality ? 1u : 0u);
        const GraphNode* other = edge->Other(&node);
        const int64_t up = other ? int64_t(other->height) - node.height : 0;
        // Only a higher neighbour counts; a level or lower one gives 0.
        rise[s] = up > 0 ? static_cast<int32_t>(std::min<int64_t>(up, std::numeric_limits<int32_t>::max())) : 0;
    }
    for (uint32_t i = 0; i < 4; ++i) {
        const EdgeTypeHandle& edge = key.edges[i];
        if (!edge) continue;
        // Side i lies between corners i and i + 1, and a reversed edge swaps which end is compared
        // with ground A. For side 3 reversed, s0 is corner 0 and s1 is corner 3.
        const uint32_t s0 = (i + reversed[i]) % 4;
        const uint32_t s1 = (i + 1 - reversed[i]) % 4;
        const int32_t h0 = key.cornerHeights[s0];
        const int32_t h1 = key.cornerHeights[s1];
        const bool mismatch = GroundMismatch(key.groundTypes[s0], edge->data.groundTypeA) ||
                              GroundMismatch(key.groundTypes[s1], edge->data.groundTypeB);
        // The height must climb from s0 to s1 by exactly the chiral value: for 2, corners at 1 and
        // 3 pass, but 3 and 1 fail. This counts only if both grounds satisfy the test in ruled.
        const bool steady = h0 <= h1 && int64_t(h1) - h0 == int64_t(edge->data.chiral);
        const bool ruled = IsUnsetOrFirstFlag(key.groundTypes[s0]) && IsUnsetOrFirstFlag(key.groundTypes[s1]);
        // Along an edge that does not climb, the higher corner must match the rise to the
        // neighbour; only strict matching asks for this.
        const bool heightFault = edge->data.chiral == 0 && std::max(h0, h1) != rise[i];
        if (mismatch || (ruled && !steady) || (strict && heightFault)) return false;
    }
    return true;
}

void RotateSidesToKey(const GraphNode& node, SideAssignment& assignment, const TileKey& key)
{
    // Compares edge types alone, not grounds or heights. Turn 0 comes first, so an assignment that
    // already fits is kept.
    for (int32_t n = 0; n < 4; ++n) {
        const SideAssignment turned = RotateSideAssignment(assignment, n);
        bool fits = true;
        for (uint32_t i = 0; i < NodeEdgeSlots; ++i) {
            const GraphEdge* edge = node.edges[i];
            if (edge != nullptr && (turned[i] >= NoSide || key.edges[turned[i]] != edge->edgeType)) fits = false;
        }
        if (fits) {
            assignment = turned;
            return;
        }
    }
}

void EdgeToSide(const GraphNode& node, SideAssignment& assignment, const TileKey& key)
{
    // All five are made from the original assignment, not from one another; a half turn is not
    // among them. Matching is not strict, and the assignment is unchanged if the throw is reached.
    const SideAssignment tries[] = {
        assignment,
        RotateSideAssignment(assignment, 1),
        RotateSideAssignment(assignment, -1),
        MirrorSideAssignment(assignment, 0),
        MirrorSideAssignment(assignment, 1),
    };
    for (const SideAssignment& tried : tries) {
        if (SideAssignmentMatchesKey(tried, key, node, false)) {
            assignment = tried;
            return;
        }
    }
    throw TerrainGenerationFailure() << L"Edge to side doesn't work for node at " << Utility::Point{node.x, node.y};
}

bool WalkLineCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const std::function<void(Utility::Point)>& visit)
{
    // Walks along the longer axis, with a for it and b for the shorter one; the lambda swaps them
    // back for steep lines.
    const bool steep = std::llabs(int64_t(x1) - x0) < std::llabs(int64_t(y1) - y0);
    int64_t a = steep ? y0 : x0;
    int64_t b = steep ? x0 : y0;
    const int64_t a1 = steep ? y1 : x1;
    const int64_t b1 = steep ? x1 : y1;
    auto at = [&](int64_t p, int64_t q) {
        visit(steep ? Utility::Point{static_cast<int32_t>(q), static_cast<int32_t>(p)}
                    : Utility::Point{static_cast<int32_t>(p), static_cast<int32_t>(q)});
    };
    const int64_t dx = std::llabs(a1 - a);
    const int64_t dy = std::llabs(b1 - b);
    const int64_t step = a1 >= a ? 1 : -1;
    const int64_t bstep = b1 > b ? 1 : (b1 < b ? -1 : 0);
    // Starting at minus half the length centres the sideways steps. From (0, 0) to (4, 2) it
    // starts at -2 and visits (0,0), (1,0), (1,1), (2,1), (3,1), (3,2), (4,2).
    int64_t err = -(dx / 2);
    while (a != a1) {
        at(a, b);
        err += dy;
        if (err > 0) {
            err -= dx;
            b += bstep;
            // The extra visit fills the corner of a diagonal step, which keeps neighbouring cells
            // joined by a side.
            at(a, b);
        }
        a += step;
    }
    // By now b has reached b1. A line whose ends coincide skips the loop and visits its one cell
    // here.
    at(a1, b);
    return true;
}

// Width and height are those before turning. A 3 x 2 block in orientation 1 covers 2 columns and 3
// rows, so it shifts by 1 - 2 = -1 in x. A 1 x 1 block never shifts, and orientation 7 needs no
// shift at any size.
Utility::Point SideCornerOffset(uint32_t orientation, int32_t width, int32_t height)
{
    switch (orientation & 7) {
    case 0: return {0, 0};
    case 1: return {1 - height, 0};
    case 2: return {1 - width, 1 - height};
    case 3: return {0, 1 - width};
    case 4: return {1 - width, 0};
    case 5: return {1 - height, 1 - width};
    case 6: return {0, 1 - height};
    default: return {0, 0};
    }
}

}  // namespace Terrain::Generation::Dungeon
