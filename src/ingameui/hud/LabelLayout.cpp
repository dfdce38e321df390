// LabelLayout: groups of overlapping world-object labels, settled edge to edge.
#include "ingameui/hud/LabelLayout.h"

#include "app/Log.h"
#include "ui/Control.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace UI {

namespace {

void GrowBounds(LabelGroup& group, float x, float y, float width, float height)
{
    group.minX = std::min(group.minX, x);
    group.maxX = std::max(group.maxX, x + width);
    group.minY = std::min(group.minY, y);
    group.maxY = std::max(group.maxY, y + height);
}

float SquaredDistance(float ax, float ay, float bx, float by)
{
    const float dy = ay - by;
    const float dx = ax - bx;
    return dy * dy + dx * dx;
}

bool GroupsTouch(const LabelGroup& j, const LabelGroup& i)
{
    return j.minX <= i.maxX && i.minX <= j.maxX && j.minY <= i.maxY && i.minY <= j.maxY;
}

// Every pair of groups whose bounds touch (GroupsTouch, exactly), as (later, earlier)
// indices in the order later first, then earlier: the order a walk over every pair takes.
// The groups' bounds are filed in the cells of a grid of about one group a cell, so a
// group is compared only with those near it; a pair is taken in the one cell that holds
// the corner where their bounds meet. Bounds that are not finite are compared with every
// group; bounds that hold a number that is not one touch nothing.
class TouchingGroups {
public:
    const std::vector<std::pair<uint32_t, uint32_t>>& Find(const std::vector<LabelGroup>& groups)
    {
        pairs_.clear();
        wide_.clear();
        filed_.clear();
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        bool any = false;
        for (size_t g = 0; g < groups.size(); ++g) {
            const LabelGroup& b = groups[g];
            if (std::isnan(b.minX) || std::isnan(b.minY) || std::isnan(b.maxX) || std::isnan(b.maxY)) continue;
            if (!std::isfinite(b.minX) || !std::isfinite(b.minY) || !std::isfinite(b.maxX) || !std::isfinite(b.maxY)) {
                wide_.push_back(static_cast<uint32_t>(g));
                continue;
            }
            filed_.push_back(static_cast<uint32_t>(g));
            minX = any ? std::min(minX, double(b.minX)) : double(b.minX);
            minY = any ? std::min(minY, double(b.minY)) : double(b.minY);
            maxX = any ? std::max(maxX, double(b.maxX)) : double(b.maxX);
            maxY = any ? std::max(maxY, double(b.maxY)) : double(b.maxY);
            any = true;
        }
        side_ = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(filed_.size()))), 1, kSide);
        originX_ = static_cast<float>(minX);
        originY_ = static_cast<float>(minY);
        perCellX_ = static_cast<float>(1.0 / std::max((maxX - minX) / side_, 1e-3));
        perCellY_ = static_cast<float>(1.0 / std::max((maxY - minY) / side_, 1e-3));
        // Filed by cell in one array: counted, then placed.
        const size_t cells = size_t(side_) * size_t(side_);
        starts_.assign(cells + 1, 0);
        const auto eachCell = [&](const LabelGroup& b, auto&& visit) {
            for (int y = Cell(b.minY, originY_, perCellY_); y <= Cell(b.maxY, originY_, perCellY_); ++y)
                for (int x = Cell(b.minX, originX_, perCellX_); x <= Cell(b.maxX, originX_, perCellX_); ++x)
                    visit(size_t(y) * size_t(side_) + size_t(x));
        };
        for (const uint32_t g : filed_) eachCell(groups[g], [&](size_t c) { ++starts_[c + 1]; });
        for (size_t c = 0; c < cells; ++c) starts_[c + 1] += starts_[c];
        members_.resize(starts_[cells]);
        next_.assign(starts_.begin(), starts_.end() - 1);
        for (const uint32_t g : filed_) eachCell(groups[g], [&](size_t c) { members_[next_[c]++] = g; });
        for (int y = 0; y < side_; ++y)
            for (int x = 0; x < side_; ++x) {
                const size_t c = size_t(y) * size_t(side_) + size_t(x);
                const uint32_t* cell = members_.data() + starts_[c];
                const size_t count = starts_[c + 1] - starts_[c];
                for (size_t a = 1; a < count; ++a)
                    for (size_t b = 0; b < a; ++b) {
                        const LabelGroup& ga = groups[cell[a]];
                        const LabelGroup& gb = groups[cell[b]];
                        if (!GroupsTouch(ga, gb)) continue;
                        // Where the two meet: in both, so in a cell each was filed in.
                        if (Cell(std::max(ga.minX, gb.minX), originX_, perCellX_) != x ||
                            Cell(std::max(ga.minY, gb.minY), originY_, perCellY_) != y)
                            continue;
                        pairs_.push_back({std::max(cell[a], cell[b]), std::min(cell[a], cell[b])});
                    }
            }
        for (const uint32_t w : wide_)
            for (size_t g = 0; g < groups.size(); ++g) {
                const bool otherWide = std::find(wide_.begin(), wide_.end(), static_cast<uint32_t>(g)) != wide_.end();
                if (g == w || (otherWide && g > w) || !GroupsTouch(groups[w], groups[g])) continue;
                pairs_.push_back({std::max(w, static_cast<uint32_t>(g)), std::min(w, static_cast<uint32_t>(g))});
            }
        std::sort(pairs_.begin(), pairs_.end());
        return pairs_;
    }

