// The region graph built from the Voronoi diagram of the graph's nodes and points, and
// the four passes that move them inside their regions.
#include "terrain/outdoor/NodeRegions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "app/Random.h"
#include "terrain/GenerationErrors.h"
#include "terrain/outdoor/CornerRounder.h"
#include "terrain/outdoor/OutdoorGenerator.h"
#include "terrain/outdoor/VoronoiSweep.h"
#include "terrain/outdoor/WrappedPoints.h"

namespace Terrain::Generation::Outdoor {

using Utility::Point;

namespace {

// Divides the map into one region per site, a site being a node position or an edge point, and
// then shifts the sites inside their regions. BuildVoronoiRegions must run first: it fills
// siteEdges, the borders around each site, and edgeSites, the two sites beside each inner border,
// and closes the outer regions along the map sides. JitterInRegions then records where terrain
// edges cross borders, moves nodes and edge points, and finally spreads the crossings along their
// borders. Both maps are keyed by position, so a site must be looked up by the place it had before
// it moved.
bool Below(const Point& a, const Point& b)
{
    return a.x < b.x || (a.x == b.x && a.y < b.y);
}

// (a - origin) x (b - origin).
int32_t CrossAt(const Point& origin, const Point& a, const Point& b)
{
    return Cross(Minus(a, origin), Minus(b, origin));
}

// Site positions whose regions meet at a region node, in the order they were met.
using NodeSites = std::unordered_map<const GraphNode*, std::vector<Point>>;

void AddSite(std::vector<Point>& sites, const Point& site)
{
    // The order of arrival is kept because SiteOnSide returns the first site that fits.
    if (std::find(sites.begin(), sites.end(), site) == sites.end()) sites.push_back(site);
}

const std::vector<Point>* SitesOf(const NodeSites& nodeSites, const GraphNode* node)
{
    // Looking up with find avoids creating an empty entry for a node that has no sites.
    const auto found = nodeSites.find(node);
    return found == nodeSites.end() ? nullptr : &found->second;
}

// The first site s of the node with (toward - node) x (s - node) > 0 exactly when
// `positive`; null when none is.
const Point* SiteOnSide(const NodeSites& nodeSites, const GraphNode& node, const Point& toward, bool positive)
{
    const std::vector<Point>* sites = SitesOf(nodeSites, &node);
    if (sites == nullptr) return nullptr;
    // A site exactly in line with the node and `toward` gives 0 and so counts as the non-positive
    // side.
    for (const Point& site : *sites)
        if ((CrossAt(PositionOf(node), toward, site) > 0) == positive) return &site;
    return nullptr;
}

// A corner has no site of its own: it takes the site of its neighbour on the side of
// the neighbour's one diagram edge that faces it.
void AssignCornerSite(NodeSites& nodeSites, GraphNode& corner, const GraphNode& neighbour, int32_t direction)
{
    const std::vector<Point>* sites = SitesOf(nodeSites, &neighbour);
    // The neighbour must still have only its diagram edge, so corners get their sites before
    // AddBorderEdges connects anything. On a side with just two corners the neighbour has no edge
    // yet, and the corner gets no site here.
    if (sites == nullptr || sites->empty() || neighbour.Degree() != 1) return;
    const Point toward = FirstNodeEdge(neighbour)->PointNextTo(&neighbour);
    if (const Point* site = SiteOnSide(nodeSites, neighbour, toward, direction > 0)) {
        const Point chosen = *site;
        AddSite(nodeSites[&corner], chosen);
    }
}

// Joins the nodes of one map side with border edges, each added to the region of the
// site it bounds.
void AddBorderEdges(RegionBuilder& builder, const NodeSites& nodeSites, const std::vector<GraphNode*>& side,
                    int32_t direction)
{
    if (side.size() < 2) return;
    TerrainGraph& regions = *builder.regionGraph;
    // The first stretch is handled apart from the loop, since it starts at a corner, which has no
    // diagram edge to tell its sides by.
    GraphEdge* edge = ConnectEdge(*side[0], *side[1], regions, std::make_unique<OutdoorEdge>());
    const Point* site = nullptr;
    if (side.size() == 2) {
        // No diagram edge reaches this side: the one region that touches both ends.
        const std::vector<Point>* first = SitesOf(nodeSites, side[0]);
        const std::vector<Point>* second = SitesOf(nodeSites, side[1]);
        if (first != nullptr && second != nullptr)
            for (const Point& s : *first)
                if (std::find(second->begin(), second->end(), s) != second->end()) {
                    site = &s;
                    break;
                }
    } else {
        // Here the cross product is taken from the far end p of the diagram edge, which flips its
        // sign compared with SiteOnSide and so picks the site towards side[0]. On the left side
        // with direction 1, m = (0,10), p = (5,10) and sites (2,5) and (2,15), the site (2,5)
        // gives 25 and is taken.
        const GraphNode& m = *side[1];
        const Point p = FirstNodeEdge(m)->PointNextTo(&m);
        const std::vector<Point>* sites = SitesOf(nodeSites, &m);
        if (sites != nullptr)
            for (const Point& s : *sites)
                if ((CrossAt(p, PositionOf(m), s) > 0) == (direction > 0)) {
                    site = &s;
                    break;
                }
    }
    // The edge enters siteEdges but not edgeSites. That absence is how the walk in
    // InsertRegionCrossings recognises the map's border.
    if (site != nullptr) builder.siteEdges[*site].push_back(edge);
    // Each inner node is joined to the next one, and the stretch goes to the site on the later
    // side of the node's diagram edge. With m = (0,10) and sites (2,5) and (2,15) as above, that
    // is (2,15).
    for (size_t i = 1; i + 1 < side.size(); ++i) {
        GraphNode& node = *side[i];
        GraphEdge* border = ConnectEdge(node, *side[i + 1], regions, std::make_unique<OutdoorEdge>());
        const Point g = FirstNodeEdge(node)->PointNextTo(&node);
        if (const Point* s = SiteOnSide(nodeSites, node, g, direction > 0)) builder.siteEdges[*s].push_back(border);
    }
}

Point Along(const Point& a, const Point& b, float t)
{
    return {RoundToInt(static_cast<float>(a.x) + (static_cast<float>(b.x) - static_cast<float>(a.x)) * t),
            RoundToInt(static_cast<float>(a.y) + (static_cast<float>(b.y) - static_cast<float>(a.y)) * t)};
}

bool ByEnds(const GraphEdge* e, const GraphEdge* f)
{
    // Ordering by coordinates instead of by pointer keeps the order independent of where the edges
    // were allocated, and with it which border a walk meets first.
    const auto key = [](const GraphEdge* g) { return std::tuple(g->first->x, g->first->y, g->second->x, g->second->y); };
    return key(e) < key(f);
}

// A PointRef names a list and an index, so it outlives the reallocation of a growing list.
// edgeRefs groups crossings by the border they lie on, and siteRefs groups the starts of chords by
// the region they cut. scratch owns the crossings that are not inserted into any edge, so the
// state must live until the last pass is over.
struct JitterState {
    std::unordered_map<const GraphEdge*, std::vector<PointRef>> edgeRefs;
    std::unordered_map<Point, std::vector<PointRef>, PointHash> siteRefs;
    std::vector<Point> scratch;
};

// Pass 1: the crossings of one edge's segments with the region borders.
void InsertRegionCrossings(RegionBuilder& builder, JitterState& state, GraphEdge& edge)
{
    const size_t borders = builder.regionGraph->edges.size();
    // The bound is read anew each round because the loop inserts points into the edge. Insertions
    // go at or after b, so indexes recorded for earlier segments stay valid.
    for (size_t b = 0; b < edge.points.size() + 1;) {
        const Point start = ChainPoint(edge, static_cast<int32_t>(b));
        const Point end = ChainPoint(edge, static_cast<int32_t>(b + 1));
        Point current = start;
        std::vector<Point> crossings;
        std::vector<const GraphEdge*> crossed;
        const GraphEdge* last = nullptr;
        for (;;) {
            // A walk cannot cross more borders than there are.
            if (crossed.size() > borders) FailGeneration(L"Voronoi region walk does not end");
            // The walk starts in the region of the segment's start, so both ends must be sites
            // that BuildVoronoiRegions has registered.
            std::vector<GraphEdge*>& region = builder.siteEdges[current];
            if (region.empty()) FailGeneration(L"Voronoi region is empty!?");
            std::sort(region.begin(), region.end(), ByEnds);
            const GraphEdge* found = nullptr;
            float t = 0.0f;
            for (const GraphEdge* border : region) {
                // The walk stands on the border it has just crossed and would otherwise meet it
                // again at once.
                if (border == last) continue;
                if (SegmentsMeet(start, end, PositionOf(*border->first), PositionOf(*border->second), t)) {
                    found = border;
                    break;
                }
            }
            // A segment of no length, or a crossing lost at a region corner, ends here;
            // so does a walk that reaches the map's border.
            const auto sites = found == nullptr ? builder.edgeSites.end() : builder.edgeSites.find(found);
            if (sites == builder.edgeSites.end()) break;
            crossings.push_back(Along(start, end, t));
            crossed.push_back(found);
            // The walk steps over the border into the other site's region: from A, a border
            // between A and B leads to B. It ends once that is the region of the segment's end.
            current = current == sites->second.first ? sites->second.second : sites->second.first;
            last = found;
            if (current == end) break;
        }

        std::vector<PointRef> refs;
        if (crossings.size() >= 2) {
            edge.points.insert(edge.points.begin() + static_cast<ptrdiff_t>(b), crossings.begin(), crossings.end());
            // The references are made after the insertion, so their indexes already count the new
            // points.
            for (size_t i = 0; i < crossings.size(); ++i) refs.push_back({&edge.points, b + i});
        } else if (crossings.size() == 1) {
            state.scratch.push_back(crossings[0]);
            refs.push_back({&state.scratch, state.scratch.size() - 1});
        }
        for (size_t i = 0; i < refs.size(); ++i) {
            state.edgeRefs[crossed[i]].push_back(refs[i]);
            if (i + 1 == refs.size()) continue;
            const auto& mine = builder.edgeSites.at(crossed[i]);
            const auto& next = builder.edgeSites.at(crossed[i + 1]);
            const bool aShared = mine.first == next.first || mine.first == next.second;
            // Two consecutive crossings enclose one region, whose site is the one their borders
            // share. A segment from A to D through B and C crosses A|B, B|C and C|D; the first
            // crossing is filed under B, the second under C, and the last starts no chord.
            state.siteRefs[aShared ? mine.first : mine.second].push_back(refs[i]);
        }
        // One crossing stays off the edge, yet counts: the next segment is passed over.
        b += crossings.size() + 1;
    }
}

// Pass 4: the crossings on one border spread between their neighbours along it.
void SpreadBoundaryCrossings(JitterState& state, const GraphEdge& border)
{
    const auto found = state.edgeRefs.find(&border);
    if (found == state.edgeRefs.end()) return;
    std::vector<PointRef>& refs = found->second;
    // On a straight border, ordering by x and then y is the order along the border, so neighbours
    // in the list are neighbours on the line.
    std::stable_sort(refs.begin(), refs.end(), [](const PointRef& a, const PointRef& b) { return Below(a.Get(), b.Get()); });
    Point low = PositionOf(*border.first);
    Point high = PositionOf(*border.second);
    if (Below(high, low)) std::swap(low, high);
    std::vector<Point> line{low};
    for (const PointRef& ref : refs) line.push_back(ref.Get());
    line.push_back(high);
    std::vector<Point> moved;
    for (size_t i = 1; i + 1 < line.size(); ++i) {
        // The draw is kept, though its share of the spread comes to nothing.
        const uint32_t drawn = Utility::RandomBelow(1024) >> 10;
        // A draw below 1024 shifted by 10 bits is 0, so t stays at 0.1. On a border from x = 0 to
        // x = 100 with crossings at 40 and 60, the first moves to 6, a tenth of the way from 0 to
        // 60, and the second to 46, a tenth of the way from 40 to 100.
        const float t = 0.1f + 0.8f * static_cast<float>(drawn);
        const Point before = line[i - 1];
        const Point after = line[i + 1];
        moved.push_back({RoundToInt(static_cast<float>(before.x) + static_cast<float>(Sub32(after.x, before.x)) * t),
                         RoundToInt(static_cast<float>(before.y) + static_cast<float>(Sub32(after.y, before.y)) * t)});
    }
    // The results are written back only now, so each one was computed from its neighbours' old
    // places. Writing through the reference changes the edge's own point or the scratch copy.
    for (size_t i = 0; i < refs.size(); ++i) refs[i].Get() = moved[i];
}

// The intersection of the segment's line with the chord's line, (-1, -1) when parallel.
Point IntersectLines(const Point& start, const Point& end, const Point& p, const Point& q)
{
    const auto f = [](int32_t v) { return static_cast<float>(v); };
    const float denominator = f(Sub32(end.x, start.x)) * f(Sub32(q.y, p.y)) - f(Sub32(end.y, start.y)) * f(Sub32(q.x, p.x));
    if (denominator == 0.0f) return {-1, -1};
    // t runs along start to end and is not limited to 0..1. For start (0,0), end (10,0), p (4,-2)
    // and q (4,2) it is 16 / 40 = 0.4, which gives (4,0).
    const float t =
        (f(Sub32(start.y, p.y)) * f(Sub32(q.x, p.x)) - f(Sub32(start.x, p.x)) * f(Sub32(q.y, p.y))) / denominator;
    return {RoundToInt(f(start.x) + f(Sub32(end.x, start.x)) * t), RoundToInt(f(start.y) + f(Sub32(end.y, start.y)) * t)};
}

using Segment = std::pair<Point, Point>;

// Keeps the parts of the segments on the site's side of the chord, closing the cut.
void ClipRegionByChord(std::vector<Segment>& segments, const Point& start, const Point& end, const Point& site)
{
    const Point d = Minus(end, start);
    // The sign of the site's cross product defines which side is kept; points on the chord's line
    // count with the side that gives zero or less.
    const bool siteSide = Cross(d, Minus(site, start)) <= 0;
    const auto inside = [&](const Point& p) { return (Cross(d, Minus(p, start)) <= 0) == siteSide; };
    std::vector<Segment> kept;
    std::vector<Point> cuts;
    for (const auto& [p, q] : segments) {
        const bool pIn = inside(p);
        const bool qIn = inside(q);
        if (pIn && qIn) {
            kept.push_back({p, q});
        } else if (pIn || qIn) {
            const Point cut = IntersectLines(start, end, p, q);
            cuts.push_back(cut);
            kept.push_back(pIn ? Segment{p, cut} : Segment{cut, q});
        }
    }
    // A line through a convex region cuts its outline twice, and joining the cuts closes it again.
    // A square from 0 to 10 cut at x = 4 with the site at (7,5) loses its left side, has two sides
    // shortened to 4..10 and gains the segment from (4,0) to (4,10).
    if (cuts.size() == 2) kept.push_back({cuts[0], cuts[1]});
    segments = std::move(kept);
}

// Whether the segment lies on the map border next to the site's cell.
bool IsBorderSegmentOfCell(const Segment& s, const TerrainGraph& graph, const Point& site)
{
    const auto width = static_cast<int32_t>(graph.width);
    const auto height = static_cast<int32_t>(graph.height);
    const auto resX = static_cast<int32_t>(graph.xResolution);
    const auto resY = static_cast<int32_t>(graph.yResolution);
    if (resX == 0 || resY == 0) return false;
    // Scales the site's position to a cell: with a width of 8 and a resolution of 256, x = 40 lies
    // in column 1.
    const int32_t column = Div32(Mul32(site.x, width), resX);
    const int32_t row = Div32(Mul32(site.y, height), resY);
    const auto [p, q] = s;
    // The first test that applies decides alone, so a site in the corner cell of column 0 and row
    // 0 is compared only with the x = 0 border.
    if (column == 0) return p.x == 0 && q.x == 0;
    if (row == 0) return p.y == 0 && q.y == 0;
    if (column == width - 1) return p.x == resX - 1 && q.x == resX - 1;
    if (row == height - 1) return p.y == resY - 1 && q.y == resY - 1;
    return false;
}

}  // namespace

GraphNode* FindNodeAt(const TerrainGraph& graph, Point at)
{
    for (const auto& node : graph.nodes)
        if (PositionOf(*node) == at) return node.get();
    return nullptr;
}

GraphNode* FindNearestNode(const TerrainGraph& graph, Point at)
{
    GraphNode* nearest = nullptr;
    int64_t best = 0;
    for (const auto& node : graph.nodes) {
        // The differences are widened to 64 bits before squaring, as the squares of large
        // coordinates would overflow 32 bits.
        const int64_t dx = int64_t(node->x) - at.x;
        const int64_t dy = int64_t(node->y) - at.y;
        const int64_t distance = dx * dx + dy * dy;
        // On equal distance the earlier node stays; a graph without nodes gives null.
        if (nearest == nullptr || distance < best) {
            nearest = node.get();
            best = distance;
        }
        if (distance == 0) break;
    }
    return nearest;
}

void BuildVoronoiRegions(RegionBuilder& builder, OutdoorGenerator& generator)
{
    builder.generator = &generator;
    builder.graph = generator.graph;
    OutdoorGraph& graph = *builder.graph;
    // Without nodes no region graph is created here, and JitterInRegions does nothing when there
    // is none.
    if (graph.nodes.empty()) return;
    builder.regionGraph = std::make_unique<OutdoorGraph>();
    OutdoorGraph& regions = *builder.regionGraph;
    regions.width = graph.width;
    regions.height = graph.height;
    regions.xResolution = graph.xResolution;
    regions.yResolution = graph.yResolution;

    std::vector<Point> sites;
    std::vector<float> xs;
    std::vector<float> ys;
    // The three lists grow together, so the site numbers the sweep reports are valid indexes into
    // `sites`.
    const auto addSite = [&](const Point& p) {
        sites.push_back(p);
        xs.push_back(static_cast<float>(p.x) / static_cast<float>(graph.xResolution));
        ys.push_back(static_cast<float>(p.y) / static_cast<float>(graph.yResolution));
    };
    graph.ForEachNode([&](GraphNode& node) { addSite(PositionOf(node)); });
    for (const auto& edge : graph.edges)
        for (const Point& p : edge->points) addSite(p);

    VoronoiSweep sweep;
    sweep.GenerateVoronoi(xs.data(), ys.data(), static_cast<int32_t>(xs.size()));
    const int32_t right = Sub32(static_cast<int32_t>(graph.xResolution), 1);
    const int32_t far = Sub32(static_cast<int32_t>(graph.yResolution), 1);
    // Multiplying by the resolution less one puts 1.0 on the last grid position: with a resolution
    // of 256, the range 0..1 becomes 0..255.
    const auto toGrid = [&](float x, float y) {
        return Point{RoundToInt(x * static_cast<float>(right)), RoundToInt(y * static_cast<float>(far))};
    };
    for (const Utility::PointF& vertex : sweep.VertexPoints()) {
        const Point at = toGrid(vertex.x, vertex.y);
        // Vertices that round to the same grid position share one region node.
        if (FindNodeAt(regions, at) == nullptr) regions.AddNode(at);
    }

    NodeSites nodeSites;
    for (const VoronoiEdge& e : sweep.Edges()) {
        // Edge ends are snapped to an existing region node, so borders meet in shared nodes even
        // where rounding has moved or merged the vertices.
        GraphNode* q = FindNearestNode(regions, toGrid(e.x1, e.y1));
        GraphNode* r = FindNearestNode(regions, toGrid(e.x2, e.y2));
        if (q == nullptr || r == nullptr) FailGeneration(L"Voronoi creation failed!?");
        // An edge whose ends snapped to one node has no length left, and a pair of nodes already
        // joined gets no second border. Either way the edge adds nothing to the site maps.
        if (q == r || std::any_of(q->edges.begin(), q->edges.end(),
                                  [r](const GraphEdge* g) { return g != nullptr && (g->first == r || g->second == r); }))
            continue;
        GraphEdge* border = ConnectEdge(*q, *r, regions, std::make_unique<OutdoorEdge>());
        const Point a = sites.at(static_cast<size_t>(e.site0));
        const Point b = sites.at(static_cast<size_t>(e.site1));
        builder.siteEdges[a].push_back(border);
        builder.siteEdges[b].push_back(border);
        for (GraphNode* end : {q, r}) {
            AddSite(nodeSites[end], a);
            AddSite(nodeSites[end], b);
        }
        builder.edgeSites[border] = {a, b};
    }

    // The corners are added only after the diagram edges are connected, so that FindNearestNode
    // cannot snap an edge end to one of them.
    for (const Point corner : {Point{0, 0}, Point{0, far}, Point{right, 0}, Point{right, far}}) regions.AddNode(corner);
    std::vector<GraphNode*> leftSide, rightSide, nearSide, farSide;
    // x and y are tested separately, so a corner lands in two lists, as (0,0) does in leftSide and
    // nearSide. Sorting then puts the corners at the two ends of each side.
    for (const auto& node : regions.nodes) {
        if (node->x == right) rightSide.push_back(node.get());
        else if (node->x == 0) leftSide.push_back(node.get());
        if (node->y == far) farSide.push_back(node.get());
        else if (node->y == 0) nearSide.push_back(node.get());
    }
    const auto byY = [](const GraphNode* a, const GraphNode* b) { return a->y < b->y; };
    const auto byX = [](const GraphNode* a, const GraphNode* b) { return a->x < b->x; };
    std::stable_sort(leftSide.begin(), leftSide.end(), byY);
    std::stable_sort(rightSide.begin(), rightSide.end(), byY);
    std::stable_sort(nearSide.begin(), nearSide.end(), byX);
    std::stable_sort(farSide.begin(), farSide.end(), byX);

    // Each pair holds the sign for the first and for the last corner of a side. The signs swap
    // between opposite sides because the map's interior lies on the other hand when both are
    // walked in rising order.
    const std::pair<std::vector<GraphNode*>*, std::array<int32_t, 2>> corners[] = {
        {&leftSide, {-1, 1}}, {&rightSide, {1, -1}}, {&nearSide, {1, -1}}, {&farSide, {-1, 1}}};
    for (const auto& [side, directions] : corners) {
        const std::vector<GraphNode*>& list = *side;
        // A map one unit wide puts every corner on one side.
        if (list.size() < 2) continue;
        AssignCornerSite(nodeSites, *list[0], *list[1], directions[0]);
        AssignCornerSite(nodeSites, *list[list.size() - 1], *list[list.size() - 2], directions[1]);
    }
    AddBorderEdges(builder, nodeSites, leftSide, 1);
    AddBorderEdges(builder, nodeSites, rightSide, -1);
    AddBorderEdges(builder, nodeSites, nearSide, -1);
    AddBorderEdges(builder, nodeSites, farSide, 1);
}

void JitterInRegions(RegionBuilder& builder)
{
    if (!builder.regionGraph) return;
    OutdoorGraph& graph = *builder.graph;
    JitterState state;
    // Crossings are collected for every edge before anything moves, as the walk looks up regions
    // by the original site positions.
    for (const auto& edge : graph.edges) InsertRegionCrossings(builder, state, *edge);
    for (const auto& node : graph.nodes) {
        auto& outdoor = static_cast<OutdoorNode&>(*node);
        const Point at = PositionOf(outdoor);
        const Point offset = RandomPointInRegion(builder.siteEdges[at], state.siteRefs[at], graph, at);
        // The offset is drawn before the constraints are looked at, so a node that is held on an
        // axis still uses up its random draws.
        if (!outdoor.xConstraint) outdoor.x = Add32(outdoor.x, offset.x);
        if (!outdoor.yConstraint) outdoor.y = Add32(outdoor.y, offset.y);
    }
    for (const auto& edge : graph.edges)
        for (Point& point : edge->points) {
            const auto region = builder.siteEdges.find(point);
            // Crossings inserted by the first pass are normally no sites and have no region; they
            // are left for SpreadBoundaryCrossings.
            if (region == builder.siteEdges.end()) continue;
            const Point at = point;
            point = Plus(at, RandomPointInRegion(region->second, state.siteRefs[at], graph, at));
        }
    // Spreading comes last because the node and point passes above read the crossings as chords at
    // their original places.
    for (const auto& border : builder.regionGraph->edges) SpreadBoundaryCrossings(state, *border);
}

Point RandomPointInRegion(const std::vector<GraphEdge*>& region, const std::vector<PointRef>& chords,
                          const TerrainGraph& graph, Point site)
{
    if (region.empty()) return {0, 0};
    std::vector<Segment> segments;
    for (const GraphEdge* border : region) segments.push_back({PositionOf(*border->first), PositionOf(*border->second)});
    for (const PointRef& chord : chords) {
        // A chord runs from its crossing to the next point in the same list, so a reference to the
        // last entry has no chord to cut with.
        if (chord.index + 1 >= chord.list->size()) continue;
        ClipRegionByChord(segments, chord.Get(), (*chord.list)[chord.index + 1], site);
    }

    std::vector<uint32_t> weights;
    for (const Segment& s : segments) {
        if (IsBorderSegmentOfCell(s, graph, site)) {
            // Next to the map's border only the border's own triangle is drawn from.
            std::fill(weights.begin(), weights.end(), 0u);
            // One weight of 1 among zeros makes the total 1, so the draw below can only land on
            // this segment.
            weights.push_back(1);
            weights.resize(segments.size(), 0u);
            break;
        }
        const int64_t area = CrossAt(site, s.first, s.second);
        // The weight is the area of the triangle between the site and the segment, so larger
        // triangles are drawn more often. Site (0,0) with the ends (4,0) and (0,4) gives 16 / 2 =
        // 8.
        weights.push_back(static_cast<uint32_t>((area < 0 ? -area : area) / 2));
    }
    uint32_t total = 0;
    for (const uint32_t w : weights) total += w;
    const uint32_t r = Utility::RandomBelow(total);
    size_t chosen = segments.size();
    uint32_t running = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        running += weights[i];
        // With weights 8 and 2 the draw is 0 to 9: values 0 to 7 choose the first triangle, 8 and
        // 9 the second. A weight of 0 is never chosen, since it does not raise the running sum.
        if (running > r) {
            chosen = i;
            break;
        }
    }
    // A degenerate region leaves nothing to choose.
    if (chosen == segments.size()) return {0, 0};

    float u = static_cast<float>(Utility::RandomBelow(1024)) / 1024.0f;
    float v = static_cast<float>(Utility::RandomBelow(1024)) / 1024.0f;
    // Pairs beyond the diagonal are folded back so that the point stays in the triangle: u = 0.75
    // and v = 0.5 become 0.25 and 0.5.
    if (u + v > 1.0f) {
        u = 1.0f - u;
        v = 1.0f - v;
    }
    const auto& [p, q] = segments[chosen];
    // The factor 0.8 keeps the point at most four fifths of the way from the site to the border
    // segment. The result is an offset for the caller to add: for site (100,100), p (110,100), q
    // (100,120), u = 0.5 and v = 0.25 it is (4,4).
    const auto offset = [&](int32_t qd, int32_t pd) {
        return RoundToInt(0.8f * static_cast<float>(qd) * v + 0.8f * static_cast<float>(pd) * u);
    };
    return {offset(Sub32(q.x, site.x), Sub32(p.x, site.x)), offset(Sub32(q.y, site.y), Sub32(p.y, site.y))};
}

}  // namespace Terrain::Generation::Outdoor
