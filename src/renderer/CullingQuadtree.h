// The visibility structure: a complete quadtree over a square of the ground plane
// whose leaves are grid cells. Items (draw calls, lights) are registered in every leaf
// their box covers and every node keeps the height range below it; queries (a frustum
// or a sphere) keep, incrementally, the items that lie in at least one visible leaf
// and report the changes to their observer.
#pragma once

#include "renderer/Frustum.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Renderer {

class CullingQuadtree;
class CullingQuery;

// The cells an item was registered in, with its height range at the time.
struct CellRange {
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    float minZ = 0, maxZ = 0;
    friend bool operator==(const CellRange&, const CellRange&) = default;
};

// What an item embeds: its tree (null when not registered), its box (maintained by the
// owner) and the range it was registered under, so removal needs no search.
class CullingNode {
public:
    CullingNode() = default;
    CullingNode(const CullingNode&) = delete;
    CullingNode& operator=(const CullingNode&) = delete;

    // Registers the node in `tree` under its box.
    void Attach(CullingQuadtree& tree);
    // Moves the node to its box's cells after the owner changed the box.
    void Update();
    // Takes a registered node out of its tree.
    void Detach();

    CullingQuadtree* tree = nullptr;
    BoundingBox box;
    CellRange range;

protected:
    ~CullingNode() = default;
};

class VisibilityObserver {
public:
    virtual void OnItemVisible(CullingQuery& query, CullingNode& item) = 0;
    virtual void OnItemInvisible(CullingQuery& query, CullingNode& item) = 0;

protected:
    ~VisibilityObserver() = default;
};

class CullingQuadtree {
public:
    // Cells of `cellSize` over a square from the origin that reaches at least one cell
    // beyond the larger of width and height. Refuses (std::length_error) a world of
    // more than kMaxCellsPerWorld cells a side, and a cell size or extent that is not a
    // positive finite number (std::invalid_argument).
    static constexpr float kMaxCellsPerWorld = 512;
    CullingQuadtree(float cellSize, float originX, float originY, float width, float height);
    // Items still registered are left unregistered; queries still registered stop
    // seeing the tree.
    ~CullingQuadtree();
    CullingQuadtree(const CullingQuadtree&) = delete;
    CullingQuadtree& operator=(const CullingQuadtree&) = delete;

    CellRange Insert(CullingNode& node);
    // The new range; nothing changes when it equals the old one.
    CellRange Move(CullingNode& node, const CellRange& old);
    void Remove(CullingNode& node, const CellRange& range);

    // The leaf's position in its level, descending by quadrant from the root.
    uint32_t LeafOf(uint32_t cellX, uint32_t cellY) const;
    // The cell range of a box; a last index at the far edge addresses the last cell.
    CellRange RangeOf(const BoundingBox& box) const;

    uint32_t CellsPerSide() const { return cells_; }
    int32_t Depth() const { return depth_; }
    float CellSize() const { return cellSize_; }
    float Extent() const { return extent_; }
    uint32_t NodeCount() const { return uint32_t(boxes_.size()); }
    static uint32_t LevelStart(int32_t level) { return ((1u << (2 * level)) - 1) / 3; }
    const std::array<float, 6>& NodeBox(uint32_t node) const { return boxes_[node]; }
    const std::vector<CullingNode*>& Leaf(uint32_t leaf) const { return leaves_[leaf]; }

private:
    friend class CullingQuery;
    void FillBoxes(int32_t level, uint32_t index, float x0, float y0, float side);
    void AddToCell(CullingNode& node, uint32_t leaf, float minZ, float maxZ);
    void RemoveFromCell(CullingNode& node, uint32_t leaf);
    bool Contains(const CellRange& r, int32_t x, int32_t y) const;

    std::vector<CullingQuery*> queries_;
    std::vector<std::array<float, 6>> boxes_;
    std::vector<std::vector<CullingNode*>> leaves_;
    float cellSize_;
    int32_t depth_ = 0;
    float extent_ = 0;
    uint32_t cells_ = 0;
    float originX_, originY_;
};

// A query registered with a tree: the items in its visible leaves with the number of
// visible leaves that hold each, one state byte per node (bit 7 visible, bit 6 only
// partly, the low six bits the test's own memory), and the observer.
class CullingQuery {
public:
    static constexpr uint8_t kVisible = 0x80;
    static constexpr uint8_t kPartly = 0x40;
    static constexpr uint8_t kMemory = 0x3f;

    CullingQuery(CullingQuadtree& tree, VisibilityObserver* observer);
    // Reports everything still visible as invisible.
    virtual ~CullingQuery();
    CullingQuery(const CullingQuery&) = delete;
    CullingQuery& operator=(const CullingQuery&) = delete;

    // Re-runs the culling after the query's data changed.
    void Update();
    void SetObserver(VisibilityObserver* observer);

    const std::map<CullingNode*, uint32_t>& Visible() const { return visible_; }
    VisibilityObserver* Observer() const { return observer_; }
    CullingQuadtree* Tree() const { return tree_; }
    uint8_t State(uint32_t node) const { return states_[node]; }

protected:
    // 0 outside, 1 inside, 2 intersecting; may rewrite `memory` (six bits).
    virtual int Test(const std::array<float, 6>& box, uint8_t& memory) const = 0;

private:
    friend class CullingQuadtree;
    void Walk(int32_t level, uint32_t index);
    void Hide(int32_t level, uint32_t index);
    void Show(int32_t level, uint32_t index);
    void Count(uint32_t leaf);
    void Uncount(uint32_t leaf);
    void Count(CullingNode& item);
    void Uncount(CullingNode& item);

    std::map<CullingNode*, uint32_t> visible_;
    VisibilityObserver* observer_;
    CullingQuadtree* tree_;
    std::vector<uint8_t> states_;
};

class FrustumQuery : public CullingQuery {
public:
    using CullingQuery::CullingQuery;
    // Takes the description; Update re-runs the culling with it.
    void SetFrustum(const Frustum& frustum) { frustum_ = frustum; }
    const Frustum& GetFrustum() const { return frustum_; }

protected:
    int Test(const std::array<float, 6>& box, uint8_t& memory) const override;

private:
    Frustum frustum_;
};

class SphereQuery : public CullingQuery {
public:
    using CullingQuery::CullingQuery;
    void SetSphere(const Platform::D3DXVECTOR3& centre, float squaredRadius);

protected:
    int Test(const std::array<float, 6>& box, uint8_t& memory) const override;

private:
    Platform::D3DXVECTOR3 centre_;
    float squaredRadius_ = 0;
};

}  // namespace Renderer