private:
    static constexpr int kSide = 256;
    // The same rounding for every bound and meeting corner, growing with the coordinate:
    // a point within bounds falls in a cell within their cells.
    int Cell(float at, float origin, float perCell) const
    {
        const auto last = static_cast<float>(side_ - 1);
        return static_cast<int>(std::clamp((at - origin) * perCell, 0.0f, last));
    }

    int side_ = 1;
    float originX_ = 0, originY_ = 0, perCellX_ = 1, perCellY_ = 1;
    std::vector<size_t> starts_;
    std::vector<size_t> next_;
    std::vector<uint32_t> members_;
    std::vector<uint32_t> filed_;
    std::vector<uint32_t> wide_;
    std::vector<std::pair<uint32_t, uint32_t>> pairs_;
};

// Members of a group filed by the cells of a grid over the group that their rectangles
// cover, so that a rectangle is compared only with the members near it: the members kept
// so far while a group is checked, or all of them while labels look for a place in it or
// another group is compared with it. Rectangles with numbers that are not finite or
// negative sizes are compared with every filed member, as is every member against them.
class KeptMembers {
public:
    // Every member filed.
    void File(const std::vector<LabelEntry>& members)
    {
        Reset(members);
        for (size_t i = 0; i < members.size(); ++i) Add(members[i], static_cast<uint32_t>(i));
    }
    // A grid of at most kSide x kSide cells over the members' extent, about one member a
    // cell.
    void Reset(const std::vector<LabelEntry>& members)
    {
        side_ = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(members.size()))), 1, kSide);
        filed_ = 0;
        wide_.clear();
        nodes_.clear();
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        bool any = false;
        for (const LabelEntry& m : members) {
            if (!Regular(m)) continue;
            minX = any ? std::min(minX, double(m.x)) : double(m.x);
            minY = any ? std::min(minY, double(m.y)) : double(m.y);
            maxX = any ? std::max(maxX, double(m.x) + m.width) : double(m.x) + m.width;
            maxY = any ? std::max(maxY, double(m.y) + m.height) : double(m.y) + m.height;
            any = true;
        }
        originX_ = static_cast<float>(minX);
        originY_ = static_cast<float>(minY);
        perCellX_ = static_cast<float>(1.0 / std::max((maxX - minX) / side_, 1.0));
        perCellY_ = static_cast<float>(1.0 / std::max((maxY - minY) / side_, 1.0));
        heads_.assign(size_t(side_) * size_t(side_), -1);
    }
    // Members are filed in their order, from the first.
    void Add(const LabelEntry& entry, uint32_t index)
    {
        filed_ = size_t(index) + 1;
        if (!Regular(entry)) {
            wide_.push_back(index);
            return;
        }
        const Span span = SpanOf(entry);
        for (int y = span.y0; y <= span.y1; ++y)
            for (int x = span.x0; x <= span.x1; ++x) {
                int32_t& head = heads_[size_t(y) * size_t(side_) + size_t(x)];
                nodes_.push_back({index, head});
                head = static_cast<int32_t>(nodes_.size() - 1);
            }
    }
    // Whether the entry overlaps any of the first `count` members, which are the kept ones.
    bool Overlaps(const LabelEntry& entry, const std::vector<LabelEntry>& members, size_t count) const
    {
        if (!Regular(entry)) {
            for (size_t i = 0; i < count; ++i)
                if (LabelEntriesOverlap(entry, members[i])) return true;
            return false;
        }
        for (const uint32_t i : wide_)
            if (LabelEntriesOverlap(entry, members[i])) return true;
        const Span span = SpanOf(entry);
        for (int y = span.y0; y <= span.y1; ++y)
            for (int x = span.x0; x <= span.x1; ++x)
                for (int32_t n = heads_[size_t(y) * size_t(side_) + size_t(x)]; n >= 0; n = nodes_[size_t(n)].next)
                    if (LabelEntriesOverlap(entry, members[nodes_[size_t(n)].member])) return true;
        return false;
    }
    // The first filed member in the members' order that the entry overlaps; kNone when
    // none does.
    static constexpr size_t kNone = static_cast<size_t>(-1);
    size_t FirstOverlap(const LabelEntry& entry, const std::vector<LabelEntry>& members) const
    {
        size_t first = kNone;
        const auto consider = [&](uint32_t i) {
            if (i < first && LabelEntriesOverlap(entry, members[i])) first = i;
        };
        if (!Regular(entry)) {
            for (size_t i = 0; i < filed_; ++i)
                if (LabelEntriesOverlap(entry, members[i])) return i;
            return kNone;
        }
        for (const uint32_t i : wide_) consider(i);
        const Span span = SpanOf(entry);
        for (int y = span.y0; y <= span.y1; ++y)
            for (int x = span.x0; x <= span.x1; ++x)
                for (int32_t n = heads_[size_t(y) * size_t(side_) + size_t(x)]; n >= 0; n = nodes_[size_t(n)].next)
                    consider(nodes_[size_t(n)].member);
        return first;
    }

