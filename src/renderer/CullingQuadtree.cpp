// The culling quadtree and its frustum and sphere queries.
#include "renderer/CullingQuadtree.h"

#include "app/MathHelpers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>

namespace Renderer {

namespace {

// Sorts boxes into the leaf cells of a quadtree over x and y and counts, for each query, in how
// many visible leaves an item lies. Attaching, moving or detaching a node edits leaves, and an
// edit to a leaf that a query currently sees adjusts its counts at once. A query's Update tests
// node boxes from below the root and switches subtrees on or off through its state bytes. An item
// is reported when its count leaves zero and again when it returns there.
constexpr float kNothingBelow = 1000000.0f;

}  // namespace

void CullingNode::Attach(CullingQuadtree& t)
{
    tree = &t;
    range = t.Insert(*this);
}

void CullingNode::Update()
{
    if (tree != nullptr) range = tree->Move(*this, range);
}

void CullingNode::Detach()
{
    if (tree == nullptr) return;
    tree->Remove(*this, range);
    tree = nullptr;
}

CullingQuadtree::CullingQuadtree(float cellSize, float originX, float originY, float width, float height)
    : cellSize_(cellSize), originX_(originX), originY_(originY)
{
    const float larger = std::max(width, height);
    if (!(cellSize > 0) || !std::isfinite(cellSize) || !std::isfinite(larger) || !std::isfinite(originX) ||
        !std::isfinite(originY))
        throw std::invalid_argument("Culling tree needs a positive cell size and a finite extent");
    if (larger / cellSize > kMaxCellsPerWorld)
        throw std::length_error("Culling tree refused: the world is " + std::to_string(larger / cellSize) +
                                " cells a side, more than 512");
    // The + 1 leaves spare room past the larger side: a world of 1000 with cells of 100 gives n =
    // 11, a bit width of 4, 16 cells a side and an extent of 1600. A negative size counts as zero
    // and still gives two cells.
    const auto n = uint32_t(std::max(larger, 0.0f) / cellSize) + 1;
    depth_ = int32_t(std::bit_width(n));   // floor(log2 n) + 1
    cells_ = 1u << depth_;
    extent_ = cellSize * float(cells_);
    boxes_.resize(LevelStart(depth_ + 1));
    leaves_.resize(size_t(cells_) * cells_);
    FillBoxes(0, 0, originX, originY, extent_);
}

CullingQuadtree::~CullingQuadtree()
{
    // With the pointer cleared, a later Update or Detach of the node returns at once instead of
    // reaching the destroyed tree.
    for (auto& leaf : leaves_)
        for (CullingNode* node : leaf) node->tree = nullptr;
    for (CullingQuery* query : queries_) query->tree_ = nullptr;
}

void CullingQuadtree::FillBoxes(int32_t level, uint32_t index, float x0, float y0, float side)
{
    // An empty node holds its height bounds inverted, low above high, so the first item below it
    // replaces both and Walk can tell emptiness from the low bound alone.
    boxes_[LevelStart(level) + index] = {x0, y0, kNothingBelow, x0 + side, y0 + side, -kNothingBelow};
    if (level == depth_) return;
    const float half = side * 0.5f;
    // Bit 0 of q is the upper half in x and bit 1 the upper half in y. LeafOf numbers quadrants
    // the same way, and the two must agree.
    for (uint32_t q = 0; q < 4; ++q)
        FillBoxes(level + 1, index * 4 + q, (q & 1) ? x0 + half : x0, (q & 2) ? y0 + half : y0, half);
}

uint32_t CullingQuadtree::LeafOf(uint32_t cellX, uint32_t cellY) const
{
    // Halves both axes at once and adds one base-4 digit per level. With 4 cells a side, cell (3,
    // 1) against centre (2, 2) gives quadrant 1; the centre moves to (3, 1), the next quadrant is
    // 3, and the index is 1 * 4 + 3 = 7.
    uint32_t cx = cells_ / 2, cy = cells_ / 2, step = cells_ / 4, index = 0;
    for (int32_t level = 0; level < depth_; ++level) {
        const uint32_t qx = cellX >= cx ? 1 : 0, qy = cellY >= cy ? 1 : 0;
        index = index * 4 + qx + 2 * qy;
        cx = qx ? cx + step : cx - step;
        cy = qy ? cy + step : cy - step;
        step /= 2;
    }
    return index;
}

CellRange CullingQuadtree::RangeOf(const BoundingBox& box) const
{
    const auto& b = box.values;
    auto cell = [&](float difference) { return Utility::CheckedFloatToInt<int32_t>(double(difference / cellSize_)); };
    const auto last = int32_t(cells_) - 1;
    CellRange r;
    // A box starting before the origin is registered from cell 0. One starting beyond the far edge
    // gets a first index above the last, so the loops over its range do nothing.
    r.x0 = cell(std::max(b[0] - originX_, 0.0f));
    r.y0 = cell(std::max(b[1] - originY_, 0.0f));
    // A box reaching the far edge ends in the last cell, not one beyond it.
    r.x1 = std::min(cell(std::min(b[3] - originX_, extent_)), last);
    r.y1 = std::min(cell(std::min(b[4] - originY_, extent_)), last);
    r.minZ = b[2];
    r.maxZ = b[5];
    return r;
}

bool CullingQuadtree::Contains(const CellRange& r, int32_t x, int32_t y) const
{
    return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
}

void CullingQuadtree::AddToCell(CullingNode& node, uint32_t leaf, float minZ, float maxZ)
{
    leaves_[leaf].push_back(&node);
    uint32_t index = leaf;
    // Climbs from the leaf to the root, index >> 2 being the parent. A parent's bounds enclose its
    // children's, so once a box already holds the new heights, those above it do too and the climb
    // can stop.
    for (int32_t level = depth_; level >= 0; --level, index >>= 2) {
        auto& box = boxes_[LevelStart(level) + index];
        const bool lower = minZ < box[2], higher = maxZ > box[5];
        if (!lower && !higher) break;
        if (lower) box[2] = minZ;
        if (higher) box[5] = maxZ;
    }
    // A query that already sees this leaf must count the item now, because Show and Walk count a
    // leaf's items only when the leaf turns from hidden to visible.
    const uint32_t state = LevelStart(depth_) + leaf;
    for (size_t i = 0; i < queries_.size(); ++i)
        if (queries_[i]->states_[state] & CullingQuery::kVisible) queries_[i]->Count(node);
}

// The height bounds keep enclosing what was there: they only have to enclose what remains.
void CullingQuadtree::RemoveFromCell(CullingNode& node, uint32_t leaf)
{
    auto& items = leaves_[leaf];
    const auto found = std::find(items.begin(), items.end(), &node);
    // Returning here also keeps the queries from lowering a count that this leaf never raised.
    if (found == items.end()) return;
    items.erase(found);
    const uint32_t state = LevelStart(depth_) + leaf;
    for (size_t i = 0; i < queries_.size(); ++i)
        if (queries_[i]->states_[state] & CullingQuery::kVisible) queries_[i]->Uncount(node);
}

CellRange CullingQuadtree::Insert(CullingNode& node)
{
    const CellRange r = RangeOf(node.box);
    for (int32_t y = r.y0; y <= r.y1; ++y)
        for (int32_t x = r.x0; x <= r.x1; ++x) AddToCell(node, LeafOf(uint32_t(x), uint32_t(y)), r.minZ, r.maxZ);
    return r;
}

CellRange CullingQuadtree::Move(CullingNode& node, const CellRange& old)
{
    const CellRange r = RangeOf(node.box);
    if (r == old) return old;
    // Gained cells are entered before lost ones are left, so an item sliding between two visible
    // leaves never drops to a count of zero and its observer hears nothing.
    for (int32_t y = r.y0; y <= r.y1; ++y)
        for (int32_t x = r.x0; x <= r.x1; ++x)
            if (!Contains(old, x, y)) AddToCell(node, LeafOf(uint32_t(x), uint32_t(y)), r.minZ, r.maxZ);
    for (int32_t y = old.y0; y <= old.y1; ++y)
        for (int32_t x = old.x0; x <= old.x1; ++x)
            if (!Contains(r, x, y)) RemoveFromCell(node, LeafOf(uint32_t(x), uint32_t(y)));
    return r;
}

// Needs the range that Insert or Move last returned; any cell outside it would keep its pointer to
// the node.
void CullingQuadtree::Remove(CullingNode& node, const CellRange& r)
{
    for (int32_t y = r.y0; y <= r.y1; ++y)
        for (int32_t x = r.x0; x <= r.x1; ++x) RemoveFromCell(node, LeafOf(uint32_t(x), uint32_t(y)));
}

CullingQuery::CullingQuery(CullingQuadtree& tree, VisibilityObserver* observer)
    : observer_(observer), tree_(&tree), states_(tree.NodeCount(), 0)
{
    tree.queries_.push_back(this);
}

CullingQuery::~CullingQuery()
{
    if (tree_ != nullptr) std::erase(tree_->queries_, this);
    // The map is emptied before the callbacks run, so an observer that reads Visible() finds
    // nothing left in it.
    auto visible = std::move(visible_);
    visible_.clear();
    if (observer_ != nullptr)
        for (auto& entry : visible) observer_->OnItemInvisible(*this, *entry.first);
}

void CullingQuery::SetObserver(VisibilityObserver* observer)
{
    if (observer_ != nullptr)
        for (auto& entry : visible_) observer_->OnItemInvisible(*this, *entry.first);
    observer_ = observer;
    if (observer_ != nullptr)
        for (auto& entry : visible_) observer_->OnItemVisible(*this, *entry.first);
}

void CullingQuery::Update()
{
    if (tree_ == nullptr) return;
    states_[0] |= kVisible | kPartly;
    if (tree_->depth_ == 0) return;
    for (uint32_t q = 0; q < 4; ++q) Walk(1, q);
}

void CullingQuery::Walk(int32_t level, uint32_t index)
{
    const uint32_t node = CullingQuadtree::LevelStart(level) + index;
    const auto& box = tree_->boxes_[node];
    // A subtree that has never held an item is hidden untested. An item added there later is not
    // counted before the next Update.
    if (box[2] == kNothingBelow) {
        Hide(level, index);
        return;
    }
    uint8_t memory = states_[node] & kMemory;
    const int result = Test(box, memory);
    if (result == 0) {
        // Only a rejection stores the test's new memory, so the next test of this node starts from
        // what last rejected it.
        states_[node] = uint8_t((states_[node] & ~kMemory) | (memory & kMemory));
        Hide(level, index);
    } else if (result == 1) {
        Show(level, index);
    } else {
        const bool leaf = level == tree_->depth_;
        if (leaf && !(states_[node] & (kVisible | kPartly))) Count(index);
        states_[node] |= kVisible | kPartly;
        if (!leaf)
            for (uint32_t q = 0; q < 4; ++q) Walk(level + 1, index * 4 + q);
    }
}

void CullingQuery::Hide(int32_t level, uint32_t index)
{
    uint8_t& state = states_[CullingQuadtree::LevelStart(level) + index];
    // A hidden node has only hidden nodes below it, so the descent can end here.
    if (!(state & (kVisible | kPartly))) return;
    const bool leaf = level == tree_->depth_;
    if (leaf) Uncount(index);
    state &= uint8_t(~(kVisible | kPartly));
    if (!leaf)
        for (uint32_t q = 0; q < 4; ++q) Hide(level + 1, index * 4 + q);
}

void CullingQuery::Show(int32_t level, uint32_t index)
{
    uint8_t& state = states_[CullingQuadtree::LevelStart(level) + index];
    // Visible without the partly bit means the whole subtree is shown already. A partly visible
    // node goes on, since leaves below it may still be hidden.
    if ((state & (kVisible | kPartly)) == kVisible) return;
    const bool leaf = level == tree_->depth_;
    if (leaf && !(state & (kVisible | kPartly))) Count(index);
    state = uint8_t((state | kVisible) & ~kPartly);
    if (!leaf)
        for (uint32_t q = 0; q < 4; ++q) Show(level + 1, index * 4 + q);
}

void CullingQuery::Count(uint32_t leaf)
{
    // By index: an observer may register further items in the tree.
    const auto& items = tree_->leaves_[leaf];
    for (size_t i = 0; i < items.size(); ++i) Count(*items[i]);
}

void CullingQuery::Uncount(uint32_t leaf)
{
    const auto& items = tree_->leaves_[leaf];
    for (size_t i = 0; i < items.size(); ++i) Uncount(*items[i]);
}

void CullingQuery::Count(CullingNode& item)
{
    auto [entry, added] = visible_.try_emplace(&item, 0);
    ++entry->second;
    if (added && observer_ != nullptr) observer_->OnItemVisible(*this, item);
}

void CullingQuery::Uncount(CullingNode& item)
{
    const auto entry = visible_.find(&item);
    if (entry == visible_.end()) return;
    if (--entry->second > 0) return;
    // Erased before the callback, so the observer no longer finds the item in Visible().
    visible_.erase(entry);
    if (observer_ != nullptr) observer_->OnItemInvisible(*this, item);
}

int FrustumQuery::Test(const std::array<float, 6>& box, uint8_t& memory) const
{
    int plane = memory;
    const int result = frustum_.ClassifyBox(box.data(), plane);
    memory = uint8_t(plane);
    return result;
}

void SphereQuery::SetSphere(const Platform::D3DXVECTOR3& centre, float squaredRadius)
{
    centre_ = centre;
    squaredRadius_ = squaredRadius;
}

int SphereQuery::Test(const std::array<float, 6>& box, uint8_t&) const
{
    const float c[3] = {centre_.x, centre_.y, centre_.z};
    float nearSum = 0, farSum = 0;
    for (size_t a = 0; a < 3; ++a) {
        const float low = box[a], high = box[a + 3];
        if (c[a] < low) nearSum += (low - c[a]) * (low - c[a]);
        else if (c[a] > high) nearSum += (c[a] - high) * (c[a] - high);
        // Both sides of each axis are added, so farSum is at least the squared distance to the
        // farthest corner. For a box from -1 to 1 around the centre it is 6 where the corner gives
        // 3. A box may thus be called intersecting although it is inside, which costs further
        // tests but loses no item.
        const float toLow = std::max(c[a] - low, 0.0f), toHigh = std::max(high - c[a], 0.0f);
        farSum += toLow * toLow + toHigh * toHigh;
    }
    if (squaredRadius_ < nearSum) return 0;
    return squaredRadius_ < farSum ? 2 : 1;
}

}  // namespace Renderer
