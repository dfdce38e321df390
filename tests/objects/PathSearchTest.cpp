// The grid path search on hand-made maps: limits, corners, crowds, teams, tie-breaks,
// the point buffer's limit and the search counter's wrap.
#include "objects/pathing/LineWalk.h"
#include "objects/pathing/PathSearch.h"
#include "terrain/TestMap.h"

#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <vector>

namespace {

using Game::FindPath;
using Game::PathPoints;
using Game::PathQuery;
using Game::PathResult;
using Game::StandingOccupant;
using Utility::Point;

struct Search {
    std::unique_ptr<Terrain::TileMap> map;
    std::unique_ptr<StandingOccupant> mover;
    PathPoints points{};

    Search(std::unique_ptr<Terrain::TileMap> m, Point start, int32_t size = 0, uint8_t team = 1)
        : map(std::move(m)), mover(std::make_unique<StandingOccupant>(*map, start, size, team))
    {
    }
    PathResult To(Point goal, int32_t targetSize = -1, uint32_t minRange = 0, uint32_t maxRange = 0)
    {
        PathQuery query;
        query.map = map.get();
        query.mover = mover.get();
        query.goal = goal;
        query.targetSize = targetSize;
        query.minRange = minRange;
        query.maxRange = maxRange;
        return FindPath(query, points);
    }
    std::vector<Point> Path(const PathResult& result) const
    {
        return {points.begin(), points.begin() + result.count};
    }
};

std::unique_ptr<Terrain::TileMap> Open(int32_t cells = 4)
{
    return Terrain::TestMapBuilder(cells, cells).Build();
}

TEST(FindPath, GoalOffTheMapOrBeyondTheEllipseGivesNoPoints)
{
    Search search(Open(12), {20, 20});
    for (const Point goal : {Point{-1, 20}, Point{20, -1}, Point{276, 20}, Point{20, 276}, Point{220, 20}}) {
        const PathResult result = search.To(goal);
        EXPECT_FALSE(result.found) << goal.x << "," << goal.y;
        EXPECT_EQ(result.count, 0u) << goal.x << "," << goal.y;
    }
}

TEST(FindPath, OpenGroundGivesGoalThenStart)
{
    Search search(Open(), {30, 30});
    const PathResult result = search.To({33, 30});
    EXPECT_TRUE(result.found);
    EXPECT_FALSE(result.startBlocked);
    EXPECT_EQ(search.Path(result), (std::vector<Point>{{33, 30}, {30, 30}}));
    EXPECT_EQ(Game::LastPathSearchCost({33, 30}), 3.0f);
}

TEST(FindPath, AWallKeepsOnlyTheCornersWhereTheLineIsBlocked)
{
    // A wall across x = 46 from the top down to y = 44; the way round passes below it.
    Search search(Terrain::TestMapBuilder(4, 4).Wall({46, 0, 47, 45}).Build(), {30, 30});
    const PathResult result = search.To({62, 30});
    ASSERT_TRUE(result.found);
    const std::vector<Point> path = search.Path(result);
    EXPECT_EQ(path, (std::vector<Point>{{62, 30}, {47, 45}, {45, 45}, {30, 30}}));
    const int32_t k = 1;
    for (size_t i = 0; i + 1 < path.size(); ++i)
        EXPECT_FALSE(Game::IsPathLineBlocked(*search.map, k, *search.mover, path[i + 1], path[i])) << i;
    // Every kept corner is needed: the line past it is blocked.
    for (size_t i = 1; i + 1 < path.size(); ++i)
        EXPECT_TRUE(Game::IsPathLineBlocked(*search.map, k, *search.mover, path[i + 1], path[i - 1])) << i;
}

TEST(FindPath, ACrowdedStartEscapesThroughObjectsAtCost21)
{
    Search search(Open(), {30, 30});
    // A size-1 object on the start blocks it and its eight neighbours.
    StandingOccupant crowd(*search.map, {30, 30}, 1, 2);
    const PathResult result = search.To({40, 30});
    EXPECT_TRUE(result.found);
    EXPECT_TRUE(result.startBlocked);
    EXPECT_EQ(Game::LastPathSearchCost({31, 30}), 21.0f);
    EXPECT_EQ(Game::LastPathSearchCost({32, 30}), 22.0f);
    EXPECT_EQ(Game::LastPathSearchCost({40, 30}), 30.0f);

    // Terrain is never entered, not even out of a crowd.
    Search walled(Terrain::TestMapBuilder(4, 4).Wall({0, 0, 92, 29}).Wall({0, 32, 92, 92}).Wall({0, 0, 29, 92})
                      .Wall({32, 0, 92, 92}).Build(),
                  {30, 30});
    StandingOccupant other(*walled.map, {30, 30}, 1, 2);
    const PathResult trapped = walled.To({60, 30});
    EXPECT_TRUE(trapped.startBlocked);
    EXPECT_FALSE(trapped.found);
    EXPECT_LT(Game::LastPathSearchCost({32, 30}), 0.0f);
}

TEST(FindPath, TeamBit7LetsAMoverPassItsOwnSide)
{
    struct Case {
        uint8_t mover, other;
        bool passes;
    };
    const Case cases[] = {
        {0x01, 0x81, true},   // bit 7 clear passes bit 7 set of the same side
        {0x01, 0x82, false},  // another side blocks
        {0x81, 0x81, false},  // a mover with bit 7 set is blocked by everyone
        {0x01, 0x01, false},  // bit 7 clear on both: blocks
    };
    for (const Case& c : cases) {
        // A corridor one unit wide along y = 45; the object stands in it.
        Search search(Terrain::TestMapBuilder(4, 4).Wall({0, 0, 92, 44}).Wall({0, 47, 92, 92}).Build(), {20, 45},
                      0, c.mover);
        // Size 1: it fills the corridor's three rows.
        StandingOccupant other(*search.map, {40, 45}, 1, c.other);
        const PathResult result = search.To({60, 45});
        EXPECT_EQ(result.found, c.passes) << int(c.mover) << " " << int(c.other);
    }
}

TEST(FindPath, TheHeuristicPrefersTheStraightLine)
{
    PathQuery query;
    // d = position - goal, r = goal - start; (-5, -3) lies on the line, (-4, -4) not.
    EXPECT_FLOAT_EQ(Game::PathHeuristic(query, 0, {-5, -3}, {10, 6}), 8.0f);
    EXPECT_FLOAT_EQ(Game::PathHeuristic(query, 0, {-4, -4}, {10, 6}), 8.016f);
    // Within range: 0 and no penalty; short of the minimum: the shortfall.
    query.minRange = 5;
    query.maxRange = 9;
    EXPECT_EQ(Game::PathHeuristic(query, 0, {-4, -4}, {10, 6}), 0.0f);
    EXPECT_FLOAT_EQ(Game::PathHeuristic(query, 0, {-1, -1}, {10, 6}), 3.004f);
    // A box goal measures the gap between the boxes.
    query.targetSize = 2;
    query.minRange = query.maxRange = 0;
    EXPECT_FLOAT_EQ(Game::PathHeuristic(query, 1, {-10, 0}, {10, 0}), 6.0f);

    // Two routes of one length round a block: the search keeps the diagonal's side.
    Search search(Terrain::TestMapBuilder(4, 4).Wall({40, 40, 41, 41}).Build(), {30, 30});
    ASSERT_TRUE(search.To({50, 50}).found);
    EXPECT_GT(Game::LastPathSearchCost({39, 39}), 0.0f);
}

// A serpentine of vertical corridors, one every two units from x = centre + first to
// centre + 66, each needing two corners; the start and the goal lie 68 apart (the
// search's widest ellipse) and reach the serpentine along the row below it.
std::unique_ptr<Terrain::TileMap> Serpentine(int32_t first, Point& start, Point& goal)
{
    // Everything blocked to begin with.
    auto map = Terrain::TestMapBuilder(12, 12).Wall({0, 0, 12 * 23, 12 * 23}).Build();
    const Point c{138, 138};
    start = {c.x - 34, c.y};
    goal = {c.x + 34, c.y};
    auto inside = [&](int32_t x, int32_t y) {
        const double a = std::hypot(double(x - start.x), double(y - start.y));
        const double b = std::hypot(double(x - goal.x), double(y - goal.y));
        return a + b < 134.0;
    };
    auto open = [&](int32_t x, int32_t y) {
        map->SetGridLayerValue(x, y, 0, 1);
        map->SetGridLayerValue(x, y, 1, 1);
    };
    auto top = [&](int32_t x) {
        int32_t y = c.y - 2;
        while (inside(x, y - 1)) --y;
        return y;
    };
    for (int32_t x = c.x + first; x <= c.x + 66; x += 2)
        for (int32_t y = top(x); y <= c.y - 2; ++y) open(x, y);
    for (int32_t x = c.x + first, i = 0; x < c.x + 66; x += 2, ++i) open(x + 1, i % 2 == 0 ? std::max(top(x), top(x + 2)) : c.y - 2);
    for (int32_t x = std::min(c.x + first, start.x); x <= std::max(c.x + first, start.x); ++x) open(x, c.y + 2);
    for (int32_t x = goal.x; x <= c.x + 66; ++x) open(x, c.y + 2);
    for (int32_t y = c.y - 2; y <= c.y + 2; ++y) {
        open(c.x + first, y);
        open(c.x + 66, y);
    }
    for (int32_t y = c.y; y <= c.y + 2; ++y) {
        open(start.x, y);
        open(goal.x, y);
    }
    return map;
}

TEST(FindPath, APathOfMoreCornersThanThePointsHoldIsNoPath)
{
    Point start, goal;
    Search shorter(Serpentine(0, start, goal), start);
    const PathResult fits = shorter.To(goal);
    EXPECT_TRUE(fits.found);
    EXPECT_GT(fits.count, 60u);
    EXPECT_LE(fits.count, Game::MaxPathPoints);
    EXPECT_EQ(shorter.points[fits.count - 1], start);

    Search longer(Serpentine(-66, start, goal), start);
    const PathResult tooLong = longer.To(goal);
    EXPECT_FALSE(tooLong.found);
    EXPECT_EQ(tooLong.count, 0u);
}

TEST(FindPath, TheCounterWrapClearsTheWindow)
{
    Search search(Open(), {30, 30});
    ASSERT_TRUE(search.To({40, 30}).found);
    const uint32_t clears = Game::PathSearchWindowClears();
    // The next search would reuse stamp 0, the stamp of every node never touched.
    Game::SetPathSearchCounter(0xffff);
    const PathResult result = search.To({40, 30});
    EXPECT_EQ(Game::PathSearchWindowClears(), clears + 1);
    EXPECT_EQ(Game::PathSearchCounter(), 1);
    EXPECT_TRUE(result.found);
    EXPECT_EQ(Game::LastPathSearchCost({40, 30}), 10.0f);
    // Far corners of the window were not reached by this search.
    EXPECT_LT(Game::LastPathSearchCost({30 + 135, 30}), 0.0f);
}

TEST(StepLineWithSides, VisitsTheSidePointOfEveryDiagonalStep)
{
    struct Case {
        Point from, to;
        std::vector<Point> visited;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0}, {{0, 0}}},
        {{0, 0}, {3, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {{0, 0}, {2, 2}, {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}}},
        {{0, 0}, {-3, 1}, {{0, 0}, {-1, 0}, {-1, 1}, {-2, 1}, {-3, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<Point> visited;
        EXPECT_FALSE(Game::StepLineWithSides(c.from, c.to, [&](Point p) {
            visited.push_back(p);
            return false;
        }));
        EXPECT_EQ(visited, c.visited) << c.to.x << "," << c.to.y;
    }
    // The walk stops at the first point that answers.
    int visits = 0;
    EXPECT_TRUE(Game::StepLineWithSides({0, 0}, {5, 0}, [&](Point p) { return ++visits, p.x == 2; }));
    EXPECT_EQ(visits, 3);
}

}  // namespace
