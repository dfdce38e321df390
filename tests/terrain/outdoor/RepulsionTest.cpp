/*
 * Checks how placed tiles push graph nodes and edge points away, first as a bare force on a point
 * and then applied to a whole graph. A tile becomes a rectangle in units, widened by its margins,
 * and its force is added to the nodes and points in reach, subject to the phase, the node's edges
 * and its constraints. The last test covers the separate step that gives junction edges a point
 * one cell out.
 */
#include "terrain/outdoor/Repulsion.h"

#include "terrain/outdoor/GeneratorFixture.h"

using namespace Terrain::Generation::Outdoor;

namespace OutdoorTest {
namespace {

class Repulsion : public Generator {};

// A 4 x 2 tile at cell (10, 10) without margins: units (230, 230)-(322, 276), half
// sizes 46 and 23; its node stands in the middle.
const GraphNode& MiddleNode()
{
    // Being static, the node outlives the call, so the rectangle below can keep pointing to it.
    static OutdoorNode node;
    node.x = 276;
    node.y = 253;
    return node;
}
const NodeTileRect Tile4x2({10, 10}, {4, 2}, {0, 0, 0, 0}, &MiddleNode());

// Beside the tile the push is (138 - distance) x half / (138 + half), cut toward zero: 100 to the
// right gives 38 x 46 / 184 = 9.5, so 9. Inside, the distance is negative: at x 300 it is -22,
// giving 160 x 46 / 184 = 40. For the top-left corner, 138 squared is 19044, so 10000 is in range
// and 20000 is not.
TEST(RectangleForce, PushesByRegionWithTheBottomRightRangeReversed)
{
    struct Case {
        Point p;
        Point force;
        const char* what;
    };
    const Case cases[] = {
        {{230, 253}, {-34, 0}, "on the left side: 138 x 46 / 184"},
        {{422, 253}, {9, 0}, "100 to the right"},
        {{522, 253}, {0, 0}, "200 to the right"},
        {{276, 180}, {0, -12}, "50 above"},
        {{276, 276 + 138}, {0, 0}, "the range below"},
        {{300, 253}, {40, 0}, "inside, right of the node"},
        {{276, 253}, {46, 0}, "on the node"},
        {{170, 150}, {-10, -14}, "top-left corner at squared distance 10000"},
        {{130, 130}, {0, 0}, "top-left corner at squared distance 20000"},
        {{382, 356}, {0, 0}, "bottom-right corner at squared distance 10000"},
        {{422, 376}, {7, 7}, "bottom-right corner at squared distance 20000"},
        {{382, 170}, {15, -15}, "top-right corner"},
        {{170, 336}, {-15, 15}, "bottom-left corner"},
    };
    for (const Case& c : cases) EXPECT_EQ(RectangleForce(c.p, Tile4x2), c.force) << c.what;
}

// Margins are given as top, right, bottom, left: 4 cells on the left make x0 230 - 92 = 138, and 3
// at the bottom make y1 276 + 69 = 345.
TEST(RectangleForce, MarginsWidenTheRectangleByTheirTiles)
{
    const NodeTileRect rect({10, 10}, {4, 2}, {1, 2, 3, 4}, &MiddleNode());
    EXPECT_EQ((std::vector<int32_t>{rect.x0, rect.y0, rect.x1, rect.y1}), (std::vector<int32_t>{138, 207, 368, 345}));
}

TEST_F(Repulsion, OtherTilesPushNodesAndPointsAndTheOwnTileMovesOffTheBorder)
{
    for (const bool firstPhase : {false, true}) {
        graph_.nodes.clear();
        graph_.edges.clear();
        OutdoorNode& a = Node(276, 253);
        OutdoorNode& d = Node(276, 180);
        OutdoorNode& e = Node(230, 253);
        OutdoorNode& c = Node(170, 150);
        c.xConstraint = 1;
        OutdoorNode& f = Node(600, 600);
        // Near the left border: its own tile pushes it right in the first phase.
        OutdoorNode& g = Node(46, 600);
        Edge(d, f, L"path", {{300, 253}});
        MakeGenerator();
        const std::vector<NodeTileRect> rects{{{10, 10}, {4, 2}, {0, 0, 0, 0}, &a}, {{1, 25}, {2, 2}, {0, 0, 0, 0}, &g}};
        const DrawCheck draws;
        RepelFromNodeTiles(*generator_, rects, firstPhase);
        EXPECT_TRUE(draws.Drew({}));
        // Its own tile must be left out here, as the force at this spot would be (46, 0).
        EXPECT_EQ(At(a), (Point{276, 253}));
        // A node with one edge moves only in the first phase; the next node still gets
        // its own push.
        EXPECT_EQ(At(d), (firstPhase ? Point{276, 168} : Point{276, 180}));
        EXPECT_EQ(At(e), (Point{196, 253}));
        EXPECT_EQ(At(c), (Point{170, 136})) << "the constrained x stays";
        EXPECT_EQ(At(f), (Point{600, 600}));
        // Only its own tile is near enough to move it, right by 16 and up by 10.
        EXPECT_EQ(At(g), (firstPhase ? Point{62, 590} : Point{46, 600}));
        // Edge points are pushed in both phases, here by 40 from x 300.
        EXPECT_EQ(graph_.edges[0]->points, (std::vector<Point>{{340, 253}}));
    }
}

// Each new point lies 23 units from the junction and goes at the junction's end of the list, so on
// `up` it comes before (300, 200).
TEST_F(Repulsion, AJunctionGetsAPointOneCellOutOnEachEdgesSide)
{
    OutdoorNode& junction = Node(300, 300);
    OutdoorEdge& up = Edge(junction, Node(300, 100), L"path", {{300, 280}, {300, 200}});
    OutdoorEdge& right = Edge(Node(500, 300), junction, L"path");
    OutdoorEdge& down = Edge(junction, Node(300, 500), L"path");
    OutdoorEdge& left = Edge(Node(100, 300), junction, L"path");
    OutdoorNode& bend = Node(400, 400);
    Edge(bend, Node(600, 400), L"path");
    Edge(bend, Node(400, 600), L"path");
    MakeGenerator();
    const Terrain::Generation::Outdoor::NodeLists lists(*generator_);
    const DrawCheck draws;
    ExplodeNodes(*generator_, 23, lists);
    EXPECT_TRUE(draws.Drew({}));
    // The point within two cells of the junction is trimmed first.
    EXPECT_EQ(up.points, (std::vector<Point>{{300, 277}, {300, 200}}));
    EXPECT_EQ(right.points, (std::vector<Point>{{323, 300}}));
    EXPECT_EQ(down.points, (std::vector<Point>{{300, 323}}));
    EXPECT_EQ(left.points, (std::vector<Point>{{277, 300}}));
    EXPECT_TRUE(graph_.edges[4]->points.empty()) << "a node with two edges is left alone";
}

}  // namespace
}  // namespace OutdoorTest
