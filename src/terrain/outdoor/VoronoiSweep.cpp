// Fortune's sweep in single precision over the unit square: site and circle events, the
// bisectors they make, and the clipping of each finished bisector to the square with
// the adjacency of the vertices it joins.
#include "terrain/outdoor/VoronoiSweep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <optional>

namespace Terrain::Generation::Outdoor {

namespace {

// Used both as half-edge sides and as array indices; Right - side gives the opposite one.
constexpr int Left = 0;
constexpr int Right = 1;
constexpr float BoxLow = 0.0f;
constexpr float BoxHigh = 1.0f;

// A site (number = its input index) or a vertex (number = its vertex number).
struct SweepPoint {
    float x = 0.0f;
    float y = 0.0f;
    int32_t number = -1;
};

// The bisector a·x + b·y = c of two sites, with a = 1 or b = 1.
struct Bisector {
    // One coefficient is set to exactly 1, which is why later code may test a == 1.0f without a
    // tolerance.
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    // An end stays null until a circle event reaches it, and a null end means the line is open
    // there.
    std::array<const SweepPoint*, 2> ends{};
    // Sites in sweep order: regions[Right] is never lower than regions[Left]. RightOf and
    // Intersect depend on this.
    std::array<const SweepPoint*, 2> regions{};
};

// Serves as a node of the beach line through left and right, and as a queue entry through
// nextEvent. The two fixed ends of the beach line and the bucket heads have no edge, so code that
// reads `edge` must rule them out first.
struct HalfEdge {
    HalfEdge* left = nullptr;
    HalfEdge* right = nullptr;
    Bisector* edge = nullptr;
    // The circle event waiting on this half-edge: its vertex-to-be and priority.
    HalfEdge* nextEvent = nullptr;
    Utility::PointF vertex;
    float ystar = 0.0f;
    bool queued = false;
    int side = Left;
    // The hash may still point at a removed half-edge, so it is only flagged, and HashEntry drops
    // the stale pointer later.
    bool deleted = false;
};

// Objects that keep their addresses until the sweep ends, taken from blocks.
template <class T> class Pool {
public:
    explicit Pool(size_t block) : block_(block) {}
    T& New()
    {
        // Both pointers start as null, so the first call allocates too. When blocks_ grows it
        // moves only the owning pointers, not the objects.
        if (next_ == end_) {
            // Default-initialised: each object gets its member defaults, nothing more.
            blocks_.push_back(std::make_unique_for_overwrite<T[]>(block_));
            next_ = blocks_.back().get();
            end_ = next_ + block_;
        }
        return *next_++;
    }

private:
    size_t block_;
    T* next_ = nullptr;
    T* end_ = nullptr;
    std::vector<std::unique_ptr<T[]>> blocks_;
};

// A numbered vertex with up to three neighbouring vertex numbers.
struct VertexEntry {
    const SweepPoint* point = nullptr;
    std::array<int32_t, 3> neighbours{};
    uint8_t count = 0;
};

template <class P, class Q> float Distance(const P& p, const Q& q)
{
    const float dx = p.x - q.x;
    const float dy = p.y - q.y;
    return std::sqrt(dx * dx + dy * dy);
}

// (value - low) · scale as a bucket index in [0, count), scale being count / range.
// Any index that grows with the value serves: buckets only speed up the searches, the
// order within and across them is the values' own.
int32_t Bucket(float value, float low, float scale, int32_t count)
{
    // If all values are equal, the range is 0 and the scale infinite, which can give NaN here. For
    // low 0, range 2 and 8 buckets the scale is 4: 0.6 lands in bucket 2, and 2.0 is pulled back
    // from 8 to 7.
    const float at = (value - low) * scale;
    // Below the range and NaN go to the first bucket, beyond it to the last.
    if (!(at >= 1.0f)) return 0;
    if (at >= static_cast<float>(count - 1)) return count - 1;
    return static_cast<int32_t>(at);
}

// Holds the state of one run. The beach line is a linked list of half-edges, searched through
// hash_ by x, while events_ queues circle events by height. Members point at each other and into
// `sites`, so neither the object nor that vector may move or be reordered during the run.
class Sweep {
public:
    Sweep(std::vector<SweepPoint>& sites, float minX, float maxX, float minY, float maxY)
        : sites_(sites), minX_(minX), minY_(minY),
          bisectors_(BlockSize(sites.size())), halfEdges_(BlockSize(sites.size())), points_(BlockSize(sites.size()))
    {
        // Table sizes grow with the square root of the site count: 96 sites give size 10, so 20
        // hash buckets and 40 event buckets. The size is at least 2, which keeps the first and
        // last hash buckets distinct.
        const auto size = static_cast<int32_t>(std::sqrt(static_cast<double>(sites.size() + 4)));
        vertices_.reserve(4 * sites.size());
        clipped_.reserve(3 * sites.size());
        hash_.assign(static_cast<size_t>(2 * size), nullptr);
        events_.assign(static_cast<size_t>(4 * size), HalfEdge{});
        scaleX_ = static_cast<float>(hash_.size()) / (maxX - minX);
        scaleY_ = static_cast<float>(events_.size()) / (maxY - minY);
        hash_.front() = &leftEnd_;
        hash_.back() = &rightEnd_;
        leftEnd_.right = &rightEnd_;
        rightEnd_.left = &leftEnd_;
    }

