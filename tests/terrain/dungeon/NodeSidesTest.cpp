/*
 * Checks how a dungeon node's edges are given to its four sides. Sides count 0 up, 1 right, 2 down
 * and 3 left, with y growing downwards, and 4 means no side. A SideAssignment is indexed by edge
 * slot; the tests choose one from the edge directions, cost it, match it against a tile key, then
 * turn, mirror and invert it. The line walk and corner offset tests need no node.
 */
#include "terrain/dungeon/NodeSides.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "terrain/GenerationErrors.h"
#include "terrain/TerrainFixture.h"

using namespace Terrain;
using namespace Terrain::Generation::Dungeon;
using Utility::Point;

namespace {

std::vector<Point> Walk(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    std::vector<Point> cells;
    EXPECT_TRUE(WalkLineCells(x0, y0, x1, y1, [&](Point p) { cells.push_back(p); }));
    return cells;
}

// A node at the origin with edges to other nodes at the given positions.
class NodeWithEdges : public ::testing::Test {
protected:
    NodeWithEdges() { files_.Add(L"Metadata/e.et", L"E wildcard wildcard 0 1 0"); }

    // Edge i goes into slot i of the node. Call this once per test, with at most four ends: a
    // second call refills the slots from 0 while edges_ keeps growing, so edges_[i] would no
    // longer match slot i.
    void Connect(const std::vector<Point>& ends)
    {
        for (size_t i = 0; i < ends.size(); ++i) {
            auto other = std::make_unique<DungeonNode>();
            other->x = ends[i].x;
            other->y = ends[i].y;
            auto edge = std::make_unique<DungeonEdge>();
            edge->first = &node_;
            edge->second = other.get();
            edge->edgeType = Edge();
            node_.edges[i] = edge.get();
            others_.push_back(std::move(other));
            edges_.push_back(std::move(edge));
        }
    }
    static EdgeTypeHandle Edge() { return GetEdgeTypeResource(L"Metadata/e.et"); }

    TerrainTest::PackedFiles files_;
    DungeonNode node_;
    std::vector<std::unique_ptr<DungeonNode>> others_;
    std::vector<std::unique_ptr<DungeonEdge>> edges_;
};

}  // namespace