private:
    static constexpr int kSide = 32;
    struct Span {
        int x0, y0, x1, y1;
    };
    struct Node {
        uint32_t member;
        int32_t next;
    };
    static bool Regular(const LabelEntry& e)
    {
        return std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.x + e.width) &&
               std::isfinite(e.y + e.height) && e.width >= 0.0f && e.height >= 0.0f;
    }
    // The cells the rectangle covers, edges included, kept inside the grid. The far edges
    // are the very sums the overlap test makes: a rectangle that overlaps a member by that
    // test shares a cell with it, as the cell grows with the coordinate.
    Span SpanOf(const LabelEntry& e) const
    {
        const auto last = static_cast<float>(side_ - 1);
        const auto cell = [last](float at, float origin, float perCell) {
            return static_cast<int>(std::clamp((at - origin) * perCell, 0.0f, last));
        };
        return {cell(e.x, originX_, perCellX_), cell(e.y, originY_, perCellY_), cell(e.x + e.width, originX_, perCellX_),
                cell(e.y + e.height, originY_, perCellY_)};
    }

    int side_ = 1;
    size_t filed_ = 0;
    // Any rounding keeps the cell growing with the coordinate, which is all the overlap
    // test needs of it.
    float originX_ = 0, originY_ = 0, perCellX_ = 1, perCellY_ = 1;
    std::vector<int32_t> heads_;
    std::vector<Node> nodes_;
    std::vector<uint32_t> wide_;
};

// The members' extent in their group's frame, from the very sums the overlap test makes,
// so that an entry it misses overlaps none of them. Not usable when a sum is not a number
// (such a member overlaps what the extent cannot tell).
struct Extent {
    bool usable = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool Misses(const LabelEntry& e) const
    {
        return usable && (e.x >= maxX || minX >= e.x + e.width || minY >= e.y + e.height || e.y >= maxY);
    }
};