    // Needs at least one site, with all of them sorted by y and then x.
    void Run(std::vector<VoronoiEdge>& edges, std::vector<Utility::PointF>& vertexPoints)
    {
        size_t next = 0;
        // The lowest site makes no event of its own. It is the region next to the beach line's
        // fixed ends, where there is no bisector to ask.
        bottom_ = &sites_[next++];
        const SweepPoint* site = next < sites_.size() ? &sites_[next++] : nullptr;
        for (;;) {
            const HalfEdge* first = eventCount_ > 0 ? FirstEvent() : nullptr;
            // Whichever comes first in sweep order is handled. At equal height the smaller x wins,
            // and a full tie goes to the circle event.
            if (site != nullptr &&
                (first == nullptr || site->y < first->ystar || (site->y == first->ystar && site->x < first->vertex.x))) {
                SiteEvent(*site);
                site = next < sites_.size() ? &sites_[next++] : nullptr;
            } else if (first != nullptr) {
                CircleEvent();
            } else {
                break;
            }
        }
        // Half-edges still on the beach line belong to bisectors with an open end, which SetEnd
        // has therefore not clipped.
        for (HalfEdge* he = leftEnd_.right; he != &rightEnd_; he = he->right) Clip(*he->edge);

        std::reverse(clipped_.begin(), clipped_.end());
        edges = std::move(clipped_);
        // A vertex where three recorded bisectors meet has three neighbours, and a cut end made by
        // Clip has one. A circle vertex outside the square is replaced by cut ends and stays at
        // zero, so it is left out.
        for (const VertexEntry& vertex : vertices_)
            if (vertex.count == 1 || vertex.count == 3) vertexPoints.push_back({vertex.point->x, vertex.point->y});
    }

private:
    // Half the site count, kept within 16 and 1024: 10 sites give 16, 100 give 50.
    static size_t BlockSize(size_t sites) { return std::clamp<size_t>(sites / 2, 16, 1024); }