TEST(WalkLineCells, VisitsEveryCellOfAFourConnectedLine)
{
    EXPECT_EQ(Walk(0, 0, 3, 1), (std::vector<Point>{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}}));
    // The way back is not the forward path reversed: it passes (2, 0) where the forward walk
    // passes (1, 1).
    EXPECT_EQ(Walk(3, 1, 0, 0), (std::vector<Point>{{3, 1}, {2, 1}, {2, 0}, {1, 0}, {0, 0}}));
    EXPECT_EQ(Walk(0, 0, 1, 3), (std::vector<Point>{{0, 0}, {0, 1}, {1, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(Walk(2, 2, 2, 2), (std::vector<Point>{{2, 2}}));
    EXPECT_EQ(Walk(0, 0, 0, -2), (std::vector<Point>{{0, 0}, {0, -1}, {0, -2}}));
}

TEST(SideCornerOffset, MovesTheAnchorOfATurnedBlock)
{
    // Each component is 0 or minus one less than a side of the 2 x 3 block. Orientation 1 swaps
    // the sides and moves x by -(3 - 1) = -2; orientation 2 gives (-(2 - 1), -(3 - 1)) = (-1, -2).
    const Point expected[8] = {{0, 0}, {-2, 0}, {-1, -2}, {0, -1}, {-1, 0}, {-2, -1}, {0, -2}, {0, 0}};
    for (uint32_t o = 0; o < 8; ++o) EXPECT_EQ(SideCornerOffset(o, 2, 3), expected[o]) << o;
}

TEST_F(NodeWithEdges, EdgesGoToTheSideTheyPointAt)
{
    Connect({{3, -3}, {0, 0}, {4, 1}, {-2, 5}});
    // Alone, an edge ending at the node itself goes up.
    node_.edges = {nullptr, edges_[1].get(), nullptr, nullptr};
    SideAssignment sides;
    EXPECT_TRUE(AssignEdgesToSides(node_, sides));
    EXPECT_EQ(sides, (SideAssignment{4, 0, 4, 4}));
    // (3, -3) ties between up and right and goes up.
    node_.edges = {edges_[0].get(), nullptr, edges_[2].get(), edges_[3].get()};
    EXPECT_TRUE(AssignEdgesToSides(node_, sides));
    EXPECT_EQ(sides, (SideAssignment{0, 4, 1, 2}));
}

TEST_F(NodeWithEdges, CrowdedSidesMoveToTheNearestFreeSide)
{
    // Three edges up: the one leaning right moves right, the one leaning left moves left.
    Connect({{0, -5}, {1, -5}, {-1, -5}});
    SideAssignment sides;
    EXPECT_TRUE(AssignEdgesToSides(node_, sides));
    EXPECT_EQ(sides, (SideAssignment{0, 1, 3, 4}));
    // The cost adds up the angles between the edges and their sides: 0 for (0, -5) and about 1.37
    // radians for each leaning edge. Slot 3 has no edge and adds nothing.
    EXPECT_FLOAT_EQ(SideAssignmentCost(SideAssignment{0, 1, 3, 4}, node_),
                    0.0f + acosf(1.0f / sqrtf(26.0f)) * 2.0f);
    // An edge left without a side is refused.
    EXPECT_TRUE(std::isinf(SideAssignmentCost(SideAssignment{0, 1, 4, 4}, node_)));
    TileKey key;
    key.edges[0] = key.edges[1] = key.edges[3] = Edge();
    EXPECT_TRUE(SideAssignmentMatchesKey(SideAssignment{0, 1, 3, 4}, key, node_, true));
    EXPECT_FALSE(SideAssignmentMatchesKey(SideAssignment{0, 1, 4, 4}, key, node_, false));
}

TEST_F(NodeWithEdges, EdgeToSideTurnsAndMirrorsButNeverTurnsHalfway)
{
    Connect({{0, -5}});
    const std::pair<uint32_t, uint32_t> found[] = {{0, 0}, {1, 1}, {3, 3}};
    for (const auto& [keySide, side] : found) {
        TileKey key;
        key.edges[keySide] = Edge();
        SideAssignment sides{0, 4, 4, 4};
        EdgeToSide(node_, sides, key);
        EXPECT_EQ(sides[0], side) << keySide;
    }
    TileKey below;
    below.edges[2] = Edge();
    SideAssignment sides{0, 4, 4, 4};
    try {
        EdgeToSide(node_, sides, below);
        FAIL() << "the half turn matched";
    } catch (const Generation::TerrainGenerationFailure& failure) {
        EXPECT_EQ(failure.Details(), L"Edge to side doesn't work for node at (0, 0)");
    }
    // A failed match leaves the assignment as it was passed in.
    EXPECT_EQ(sides, (SideAssignment{0, 4, 4, 4}));
    // With 1, side s becomes (1 - s) mod 4, so 2 turns into 3; with 0 it becomes 3 - s. A 4 is
    // kept.
    EXPECT_EQ(MirrorSideAssignment(SideAssignment{0, 1, 2, 3}, 1), (SideAssignment{1, 0, 3, 2}));
    EXPECT_EQ(MirrorSideAssignment(SideAssignment{0, 1, 2, 4}, 0), (SideAssignment{3, 2, 1, 4}));
    // The inverse is indexed by side and holds slots: slot 0 on side 2 puts 0 at index 2, slot 2
    // on side 0 puts 2 at index 0.
    EXPECT_EQ(InvertSideAssignment(SideAssignment{2, 4, 0, 4}), (SideAssignment{2, 4, 0, 4}));
    EXPECT_EQ(InvertSideAssignment(SideAssignment{1, 4, 4, 4}), (SideAssignment{4, 0, 4, 4}));
}