Extent ExtentOf(const LabelGroup& group)
{
    Extent extent;
    if (group.members.empty()) return extent;
    extent.minX = extent.minY = std::numeric_limits<float>::infinity();
    extent.maxX = extent.maxY = -std::numeric_limits<float>::infinity();
    for (const LabelEntry& m : group.members) {
        const float right = m.x + m.width, bottom = m.y + m.height;
        if (std::isnan(m.x) || std::isnan(m.y) || std::isnan(right) || std::isnan(bottom)) return Extent{};
        extent.minX = std::min(extent.minX, m.x);
        extent.minY = std::min(extent.minY, m.y);
        extent.maxX = std::max(extent.maxX, right);
        extent.maxY = std::max(extent.maxY, bottom);
    }
    extent.usable = true;
    return extent;
}

}  // namespace

bool LabelEntriesOverlap(const LabelEntry& a, const LabelEntry& b)
{
    const bool apartX = a.x >= b.x + b.width || b.x >= a.x + a.width;
    const bool apartY = b.y >= a.y + a.height || a.y >= b.y + b.height;
    return !apartX && !apartY;
}

void LabelLayout::UpdateLabelOf(const void* key, Control& control)
{
    laidOut_ = false;
    if (placesStale_) IndexPlaces();
    if (const Place* found = FindPlace(key)) {
        RefreshIn(groups_[found->group], found->member, key, control);
        return;
    }
    const PointF position = control.GetPosition();
    const PointF size = control.GetSize();
    pending_.push_back(LabelEntry{&control, position.x, position.y, size.x, size.y, 0, key});
}