    // The new site splits the arc above which it lies. One bisector enters the beach line as two
    // half-edges, with the new site's arc between them and the old arc on both outer sides.
    void SiteEvent(const SweepPoint& site)
    {
        HalfEdge* left = LeftBoundary(site);
        HalfEdge* right = left->right;
        Bisector& edge = Bisect(*RightRegion(*left), site);
        HalfEdge* lower = NewHalfEdge(edge, Left);
        Insert(left, lower);
        if (const auto p = Intersect(*left, *lower)) {
            // The old event must go before the new one is added, because it is found through the
            // ystar that AddEvent overwrites.
            RemoveEvent(*left);
            // The event is due when the sweep reaches the top of the circle around the vertex: a
            // vertex at y = 0.4 and 0.3 away from the site is due at 0.7.
            AddEvent(*left, *p, Distance(*p, site));
        }
        HalfEdge* upper = NewHalfEdge(edge, Right);
        Insert(lower, upper);
        if (const auto p = Intersect(*upper, *right)) AddEvent(*upper, *p, Distance(*p, site));
    }

    // The arc between two half-edges shrinks to a point. Both end in a new vertex, and one
    // bisector of the two outer sites takes their place.
    void CircleEvent()
    {
        HalfEdge* left = TakeFirstEvent();
        // The neighbours are read before the deletions below relink the list.
        HalfEdge* farLeft = left->left;
        HalfEdge* right = left->right;
        HalfEdge* farRight = right->right;
        const SweepPoint* bottom = LeftRegion(*left);
        const SweepPoint* top = RightRegion(*right);
        const SweepPoint* vertex = &NewVertex(left->vertex.x, left->vertex.y);
        SetEnd(*left->edge, left->side, *vertex);
        SetEnd(*right->edge, right->side, *vertex);
        Delete(*left);
        // The event of `left` was taken from the queue above, but `right` may still have one
        // waiting, which would later fire for a removed half-edge.
        RemoveEvent(*right);
        Delete(*right);
        int side = Left;
        // Keeps the higher site in regions[Right]. Swapping the sites turns the bisector round, so
        // the half that goes on upward is then the Right one.
        if (bottom->y > top->y) {
            std::swap(bottom, top);
            side = Right;
        }
        Bisector& edge = Bisect(*bottom, *top);
        HalfEdge* bisector = NewHalfEdge(edge, side);
        Insert(farLeft, bisector);
        // The new bisector starts at this vertex, so its other end, opposite to the growing side,
        // is already known.
        SetEnd(edge, Right - side, *vertex);
        if (const auto p = Intersect(*farLeft, *bisector)) {
            RemoveEvent(*farLeft);
            AddEvent(*farLeft, *p, Distance(*p, *bottom));
        }
        if (const auto p = Intersect(*bisector, *farRight)) AddEvent(*bisector, *p, Distance(*p, *bottom));
    }

    Bisector& Bisect(const SweepPoint& s1, const SweepPoint& s2)
    {
        Bisector& e = bisectors_.New();
        e.regions = {&s1, &s2};
        const float dx = s2.x - s1.x;
        const float dy = s2.y - s1.y;
        // The line passes through the midpoint at a right angle to the joining segment. Sites
        // (0.2, 0.5) and (0.6, 0.7) give c = 0.28, and after division by dx = 0.4 the line x +
        // 0.5y = 0.7, which holds the midpoint (0.4, 0.6).
        e.c = s1.x * dx + s1.y * dy + (dx * dx + dy * dy) * 0.5f;
        if (dx == 0.0f && dy == 0.0f) {
            // Two sites at one place: no bisector exists; any line does, as clipping drops it.
            e.a = 0.0f;
            e.b = 1.0f;
            e.c = s1.y;
        } else if (std::fabs(dx) > std::fabs(dy)) {
            e.a = 1.0f;
            e.b = dy / dx;
            e.c /= dx;
        } else {
            e.b = 1.0f;
            e.a = dx / dy;
            e.c /= dy;
        }
        return e;
    }

    HalfEdge* NewHalfEdge(Bisector& edge, int side)
    {
        HalfEdge& he = halfEdges_.New();
        he.edge = &edge;
        he.side = side;
        return &he;
    }

