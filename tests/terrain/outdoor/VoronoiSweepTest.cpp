#include "terrain/outdoor/VoronoiSweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using Terrain::Generation::Outdoor::VoronoiEdge;
using Terrain::Generation::Outdoor::VoronoiSweep;
using Utility::PointF;

namespace {

struct Sites {
    std::vector<float> x;
    std::vector<float> y;
};

VoronoiSweep Sweep(const Sites& sites)
{
    VoronoiSweep sweep;
    EXPECT_TRUE(sweep.GenerateVoronoi(sites.x.data(), sites.y.data(), static_cast<int32_t>(sites.x.size())));
    return sweep;
}

float Distance(float x1, float y1, float x2, float y2)
{
    return std::hypot(x1 - x2, y1 - y2);
}

}  // namespace

TEST(VoronoiSweep, SmallDiagrams)
{
    struct Case {
        const char* name;
        Sites sites;
        std::vector<VoronoiEdge> edges;
        std::vector<PointF> vertices;
    };
    const Case cases[] = {
        {"one site", {{0.5f}, {0.5f}}, {}, {}},
        // The bisector has no vertex: both of its half-edges stay on the beach line, so the
        // segment comes out twice with two new border vertices each time.
        {"two sites",
         {{0.25f, 0.75f}, {0.5f, 0.5f}},
         {{0.5f, 0.0f, 0.5f, 1.0f, 0, 1}, {0.5f, 0.0f, 0.5f, 1.0f, 0, 1}},
         {{0.5f, 0.0f}, {0.5f, 1.0f}, {0.5f, 0.0f}, {0.5f, 1.0f}}},
        {"two sites closer than 0.001", {{0.5f, 0.5005f}, {0.5f, 0.5f}}, {}, {}},
        // The bisector y = 0 runs along the square's side.
        {"bisector on a side", {{0.5f, 0.5f}, {-0.5f, 0.5f}}, {}, {}},
        // Sites outside the square: only the output is clipped.
        {"outside sites",
         {{1.5f, -0.5f}, {0.5f, 0.5f}},
         {{0.5f, 0.0f, 0.5f, 1.0f, 1, 0}, {0.5f, 0.0f, 0.5f, 1.0f, 1, 0}},
         {{0.5f, 0.0f}, {0.5f, 1.0f}, {0.5f, 0.0f}, {0.5f, 1.0f}}},
    };
    for (const Case& c : cases) {
        const VoronoiSweep sweep = Sweep(c.sites);
        EXPECT_EQ(sweep.Edges(), c.edges) << c.name;
        EXPECT_EQ(sweep.VertexPoints(), c.vertices) << c.name;
    }
}

TEST(VoronoiSweep, ThreeSitesMeetAtTheCircumcentre)
{
    const Sites sites{{0.2f, 0.8f, 0.5f}, {0.2f, 0.2f, 0.8f}};
    const VoronoiSweep sweep = Sweep(sites);
    ASSERT_EQ(sweep.Edges().size(), 3u);
    ASSERT_EQ(sweep.VertexPoints().size(), 4u);
    std::set<std::pair<int32_t, int32_t>> pairs;
    uint32_t centres = 0;
    for (const VoronoiEdge& e : sweep.Edges()) {
        pairs.insert(std::minmax(e.site0, e.site1));
        // One end at the circumcentre (0.5, 0.425), the other on the border.
        for (const auto& [x, y] : {std::pair{e.x1, e.y1}, std::pair{e.x2, e.y2}})
            if (Distance(x, y, 0.5f, 0.425f) < 1e-5f) ++centres;
    }
    EXPECT_EQ(centres, 3u);
    EXPECT_EQ(pairs, (std::set<std::pair<int32_t, int32_t>>{{0, 1}, {0, 2}, {1, 2}}));
    uint32_t inside = 0;
    for (const PointF& p : sweep.VertexPoints()) {
        const bool border = p.x == 0.0f || p.x == 1.0f || p.y == 0.0f || p.y == 1.0f;
        inside += !border;
        if (!border) EXPECT_LT(Distance(p.x, p.y, 0.5f, 0.425f), 1e-5f);
    }
    EXPECT_EQ(inside, 1u);
}

TEST(VoronoiSweep, EveryEdgeSeparatesItsTwoSitesInsideTheSquare)
{
    // 300 sites spread by a fixed rule, a few outside the square.
    Sites sites;
    uint32_t seed = 7;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xffff) / 65536.0f;
    };
    for (int i = 0; i < 300; ++i) {
        sites.x.push_back(next() * 1.2f - 0.1f);
        sites.y.push_back(next() * 1.2f - 0.1f);
    }
    VoronoiSweep sweep = Sweep(sites);
    ASSERT_GT(sweep.Edges().size(), 300u);
    for (const VoronoiEdge& e : sweep.Edges()) {
        for (const float v : {e.x1, e.y1, e.x2, e.y2}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
        // Points of the edge are as far from its two sites as from each other and no
        // nearer to any other site.
        const float mx = (e.x1 + e.x2) / 2, my = (e.y1 + e.y2) / 2;
        const auto s0 = static_cast<size_t>(e.site0), s1 = static_cast<size_t>(e.site1);
        const float d0 = Distance(mx, my, sites.x[s0], sites.y[s0]);
        EXPECT_NEAR(d0, Distance(mx, my, sites.x[s1], sites.y[s1]), 1e-3f);
        for (size_t i = 0; i < sites.x.size(); ++i) EXPECT_GE(Distance(mx, my, sites.x[i], sites.y[i]), d0 - 1e-3f);
    }
    // A second run starts afresh.
    const std::vector<VoronoiEdge> first = sweep.Edges();
    ASSERT_TRUE(sweep.GenerateVoronoi(sites.x.data(), sites.y.data(), 300));
    EXPECT_EQ(sweep.Edges(), first);
}

TEST(VoronoiSweep, SitesThatAreNotNumbersAreLeftOut)
{
    const float nan = std::nanf("");
    const Sites sites{{0.25f, nan, 0.75f, INFINITY}, {0.5f, 0.5f, 0.5f, 0.1f}};
    const VoronoiSweep sweep = Sweep(sites);
    EXPECT_EQ(sweep.Edges(), (std::vector<VoronoiEdge>{{0.5f, 0.0f, 0.5f, 1.0f, 0, 2}, {0.5f, 0.0f, 0.5f, 1.0f, 0, 2}}));
    VoronoiSweep empty;
    EXPECT_TRUE(empty.GenerateVoronoi(nullptr, nullptr, 0));
    EXPECT_TRUE(empty.Edges().empty());
}
