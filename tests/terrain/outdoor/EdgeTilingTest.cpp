#include "terrain/outdoor/EdgeTiling.h"

#include <gtest/gtest.h>

#include "terrain/outdoor/GeneratorFixture.h"

namespace {

using namespace Terrain;
using namespace Terrain::Generation::Outdoor;
using Utility::Point;

class EdgeTilingContexts : public OutdoorTest::Generator {
protected:
    // A node at the centre of a cell.
    OutdoorNode& NodeIn(int32_t x, int32_t y, bool pinned = false)
    {
        OutdoorNode& node = Node(Centre(x, y).x, Centre(x, y).y);
        node.pinned = pinned ? 1 : 0;
        return node;
    }
    static Point Centre(int32_t x, int32_t y) { return {x * 23 + 11, y * 23 + 11}; }
};

TEST_F(EdgeTilingContexts, EdgesAreFiledByTheirPinnedEnds)
{
    OutdoorNode& p1 = NodeIn(2, 2, true);
    OutdoorNode& p2 = NodeIn(10, 2, true);
    OutdoorNode& n2 = NodeIn(2, 10);
    OutdoorNode& n3 = NodeIn(12, 12);
    OutdoorNode& lone = NodeIn(20, 20);
    OutdoorEdge& e1 = Edge(p1, n2, L"path", {Centre(2, 5)});
    OutdoorEdge& e2 = Edge(n2, p2, L"path", {Centre(6, 6)});
    OutdoorEdge& e3 = Edge(p1, p2, L"cliff", {Centre(6, 2)});
    OutdoorEdge& e4 = Edge(lone, n3, L"path");
    OutdoorEdge& e5 = Edge(n3, n2, L"path");
    e3.startOffset = {1, 0};
    e3.endOffset = {0, -2};

    EdgeTilingContext context(MakeGenerator());
    EXPECT_EQ(context.attached, (std::vector<EdgeEnd>{{&e1, 0}, {&e2, 1}, {&e3, 0}}));
    // The lone node has one edge; n3 has two.
    EXPECT_EQ(context.free, (std::vector<EdgeEnd>{{&e4, 0}, {&e5, 1}}));
    EXPECT_EQ(context.fillEdgeTypes, nullptr);
    EXPECT_TRUE(context.placedEdgeTiles.empty());
    EXPECT_TRUE(context.failedPaths.empty() && context.tracedPaths.empty());

    // The offsets are cells of the routing but land as world units.
    EXPECT_EQ(e3.points, (std::vector<Point>{{p1.x + 1, p1.y}, Centre(6, 2), {p2.x, p2.y - 2}}));
    EXPECT_EQ(e1.points.size(), 1u);

    // Next to a pinned end the block of the first route point is claimed: e1's (2, 5),
    // e2's (6, 6), and at both ends of the cliff the 3 x 3 blocks (0, 0) and (9, 0).
    const TilePathGrid& grid = context.grid;
    EXPECT_EQ(grid.At({2, 5}).blocked, 1);
    EXPECT_EQ(grid.At({2, 5}).cost, 160u);
    EXPECT_EQ(grid.At({6, 6}).blocked, 1);
    for (const Point cell : {Point{0, 0}, Point{2, 2}, Point{9, 0}, Point{11, 2}}) EXPECT_EQ(grid.At(cell).blocked, 1);
    EXPECT_EQ(grid.At({3, 0}).blocked, 0);
    EXPECT_EQ(grid.step, 3);
    // Lines without pinned ends are stamped only.
    EXPECT_EQ(grid.At({2, 7}).cost, 80u);
    EXPECT_EQ(grid.At({2, 7}).blocked, 0);
    EXPECT_EQ(grid.At({16, 16}).cost, 80u);
    EXPECT_EQ(grid.At({18, 14}).cost, 0u);
}

TEST_F(EdgeTilingContexts, AnEdgeWithoutInternalPointsClaimsTheFarEndsBlock)
{
    OutdoorNode& pinned = NodeIn(4, 4, true);
    OutdoorNode& far = NodeIn(4, 12);
    Edge(pinned, far, L"path");
    EdgeTilingContext context(MakeGenerator());
    EXPECT_EQ(context.grid.At({4, 12}).blocked, 1);
    EXPECT_EQ(context.grid.At({4, 4}).blocked, 0);
    EXPECT_EQ(context.grid.At({4, 4}).cost, 80u);
}

}  // namespace