    // Beach line.
    static void Insert(HalfEdge* after, HalfEdge* he)
    {
        // The new half-edge copies after->right before that link is overwritten.
        he->left = after;
        he->right = after->right;
        after->right->left = he;
        after->right = he;
    }
    static void Delete(HalfEdge& he)
    {
        he.left->right = he.right;
        he.right->left = he.left;
        he.deleted = true;
    }
    const SweepPoint* LeftRegion(const HalfEdge& he) const
    {
        // Only the fixed ends have no edge; beyond them lies the lowest site's region.
        if (he.edge == nullptr) return bottom_;
        return he.edge->regions[he.side == Left ? Left : Right];
    }
    const SweepPoint* RightRegion(const HalfEdge& he) const
    {
        if (he.edge == nullptr) return bottom_;
        return he.edge->regions[he.side == Left ? Right : Left];
    }
    HalfEdge* HashEntry(int32_t bucket)
    {
        // The search in LeftBoundary steps outwards both ways and may leave the table on one side
        // before it finds an entry on the other.
        if (bucket < 0 || bucket >= static_cast<int32_t>(hash_.size())) return nullptr;
        HalfEdge* he = hash_[static_cast<size_t>(bucket)];
        if (he != nullptr && he->deleted) {
            hash_[static_cast<size_t>(bucket)] = nullptr;
            return nullptr;
        }
        return he;
    }
    // The half-edge of the beach line just left of the point.
    HalfEdge* LeftBoundary(const SweepPoint& p)
    {
        const auto size = static_cast<int32_t>(hash_.size());
        const int32_t bucket = Bucket(p.x, minX_, scaleX_, size);
        HalfEdge* he = HashEntry(bucket);
        // The two ends of the hash hold the beach line's fixed ends, so this stops.
        for (int32_t i = 1; he == nullptr; ++i) {
            he = HashEntry(bucket - i);
            if (he == nullptr) he = HashEntry(bucket + i);
        }
        // The hash only gives a starting point. From there the walk goes right until a boundary no
        // longer has the point on its right and then steps back one, or goes left until one does.
        // The fixed ends are tested first because RightOf reads the edge.
        if (he == &leftEnd_ || (he != &rightEnd_ && RightOf(*he, p))) {
            do he = he->right;
            while (he != &rightEnd_ && RightOf(*he, p));
            he = he->left;
        } else {
            do he = he->left;
            while (he != &leftEnd_ && !RightOf(*he, p));
        }
        // The first and last buckets keep the fixed ends, without which the search above might not
        // stop.
        if (bucket > 0 && bucket < size - 1) hash_[static_cast<size_t>(bucket)] = he;
        return he;
    }
    // Whether the point lies right of the half-edge's arc boundary.
    static bool RightOf(const HalfEdge& he, const SweepPoint& p)
    {
        const Bisector& e = *he.edge;
        const SweepPoint& top = *e.regions[Right];
        const bool rightOfSite = p.x > top.x;
        // A Left half-edge lies left of its upper site and a Right one right of it, so the site's
        // x alone settles these two cases.
        if (rightOfSite && he.side == Left) return true;
        if (!rightOfSite && he.side == Right) return false;
        bool above = false;
        if (e.a == 1.0f) {
            const float dyp = p.y - top.y;
            const float dxp = p.x - top.x;
            bool fast = false;
            // First a cheap comparison with straight lines. Only when it leaves the answer open is
            // the parabola itself evaluated below.
            if ((!rightOfSite && e.b < 0.0f) || (rightOfSite && e.b >= 0.0f)) {
                above = dyp >= e.b * dxp;
                fast = above;
            } else {
                above = p.x + p.y * e.b > e.c;
                if (e.b < 0.0f) above = !above;
                if (!above) fast = true;
            }
            if (!fast) {
                const float dxs = top.x - e.regions[Left]->x;
                above = e.b * (dxp * dxp - dyp * dyp) < dxs * dyp * (1.0f + 2.0f * dxp / dxs + e.b * e.b);
                if (e.b < 0.0f) above = !above;
            }
        } else {
            // yl is the bisector's height at the point's x. The comparison asks whether the point
            // lies further above it than the upper site is away, in squares to save the roots: 0.5
            // against offsets 0.3 and 0.3 gives 0.25 > 0.18, so true.
            const float yl = e.c - e.a * p.x;
            const float t1 = p.y - yl;
            const float t2 = p.x - top.x;
            const float t3 = yl - top.y;
            above = t1 * t1 > t2 * t2 + t3 * t3;
        }
        return he.side == Left ? above : !above;
    }
    // Where the bisectors of two neighbouring half-edges meet, when that point lies on
    // the correct side of the lower of the two sites they were made for.
    static std::optional<Utility::PointF> Intersect(const HalfEdge& h1, const HalfEdge& h2)
    {
        const Bisector* e1 = h1.edge;
        const Bisector* e2 = h2.edge;
        // Half-edges with the same upper site bound that site's own arc from both sides and are
        // not intersected.
        if (e1 == nullptr || e2 == nullptr || e1->regions[Right] == e2->regions[Right]) return std::nullopt;
        const float d = e1->a * e2->b - e1->b * e2->a;
        // A determinant this close to zero means parallel lines.
        if (-1e-10f < d && d < 1e-10f) return std::nullopt;
        const float x = (e1->c * e2->b - e2->c * e1->b) / d;
        const float y = (e2->c * e1->a - e1->c * e2->a) / d;
        const SweepPoint& s1 = *e1->regions[Right];
        const SweepPoint& s2 = *e2->regions[Right];
        const bool firstLower = s1.y < s2.y || (s1.y == s2.y && s1.x < s2.x);
        const HalfEdge& he = firstLower ? h1 : h2;
        // The half-edge with the lower upper site decides, since it covers only one side of that
        // site's x.
        const bool rightOfSite = x >= (firstLower ? s1 : s2).x;
        if ((rightOfSite && he.side == Left) || (!rightOfSite && he.side == Right)) return std::nullopt;
        return Utility::PointF{x, y};
    }