namespace {

size_t SlotOf(const void* key, size_t mask)
{
    // Keys are objects' addresses: their low bits are alike, the product spreads them.
    const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
    return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

void LabelLayout::IndexPlaces()
{
    size_t count = 0;
    for (const LabelGroup& group : groups_) count += group.members.size();
    size_t size = 16;
    while (size < count * 2) size *= 2;
    places_.assign(size, Slot{nullptr, Place{0, 0}});
    const size_t mask = size - 1;
    hasNullPlace_ = false;
    for (size_t g = 0; g < groups_.size(); ++g)
        for (size_t m = 0; m < groups_[g].members.size(); ++m) {
            const void* key = groups_[g].members[m].key;
            // An empty slot holds no key, so a null key keeps its place aside.
            if (key == nullptr) {
                if (!hasNullPlace_) nullPlace_ = Place{g, m};
                hasNullPlace_ = true;
                continue;
            }
            size_t at = SlotOf(key, mask);
            // The first place of a key wins, as a key is looked for in group order.
            while (places_[at].key != nullptr && places_[at].key != key) at = (at + 1) & mask;
            if (places_[at].key == nullptr) places_[at] = {key, Place{g, m}};
        }
    placesStale_ = false;
}

const LabelLayout::Place* LabelLayout::FindPlace(const void* key) const
{
    if (key == nullptr) return hasNullPlace_ ? &nullPlace_ : nullptr;
    const size_t mask = places_.size() - 1;
    for (size_t at = SlotOf(key, mask);; at = (at + 1) & mask) {
        if (places_[at].key == key) return &places_[at].place;
        if (places_[at].key == nullptr) return nullptr;
    }
}

void LabelLayout::RefreshEntry(const void* key, Control& control)
{
    for (LabelGroup& group : groups_) {
        const auto member = std::find_if(group.members.begin(), group.members.end(),
                                         [key](const LabelEntry& m) { return m.key == key; });
        if (member == group.members.end()) continue;
        RefreshIn(group, static_cast<size_t>(member - group.members.begin()), key, control);
        return;
    }
}

void LabelLayout::RefreshIn(LabelGroup& group, size_t member, const void* key, Control& control)
{
    const PointF size = control.GetSize();
    if (group.anchorKey != key) {
        LabelEntry& entry = group.members[member];
        group.stale = 0;
        if (entry.width != size.x || entry.height != size.y) group.settled = 0;
        entry.control = &control;
        entry.width = size.x;
        entry.height = size.y;
        entry.stale = 0;
        return;
    }
    // The anchor is always a member; its index is checked all the same.
    auto anchor = group.members.begin() + std::min<size_t>(group.anchorIndex, group.members.size());
    if (anchor == group.members.end() || anchor->key != key) anchor = group.members.begin() + member;
    if (anchor->width != size.x || anchor->height != size.y) group.settled = 0;
    anchor->control = &control;
    anchor->width = size.x;
    anchor->height = size.y;
    anchor->stale = 0;
    group.stale = 0;
    group.anchorSeen = 1;
    const PointF p = control.GetPosition();
    if (group.anchorReset) {
        // Re-based on the new anchor: every label keeps its absolute position (give or
        // take the rounding, so the members are compared again).
        group.settled = 0;
        for (LabelEntry& m : group.members) {
            m.x = m.x + group.originX - p.x;
            m.y = m.y + group.originY - p.y;
        }
        group.originX = group.anchorX = p.x;
        group.originY = group.anchorY = p.y;
        group.anchorReset = 0;
    } else {
        group.originX += p.x - group.anchorX;
        group.originY += p.y - group.anchorY;
        group.anchorX = p.x;
        group.anchorY = p.y;
    }
}

LabelGroup* LabelLayout::FindOverlappingGroup(const LabelEntry& entry)
{
    // The caller may change the group it gets.
    placesStale_ = true;
    for (LabelGroup& group : groups_) {
        LabelEntry relative = entry;
        relative.x -= group.originX;
        relative.y -= group.originY;
        for (const LabelEntry& member : group.members)
            if (LabelEntriesOverlap(member, relative)) return &group;
    }
    return nullptr;
}

namespace {

// MergeIntoGroup, with the members of a large group filed by where they stand.
void JoinGroup(LabelGroup& group, LabelEntry entry, const KeptMembers& filed)
{
    entry.x -= group.originX;
    entry.y -= group.originY;
    const float ex = entry.x, ey = entry.y, ew = entry.width, eh = entry.height;
    const auto free = [&](float cx, float cy) {
        LabelEntry placed = entry;
        placed.x = cx;
        placed.y = cy;
        for (const LabelEntry& member : group.members)
            if (LabelEntriesOverlap(placed, member)) return false;
        return true;
    };
    // The nearest free place beside a member on one of its four sides, the first of
    // equally near ones in the members' order.
    bool found = false;
    float bestX = ex, bestY = ey, bestD = 0.0f;
    const auto consider = [&](float cx, float cy) {
        const float d = SquaredDistance(ey, ex, cy, cx);
        if (found && bestD <= d) return;
        if (!free(cx, cy)) return;
        found = true;
        bestX = cx;
        bestY = cy;
        bestD = d;
    };
    const auto eachPlace = [&](auto&& visit) {
        for (size_t i = 0; i < group.members.size(); ++i) {
            const LabelEntry m = group.members[i];
            visit(ex, m.y - eh);
            visit(ex, m.y + m.height);
            visit(m.x - ew, ey);
            visit(m.x + m.width, ey);
        }
    };
    if (group.members.size() < LabelLayout::kNearestFirstFrom) {
        eachPlace(consider);
    } else {
        // A large group tries its places nearest first, only until one is free, and
        // compares each with the members near it.
        struct Candidate {
            float d, x, y;
            uint32_t order;
        };
        std::vector<Candidate> candidates;
        candidates.reserve(group.members.size() * 4);
        bool finite = true;
        eachPlace([&](float cx, float cy) {
            const float d = SquaredDistance(ey, ex, cy, cx);
            finite = finite && std::isfinite(d);
            candidates.push_back({d, cx, cy, static_cast<uint32_t>(candidates.size())});
        });
        const auto freeNear = [&](float cx, float cy) {
            LabelEntry placed = entry;
            placed.x = cx;
            placed.y = cy;
            return !filed.Overlaps(placed, group.members, group.members.size());
        };
        if (finite) {
            // Taken from a heap, nearest and earliest first: the order a stable sort by
            // distance gives, without sorting the places never tried.
            const auto later = [](const Candidate& a, const Candidate& b) {
                return a.d != b.d ? b.d < a.d : b.order < a.order;
            };
            std::make_heap(candidates.begin(), candidates.end(), later);
            for (auto end = candidates.end(); end != candidates.begin(); --end) {
                std::pop_heap(candidates.begin(), end, later);
                const Candidate& c = *(end - 1);
                if (freeNear(c.x, c.y)) {
                    found = true;
                    bestX = c.x;
                    bestY = c.y;
                    break;
                }
            }
        } else {
            for (const Candidate& c : candidates) consider(c.x, c.y);
        }
    }
    // Only a label whose numbers are not finite finds no free place; it stays where it is.
    entry.x = bestX;
    entry.y = bestY;
    GrowBounds(group, group.originX + entry.x, group.originY + entry.y, entry.width, entry.height);
    group.members.push_back(entry);
    // A label in a free place covers no member: only one without leaves the group to be
    // settled again.
    if (!found) group.settled = 0;
}

}  // namespace

class LabelLayout::FiledMembers {
public:
    void File(const std::vector<LabelEntry>& members)
    {
        grid_.File(members);
        rects_.clear();
        for (const LabelEntry& m : members) rects_.push_back(RectOf(m));
    }
    // The members as they were filed, bit for bit (a number that is not one included).
    bool Holds(const std::vector<LabelEntry>& members) const
    {
        if (members.size() != rects_.size()) return false;
        for (size_t i = 0; i < members.size(); ++i) {
            const Rect now = RectOf(members[i]);
            if (std::memcmp(&rects_[i], &now, sizeof(Rect)) != 0) return false;
        }
        return true;
    }
    // A member added after the others: it may stand outside the grid, whose edge cells
    // then take it.
    void Append(const LabelEntry& member)
    {
        grid_.Add(member, static_cast<uint32_t>(rects_.size()));
        rects_.push_back(RectOf(member));
    }
    const KeptMembers& Grid() const { return grid_; }

private:
    struct Rect {
        float x, y, width, height;
    };
    static Rect RectOf(const LabelEntry& m) { return {m.x, m.y, m.width, m.height}; }

    KeptMembers grid_;
    std::vector<Rect> rects_;
};

LabelLayout::LabelLayout() = default;
LabelLayout::~LabelLayout() = default;
LabelLayout::LabelLayout(LabelLayout&&) noexcept = default;
LabelLayout& LabelLayout::operator=(LabelLayout&&) noexcept = default;

LabelLayout::FiledMembers& LabelLayout::Filed(size_t group)
{
    if (filed_.size() < groups_.size()) filed_.resize(groups_.size());
    std::unique_ptr<FiledMembers>& filed = filed_[group];
    if (!filed) filed = std::make_unique<FiledMembers>();
    if (!filed->Holds(groups_[group].members)) filed->File(groups_[group].members);
    return *filed;
}

void LabelLayout::MergeIntoGroup(LabelGroup& group, LabelEntry entry)
{
    KeptMembers filed;
    if (group.members.size() >= kNearestFirstFrom) filed.File(group.members);
    JoinGroup(group, entry, filed);
}

void LabelLayout::RecomputeBounds(LabelGroup& group)
{
    if (group.stale || group.members.empty()) return;
    const LabelEntry& first = group.members.front();
    group.minX = group.originX + first.x;
    group.maxX = group.minX + first.width;
    group.minY = group.originY + first.y;
    group.maxY = group.minY + first.height;
    for (size_t i = 1; i < group.members.size(); ++i) {
        const LabelEntry& m = group.members[i];
        GrowBounds(group, group.originX + m.x, group.originY + m.y, m.width, m.height);
    }
}

void LabelLayout::PruneGroup(LabelGroup& group)
{
    if (group.stale) {
        group.members.clear();
        return;
    }
    // Members that leave a settled group leave the rest apart: it stays settled (a new
    // anchor unsettles it when one is chosen).
    std::erase_if(group.members, [](const LabelEntry& m) { return m.stale != 0; });
    group.stale = group.members.empty() ? 1 : 0;
    RecomputeBounds(group);
}

void LabelLayout::ResetAnchors()
{
    for (LabelGroup& group : groups_) {
        if (group.anchorSeen || group.members.empty()) continue;
        group.anchorKey = group.members.front().key;
        group.anchorIndex = 0;
        group.anchorReset = 1;
        group.settled = 0;
    }
}

void LabelLayout::PlacePending()
{
    placesStale_ = true;
    for (const LabelEntry& entry : pending_) {
        if (LabelGroup* group = FindOverlappingGroup(entry)) {
            if (group->members.size() < kNearestFirstFrom) {
                MergeIntoGroup(*group, entry);
                continue;
            }
            FiledMembers& filed = Filed(static_cast<size_t>(group - groups_.data()));
            JoinGroup(*group, entry, filed.Grid());
            filed.Append(group->members.back());
            continue;
        }
        LabelGroup group;
        LabelEntry member = entry;
        member.x = 0.0f;
        member.y = 0.0f;
        group.members.push_back(member);
        group.originX = group.anchorX = entry.x;
        group.originY = group.anchorY = entry.y;
        group.minX = entry.x;
        group.maxX = entry.x + entry.width;
        group.minY = entry.y;
        group.maxY = entry.y + entry.height;
        group.anchorSeen = 1;
        group.anchorKey = entry.key;
        groups_.push_back(std::move(group));
    }
    pending_.clear();
}

void LabelLayout::ResolveWithinGroups(bool& changed)
{
    placesStale_ = true;
    KeptMembers kept;
    for (LabelGroup& group : groups_) {
        // A group whose members were found apart and have not changed since still are.
        if (group.members.size() < 2 || group.settled) continue;
        bool lost = false;
        // A small group compares each member with every earlier one; a large one with
        // those near it.
        const bool filed = group.members.size() >= kNearestFirstFrom;
        if (filed) {
            kept.Reset(group.members);
            kept.Add(group.members[0], 0);
        }
        size_t index = 1;
        while (index < group.members.size()) {
            const LabelEntry& member = group.members[index];
            // Every member before this one has been kept.
            bool overlaps = false;
            if (member.key != group.anchorKey) {
                if (filed) {
                    overlaps = kept.Overlaps(member, group.members, index);
                } else {
                    for (size_t earlier = 0; earlier < index && !overlaps; ++earlier)
                        overlaps = LabelEntriesOverlap(member, group.members[earlier]);
                }
            }
            if (!overlaps) {
                if (filed) kept.Add(member, static_cast<uint32_t>(index));
                ++index;
                continue;
            }
            LabelEntry moved = member;
            moved.x += group.originX;
            moved.y += group.originY;
            pending_.push_back(moved);
            group.members.erase(group.members.begin() + static_cast<std::ptrdiff_t>(index));
            if (group.anchorIndex > index) --group.anchorIndex;
            changed = true;
            lost = true;
        }
        if (lost) RecomputeBounds(group);
        group.settled = lost ? 0 : 1;
    }
    PlacePending();
}

void LabelLayout::MergeOverlappingGroups(bool& changed)
{
    placesStale_ = true;
    // The large groups whose filed members were checked in this walk, until a merge
    // changes the groups.
    std::vector<const FiledMembers*> filed;
    // The pairs are taken in the order of a walk over every later group and each earlier
    // one, the walk starting again after a merge; most pairs do not touch, so only those
    // that do are walked.
    TouchingGroups touching;
    for (bool merged = true; merged;) {
        merged = false;
        for (const auto& [i, j] : touching.Find(groups_))
            if ((merged = MergeIfCovering(j, i, filed))) break;
        if (merged) {
            changed = true;
            filed.clear();
        }
    }
}

bool LabelLayout::MergeIfCovering(size_t into, size_t from, std::vector<const FiledMembers*>& filed)
{
    const LabelGroup& gj = groups_[into];
    const LabelGroup& gi = groups_[from];
    const bool large = gj.members.size() >= kNearestFirstFrom;
    if (large && filed.size() <= into) filed.resize(into + 1, nullptr);
    if (large && filed[into] == nullptr) filed[into] = &Filed(into);
    const Extent extent = large ? Extent{} : ExtentOf(gj);
    for (size_t q = 0; q < gi.members.size(); ++q) {
        LabelEntry inJ = gi.members[q];
        inJ.x += gi.originX - gj.originX;
        inJ.y += gi.originY - gj.originY;
        if (extent.Misses(inJ)) continue;
        // The first member of the group in its order that the label covers.
        size_t r = 0;
        if (large) {
            r = filed[into]->Grid().FirstOverlap(inJ, gj.members);
        } else {
            while (r < gj.members.size() && !LabelEntriesOverlap(inJ, gj.members[r])) ++r;
        }
        if (r >= gj.members.size()) continue;
        MergeGroups(into, from, q, r);
        return true;
    }
    return false;
}

void LabelLayout::MergeGroups(size_t into, size_t from, size_t q, size_t r)
{
    placesStale_ = true;
    LabelGroup& gj = groups_[into];
    LabelGroup& gi = groups_[from];
    const LabelEntry& rm = gj.members[r];
    const LabelEntry& qm = gi.members[q];
    const float rx = rm.x + gj.originX, ry = rm.y + gj.originY;
    const float qx = qm.x + gi.originX, qy = qm.y + gi.originY;
    const float candidates[4][2] = {
        {qx, ry - qm.height},
        {qx, ry + rm.height},
        {rx - qm.width, qy},
        {rx + rm.width, qy},
    };
    size_t best = 0;
    float bestD = SquaredDistance(candidates[0][0], candidates[0][1], qx, qy);
    for (size_t c = 1; c < 4; ++c) {
        const float d = SquaredDistance(candidates[c][0], candidates[c][1], qx, qy);
        if (d < bestD) {
            best = c;
            bestD = d;
        }
    }
    const float dx = candidates[best][0] - qx;
    const float dy = candidates[best][1] - qy;
    for (LabelEntry member : gi.members) {
        const float ax = member.x + gi.originX + dx;
        const float ay = member.y + gi.originY + dy;
        GrowBounds(gj, ax, ay, member.width, member.height);
        member.x = ax - gj.originX;
        member.y = ay - gj.originY;
        gj.members.push_back(member);
    }
    gj.settled = 0;
    groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(from));
}

void LabelLayout::Layout()
{
    placesStale_ = true;
    if (laidOut_) {
        // Nothing was submitted since the last pass: no label is shown any more.
        groups_.clear();
        filed_.clear();
        lastRounds_ = 0;
        return;
    }
    for (LabelGroup& group : groups_) PruneGroup(group);
    std::erase_if(groups_, [](const LabelGroup& g) { return g.stale != 0; });
    ResetAnchors();
    PlacePending();

    int rounds = 0;
    bool changed = true;
    while (changed && rounds < kMaxSettleRounds) {
        changed = false;
        ResolveWithinGroups(changed);
        MergeOverlappingGroups(changed);
        ++rounds;
    }
    lastRounds_ = rounds;
    if (changed)
        Utility::LogMessage(L"Label layout still moving after " + std::to_wstring(kMaxSettleRounds) +
                                L" rounds; showing the labels where they are",
                            0x2206, Utility::LogLevel::Warn);

    for (LabelGroup& group : groups_) {
        group.stale = 1;
        group.anchorSeen = 0;
        for (LabelEntry& member : group.members) {
            member.stale = 1;
            if (member.control == nullptr) continue;
            // As SetX then SetY, telling the control once: a horizontal anchor keeps its x.
            Control& control = *member.control;
            const float x = group.originX + member.x, y = group.originY + member.y;
            const bool moveX = control.GetAnchorMode() == kAnchorNone && !(x == control.GetX());
            if (moveX || !(y == control.GetY())) control.SetPosition(moveX ? x : control.GetX(), y);
        }
    }
    laidOut_ = true;
}

void LabelLayout::RemoveLabelOf(const void* key)
{
    placesStale_ = true;
    const auto waiting = std::find_if(pending_.begin(), pending_.end(), [key](const LabelEntry& e) { return e.key == key; });
    if (waiting != pending_.end()) {
        pending_.erase(waiting);
        return;
    }
    for (auto group = groups_.begin(); group != groups_.end(); ++group) {
        const auto member = std::find_if(group->members.begin(), group->members.end(),
                                         [key](const LabelEntry& m) { return m.key == key; });
        if (member == group->members.end()) continue;
        group->members.erase(member);
        group->settled = 0;
        if (group->members.empty()) {
            groups_.erase(group);
            return;
        }
        if (group->anchorKey == key) {
            group->anchorSeen = 0;
            group->anchorKey = group->members.front().key;
            group->anchorIndex = 0;
            group->anchorReset = 1;
        }
        RecomputeBounds(*group);
        return;
    }
}

}  // namespace UI