    // Event queue.
    void AddEvent(HalfEdge& he, const Utility::PointF& vertex, float offset)
    {
        he.vertex = vertex;
        he.ystar = vertex.y + offset;
        he.queued = true;
        HalfEdge* last = &events_[EventBucket(he)];
        while (HalfEdge* next = last->nextEvent) {
            // Each bucket is sorted by ystar and then by x, so its first entry is its earliest
            // event.
            if (!(he.ystar > next->ystar || (he.ystar == next->ystar && vertex.x > next->vertex.x))) break;
            last = next;
        }
        he.nextEvent = last->nextEvent;
        last->nextEvent = &he;
        ++eventCount_;
    }
    void RemoveEvent(HalfEdge& he)
    {
        if (!he.queued) return;
        // Works only while ystar is unchanged since AddEvent, as it leads back to the same bucket.
        HalfEdge* last = &events_[EventBucket(he)];
        while (last->nextEvent != nullptr && last->nextEvent != &he) last = last->nextEvent;
        if (last->nextEvent == &he) {
            last->nextEvent = he.nextEvent;
            --eventCount_;
        }
        he.queued = false;
    }
    size_t EventBucket(const HalfEdge& he)
    {
        const int32_t bucket = Bucket(he.ystar, minY_, scaleY_, static_cast<int32_t>(events_.size()));
        // Keeps lowestEvent_ at or below the first filled bucket. A removal may lower it as well,
        // and FirstEvent then climbs over the empty buckets.
        if (bucket < lowestEvent_) lowestEvent_ = bucket;
        return static_cast<size_t>(bucket);
    }
    // Must be called with at least one event queued, or the scan would run past the table.
    const HalfEdge* FirstEvent()
    {
        while (events_[static_cast<size_t>(lowestEvent_)].nextEvent == nullptr) ++lowestEvent_;
        return events_[static_cast<size_t>(lowestEvent_)].nextEvent;
    }
    HalfEdge* TakeFirstEvent()
    {
        // Relies on FirstEvent having just moved lowestEvent_ to a filled bucket, as Run does
        // before each circle event.
        HalfEdge& head = events_[static_cast<size_t>(lowestEvent_)];
        HalfEdge* first = head.nextEvent;
        head.nextEvent = first->nextEvent;
        first->queued = false;
        --eventCount_;
        return first;
    }

    // Vertices.
    void NumberVertex(SweepPoint& vertex)
    {
        // The number is the index in vertices_, which AddNeighbour uses to find the entry.
        vertex.number = static_cast<int32_t>(vertices_.size());
        vertices_.push_back({&vertex});
    }
    const SweepPoint& NewVertex(float x, float y)
    {
        SweepPoint& vertex = points_.New();
        vertex = {x, y, -1};
        NumberVertex(vertex);
        return vertex;
    }
    void AddNeighbour(int32_t vertex, int32_t neighbour)
    {
        VertexEntry& entry = vertices_[static_cast<size_t>(vertex)];
        // A fourth neighbour is dropped.
        if (entry.count < 3) entry.neighbours[entry.count++] = neighbour;
    }
    void SetEnd(Bisector& edge, int side, const SweepPoint& vertex)
    {
        edge.ends[static_cast<size_t>(side)] = &vertex;
        // The bisector is finished once its second end arrives, whichever side that is.
        if (edge.ends[static_cast<size_t>(Right - side)] != nullptr) Clip(edge);
    }

    // Clips a bisector to the square and records it, with new vertices where it was cut.
    void Clip(const Bisector& e)
    {
        const SweepPoint& r0 = *e.regions[Left];
        const SweepPoint& r1 = *e.regions[Right];
        if (Distance(r0, r1) < VoronoiSweep::MinSiteDistance) return;
        // Walked along y when a = 1, along x otherwise; `w` is the walking coordinate and
        // `o` the other one.
        const bool byY = e.a == 1.0f;
        // s1 is the end where the walk starts, at the lower coordinate. With a = 1 and b > 0, x
        // falls as y grows, so the Right end has the lower y; b = 0 is treated alike.
        const SweepPoint* s1 = byY && e.b >= 0.0f ? e.ends[Right] : e.ends[Left];
        const SweepPoint* s2 = byY && e.b >= 0.0f ? e.ends[Left] : e.ends[Right];
        const float slope = byY ? e.b : e.a;
        const auto walked = [byY](const SweepPoint& p) { return byY ? p.y : p.x; };

        // An open end runs to the border of the square, so it starts out as cut.
        float w1 = BoxLow;
        bool cut1 = true;
        if (s1 != nullptr) {
            if (walked(*s1) > BoxLow) w1 = walked(*s1);
            if (w1 > BoxHigh) w1 = BoxHigh;
            // An end on or outside the border counts as cut and gets a vertex of its own: one at
            // -0.2 starts the walk at 0.
            cut1 = !(walked(*s1) > BoxLow && walked(*s1) < BoxHigh);
        }
        float w2 = BoxHigh;
        bool cut2 = true;
        if (s2 != nullptr) {
            if (walked(*s2) < BoxHigh) w2 = walked(*s2);
            if (w2 < BoxLow) w2 = BoxLow;
            cut2 = !(walked(*s2) > BoxLow && walked(*s2) < BoxHigh);
        }
        float o1 = e.c - slope * w1;
        float o2 = e.c - slope * w2;
        // Both ends beyond the same side: the line misses the square.
        if ((o1 > BoxHigh && o2 > BoxHigh) || (o1 < BoxLow && o2 < BoxLow)) return;
        // Moves an end back to the border along the line: with slope 0.5 and c = 1.2, w = 0 gives
        // o = 1.2, which becomes o = 1 at w = 0.4. The slope is not 0 here, since o1 and o2 would
        // then be equal and the check above would have returned.
        const auto clamp = [&](float& o, float& w, bool& cut) {
            if (o > BoxHigh) {
                o = BoxHigh;
                w = (e.c - o) / slope;
                cut = true;
            }
            if (o < BoxLow) {
                o = BoxLow;
                w = (e.c - o) / slope;
                cut = true;
            }
        };
        clamp(o1, w1, cut1);
        clamp(o2, w2, cut2);
        const float x1 = byY ? o1 : w1;
        const float y1 = byY ? w1 : o1;
        const float x2 = byY ? o2 : w2;
        const float y2 = byY ? w2 : o2;
        // Pieces that run along the border itself are not recorded.
        if ((x1 == x2 && (x1 == BoxLow || x1 == BoxHigh)) || (y1 == y2 && (y1 == BoxLow || y1 == BoxHigh))) return;
        clipped_.push_back({x1, y1, x2, y2, r0.number, r1.number});
        // An uncut end reuses the circle event's vertex, so the bisectors that meet there share
        // one number. cut1 is false only when s1 exists, and the same goes for cut2 and s2.
        const SweepPoint& v1 = cut1 ? NewVertex(x1, y1) : *s1;
        const SweepPoint& v2 = cut2 ? NewVertex(x2, y2) : *s2;
        AddNeighbour(v1.number, v2.number);
        AddNeighbour(v2.number, v1.number);
    }

    std::vector<SweepPoint>& sites_;
    const SweepPoint* bottom_ = nullptr;
    float minX_;
    float minY_;
    float scaleX_ = 0.0f;
    float scaleY_ = 0.0f;
    HalfEdge leftEnd_;
    HalfEdge rightEnd_;
    std::vector<HalfEdge*> hash_;
    // Bucket heads; their nextEvent starts each bucket's list.
    std::vector<HalfEdge> events_;
    int32_t lowestEvent_ = 0;
    uint32_t eventCount_ = 0;
    // Stable storage: half-edges and points are referred to until the sweep ends.
    Pool<Bisector> bisectors_;
    Pool<HalfEdge> halfEdges_;
    Pool<SweepPoint> points_;
    // Indexed by vertex number.
    std::vector<VertexEntry> vertices_;
    std::vector<VoronoiEdge> clipped_;
};

}  // namespace

// Returns false only when memory runs out, with both results empty. Having no usable site is a
// success with empty results.
bool VoronoiSweep::GenerateVoronoi(const float* x, const float* y, int32_t count)
{
    edges_.clear();
    vertexPoints_.clear();
    std::vector<SweepPoint> sites;
    try {
        // A negative count is treated as zero.
        sites.reserve(static_cast<size_t>(std::max(count, 0)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        // A site that is not a number has no place in the order below.
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
        if (sites.empty()) {
            minX = maxX = x[i];
            minY = maxY = y[i];
        }
        if (x[i] < minX) minX = x[i];
        else if (x[i] > maxX) maxX = x[i];
        if (y[i] < minY) minY = y[i];
        else if (y[i] > maxY) maxY = y[i];
        // The input index is stored, so edges refer to the caller's arrays even when sites were
        // skipped or sorted.
        sites.push_back({x[i], y[i], i});
    }
    if (sites.empty()) return true;
    // The same order by which Run weighs sites against circle events.
    std::sort(sites.begin(), sites.end(),
              [](const SweepPoint& a, const SweepPoint& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); });
    try {
        Sweep sweep(sites, minX, maxX, minY, maxY);
        sweep.Run(edges_, vertexPoints_);
    } catch (const std::bad_alloc&) {
        // Run may already have filled one of the results when the allocation failed.
        edges_.clear();
        vertexPoints_.clear();
        return false;
    }
    return true;
}

}  // namespace Terrain::Generation::Outdoor
