#include "renderer/CullingQuadtree.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

using namespace Renderer;
using Platform::D3DXMATRIX;
using Platform::D3DXVECTOR3;

struct Item : CullingNode {
    explicit Item(BoundingBox b) { box = b; }
    ~Item() { Detach(); }
};

// Keeps what the observer was told: the visible set and every call.
struct Recorder : VisibilityObserver {
    void OnItemVisible(CullingQuery&, CullingNode& item) override
    {
        EXPECT_TRUE(seen.insert(&item).second);
        ++calls;
    }
    void OnItemInvisible(CullingQuery&, CullingNode& item) override
    {
        EXPECT_EQ(seen.erase(&item), 1u);
        ++calls;
    }
    std::set<CullingNode*> seen;
    int calls = 0;
};

// A frustum that is the box [x0, x1] x [y0, y1] x [z0, z1].
Frustum Window(float x0, float y0, float x1, float y1, float z0 = -1000, float z1 = 1000)
{
    D3DXMATRIX m;
    Platform::D3DXMatrixOrthoOffCenterLH(&m, x0, x1, y0, y1, z0, z1);
    Frustum f;
    f.Build(m);
    return f;
}

BoundingBox Box(float x0, float y0, float x1, float y1, float z0 = 0, float z1 = 1)
{
    return BoundingBox{{x0, y0, z0, x1, y1, z1}};
}

TEST(Frustum, PlanesCornersAndTheCachedPlane)
{
    const Frustum f = Window(0, 0, 10, 20, 0, 5);
    // Corner bits: 0 near/far, 1 top/bottom, 2 left/right. The near plane is where the
    // projected depth reaches -w, one depth range before the projection's own near plane.
    const D3DXVECTOR3 expected[8] = {{0, 20, -5}, {0, 20, 5}, {0, 0, -5}, {0, 0, 5},
                                     {10, 20, -5}, {10, 20, 5}, {10, 0, -5}, {10, 0, 5}};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(f.Corners()[i].x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(f.Corners()[i].y, expected[i].y, 1e-3) << i;
        EXPECT_NEAR(f.Corners()[i].z, expected[i].z, 1e-3) << i;
    }
    EXPECT_EQ(f.Mask(Frustum::kRight), 1);   // the right plane faces -x
    EXPECT_EQ(f.Mask(Frustum::kLeft), 0);

    struct Case {
        BoundingBox box;
        int cachedBefore, result, cachedAfter;
    } cases[] = {
        {Box(2, 2, 8, 8, 1, 2), -1, Frustum::kInside, -1},
        {Box(0, 0, 10, 20, -5, 5), -1, Frustum::kInside, -1},         // touching every plane from inside
        {Box(-1, 2, 1, 3, 1, 2), -1, Frustum::kIntersecting, -1},   // straddles the left plane
        {Box(-5, 2, -1, 3, 1, 2), -1, Frustum::kOutside, Frustum::kLeft},
        // Left of the frustum and before its near plane: the cached plane rejects first.
        {Box(-5, 2, -1, 3, -19, -18), Frustum::kNear, Frustum::kOutside, Frustum::kNear},
        {Box(-5, 2, -1, 3, -19, -18), -1, Frustum::kOutside, Frustum::kLeft},
        {Box(2, 2, 8, 8, 1, 2), Frustum::kLeft, Frustum::kInside, Frustum::kLeft},
    };
    for (const Case& c : cases) {
        int cached = c.cachedBefore;
        EXPECT_EQ(f.ClassifyBox(c.box, cached), c.result) << c.box.values[0] << " " << c.cachedBefore;
        EXPECT_EQ(cached, c.cachedAfter);
    }
}

TEST(BoundingBoxes, FromPointsAndMerge)
{
    BoundingBox b = BoundingBox::FromPoints({{{1, 2, 3}, {-1, 5, 0}, {0, 0, 9}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1},
                                              {1, 1, 1}, {1, 1, 1}}});
    EXPECT_EQ(b, (BoundingBox{{-1, 0, 0, 1, 5, 9}}));
    BoundingBox e = BoundingBox::Empty();
    e.Merge(b);
    EXPECT_EQ(e, b);
    b.Merge(Box(-3, 1, 0, 2, 4, 10));
    EXPECT_EQ(b, (BoundingBox{{-3, 0, 0, 1, 5, 10}}));
}

TEST(CullingQuadtree, ShapeNumberingAndRefusals)
{
    struct Case {
        float cell, width, height;
        uint32_t cells;
        int32_t depth;
    } cases[] = {{23, 100, 60, 8, 3}, {250, 1000, 1000, 8, 3}, {1, 0, 0, 2, 1}, {1, 3.5f, 0, 8, 3}, {2, 512, 1024, 1024, 10}};
    for (const Case& c : cases) {
        CullingQuadtree tree(c.cell, 5, -7, c.width, c.height);
        EXPECT_EQ(tree.CellsPerSide(), c.cells) << c.width;
        EXPECT_EQ(tree.Depth(), c.depth) << c.width;
        EXPECT_EQ(tree.NodeCount(), CullingQuadtree::LevelStart(c.depth + 1));
    }
    // Every leaf's node box is its own cell, and each node's box is its parent's quadrant.
    CullingQuadtree tree(23, 5, -7, 100, 60);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            const auto& b = tree.NodeBox(CullingQuadtree::LevelStart(3) + tree.LeafOf(x, y));
            EXPECT_FLOAT_EQ(b[0], 5 + 23.0f * x);
            EXPECT_FLOAT_EQ(b[1], -7 + 23.0f * y);
            EXPECT_FLOAT_EQ(b[3], 5 + 23.0f * (x + 1));
            EXPECT_FLOAT_EQ(b[2], 1000000);   // nothing below yet
        }
    EXPECT_THROW(CullingQuadtree(1, 0, 0, 513, 10), std::length_error);
    EXPECT_THROW(CullingQuadtree(0, 0, 0, 10, 10), std::invalid_argument);
    EXPECT_THROW(CullingQuadtree(1, 0, 0, std::numeric_limits<float>::quiet_NaN(), 1), std::invalid_argument);
}

TEST(CullingQuadtree, CellRangesOfBoxes)
{
    CullingQuadtree tree(10, 100, 100, 65, 65);   // 8 cells a side, extent 80
    struct Case {
        BoundingBox box;
        int32_t x0, y0, x1, y1;
    } cases[] = {
        {Box(115, 125, 131, 139), 1, 2, 3, 3},
        {Box(170, 170, 400, 400), 7, 7, 7, 7},   // reaches past the far edge: the last cell, once
        {Box(150, 150, 180, 180), 5, 5, 7, 7},   // ends exactly on the far edge
        {Box(181, 100, 190, 110), 8, 0, 7, 1},   // wholly beyond: no cell
        {Box(91, 91, 95, 95), 0, 0, 0, 0},       // ends less than a cell before the origin
        {Box(50, 50, 85, 85), 0, 0, -1, -1},     // ends further before it: none
    };
    for (const Case& c : cases) {
        const CellRange r = tree.RangeOf(c.box);
        EXPECT_EQ((std::vector<int32_t>{r.x0, r.y0, r.x1, r.y1}), (std::vector<int32_t>{c.x0, c.y0, c.x1, c.y1}))
            << c.box.values[0];
        Item item(c.box);
        item.Attach(tree);
        size_t registered = 0;
        for (uint32_t leaf = 0; leaf < 64; ++leaf)
            for (CullingNode* n : tree.Leaf(leaf)) registered += n == &item ? 1 : 0;
        const auto width = std::max(0, c.x1 - c.x0 + 1), height = std::max(0, c.y1 - c.y0 + 1);
        EXPECT_EQ(registered, size_t(width * height)) << c.box.values[0];
    }
}

TEST(CullingQuery, CountsLeavesAndReportsChangesOnce)
{
    CullingQuadtree tree(10, 0, 0, 70, 70);
    Recorder observer, second;
    FrustumQuery query(tree, &observer);
    Item spread(Box(5, 5, 15, 15));      // leaves (0,0), (1,0), (0,1), (1,1)
    spread.Attach(tree);
    EXPECT_TRUE(observer.seen.empty());  // nothing visible before the first update

    query.SetFrustum(Window(0, 0, 80, 80));
    query.Update();
    EXPECT_EQ(query.Visible().at(&spread), 4u);
    EXPECT_EQ(observer.calls, 1);

    query.Update();                      // a still view costs no observer call
    EXPECT_EQ(observer.calls, 1);

    query.SetFrustum(Window(0, 0, 9, 80));   // only column 0 stays
    query.Update();
    EXPECT_EQ(query.Visible().at(&spread), 2u);
    EXPECT_EQ(observer.calls, 1);
    query.SetFrustum(Window(30, 30, 80, 80));
    query.Update();
    EXPECT_TRUE(observer.seen.empty());
    EXPECT_EQ(observer.calls, 2);

    // Inserted into a hidden leaf: nothing until an update shows the leaf.
    Item late(Box(2, 2, 3, 3));
    late.Attach(tree);
    EXPECT_EQ(observer.calls, 2);
    query.SetFrustum(Window(0, 0, 5, 5));
    query.Update();
    EXPECT_EQ(observer.seen, (std::set<CullingNode*>{&spread, &late}));

    // Into a visible leaf: at once. Moving within the same cells changes nothing.
    Item near(Box(1, 1, 2, 2));
    near.Attach(tree);
    EXPECT_TRUE(observer.seen.count(&near));
    const int calls = observer.calls;
    near.box = Box(1.5f, 1.5f, 2.5f, 2.5f);
    near.Update();
    EXPECT_EQ(observer.calls, calls);
    near.box = Box(41, 41, 42, 42);      // out of view
    near.Update();
    EXPECT_FALSE(observer.seen.count(&near));
    near.Detach();
    EXPECT_EQ(near.tree, nullptr);

    // A new observer is told everything visible; deleting the query reports it gone.
    query.SetObserver(&second);
    EXPECT_TRUE(observer.seen.empty());
    EXPECT_EQ(second.seen.size(), 2u);
}

// Counts the tests it runs and says "inside" to every one.
struct CountingQuery : CullingQuery {
    using CullingQuery::CullingQuery;
    int Test(const std::array<float, 6>&, uint8_t&) const override
    {
        ++tests;
        return 1;
    }
    mutable int tests = 0;
};

TEST(CullingQuery, NeverFilledSubtreesAreHiddenWithoutATest)
{
    CullingQuadtree tree(10, 0, 0, 70, 70);
    Item item(Box(75, 75, 76, 76, -3, 4));
    item.Attach(tree);
    CountingQuery query(tree, nullptr);
    query.Update();
    EXPECT_EQ(query.tests, 1);   // only the filled quadrant of the root is tested
    EXPECT_EQ(query.Visible().size(), 1u);
    // Height bounds grew from the leaf to the root.
    EXPECT_FLOAT_EQ(tree.NodeBox(0)[2], -3);
    EXPECT_FLOAT_EQ(tree.NodeBox(0)[5], 4);
}

// Exposes the sphere test.
struct OpenSphere : SphereQuery {
    using SphereQuery::SphereQuery;
    using SphereQuery::Test;
};

TEST(CullingQuery, SphereTest)
{
    CullingQuadtree tree(10, 0, 0, 10, 10);
    OpenSphere sphere(tree, nullptr);
    struct Case {
        float r;
        int result;
    } cases[] = {{1, 0}, {2.9f, 0}, {3.1f, 2}, {14, 2}, {15, 1}};
    for (const Case& c : cases) {
        sphere.SetSphere({-3, 5, 0.5f}, c.r * c.r);   // 3 units left of the box
        uint8_t memory = 0;
        EXPECT_EQ(sphere.Test({0, 0, 0, 10, 10, 1}, memory), c.result) << c.r;
    }
}

// The query's visible items after every seeded change equal a scan of every leaf:
// an item is visible when one of its leaves is filled and not outside the frustum.
TEST(CullingQuery, SeededViewsMatchALeafScan)
{
    std::mt19937 random(20261215);
    std::uniform_real_distribution<float> coordinate(-200, 2700), size(1, 300), height(-500, 100);
    CullingQuadtree tree(100, 0, 0, 2500, 2000);
    Recorder observer;
    FrustumQuery query(tree, &observer);
    std::vector<std::unique_ptr<Item>> items;
    auto randomBox = [&] {
        const float x = coordinate(random), y = coordinate(random), z = height(random);
        return Box(x, y, x + size(random), y + size(random), z, z + size(random));
    };
    for (int i = 0; i < 400; ++i) {
        items.push_back(std::make_unique<Item>(randomBox()));
        items.back()->Attach(tree);
    }
    int seenSome = 0, hidSome = 0;
    for (int frame = 0; frame < 60; ++frame) {
        const D3DXVECTOR3 target{coordinate(random), coordinate(random), 0};
        const D3DXVECTOR3 eye = target + D3DXVECTOR3{size(random) * 3 - 450, size(random) * 3 - 450, -900};
        const D3DXVECTOR3 up{0, 0, -1};
        D3DXMATRIX view, projection, viewProjection;
        Platform::D3DXMatrixLookAtLH(&view, &eye, &target, &up);
        Platform::D3DXMatrixPerspectiveFovLH(&projection, 0.785f, 1.33f, 75, 3000);
        Platform::D3DXMatrixMultiply(&viewProjection, &view, &projection);
        Frustum frustum;
        frustum.Build(viewProjection);
        query.SetFrustum(frustum);
        // Some items move, some leave, some come.
        for (int change = 0; change < 20; ++change) {
            Item& item = *items[random() % items.size()];
            item.box = randomBox();
            item.Update();
        }
        items.erase(items.begin() + long(random() % items.size()));
        items.push_back(std::make_unique<Item>(randomBox()));
        items.back()->Attach(tree);
        query.Update();

        std::map<CullingNode*, uint32_t> expected;
        const uint32_t first = CullingQuadtree::LevelStart(tree.Depth());
        for (uint32_t leaf = 0; leaf < tree.CellsPerSide() * tree.CellsPerSide(); ++leaf) {
            const auto& box = tree.NodeBox(first + leaf);
            int cached = -1;
            if (box[2] == 1000000 || frustum.ClassifyBox(box.data(), cached) == 0) continue;
            for (CullingNode* n : tree.Leaf(leaf)) ++expected[n];
        }
        ASSERT_EQ(query.Visible(), expected) << "frame " << frame;
        seenSome += expected.empty() ? 0 : 1;
        hidSome += expected.size() == items.size() ? 0 : 1;
        std::set<CullingNode*> keys;
        for (const auto& entry : expected) keys.insert(entry.first);
        ASSERT_EQ(observer.seen, keys);
    }
    EXPECT_GT(seenSome, 30);
    EXPECT_GT(hidSome, 30);
}

// A leaf reports its items in the order they were registered, which is the order equal
// draw calls enter a render list and so are drawn: removing some keeps the others' order.
TEST(CullingQuadtree, RemovalKeepsTheOrderOfTheItemsLeft)
{
    struct Order : VisibilityObserver {
        void OnItemVisible(CullingQuery&, CullingNode& item) override { shown.push_back(&item); }
        void OnItemInvisible(CullingQuery&, CullingNode&) override {}
        std::vector<CullingNode*> shown;
    } order;
    CullingQuadtree tree(10, 0, 0, 30, 30);
    std::vector<std::unique_ptr<Item>> items;
    for (int i = 0; i < 8; ++i) {
        // Every third item also covers the next cell, so a removal runs over two leaves.
        items.push_back(std::make_unique<Item>(Box(1, 1, i % 3 == 0 ? 12.0f : 2.0f, 2)));
        items.back()->Attach(tree);
    }
    const uint32_t leaf = tree.LeafOf(0, 0), next = tree.LeafOf(1, 0);
    for (const size_t gone : {0u, 3u, 4u, 7u}) items[gone]->Detach();
    const std::vector<CullingNode*> left{items[1].get(), items[2].get(), items[5].get(), items[6].get()};
    EXPECT_EQ(tree.Leaf(leaf), left);
    EXPECT_EQ(tree.Leaf(next), (std::vector<CullingNode*>{items[6].get()}));

    items[0]->Attach(tree);   // back in, at the end
    FrustumQuery query(tree, &order);
    query.SetFrustum(Window(0, 0, 5, 5));
    query.Update();
    std::vector<CullingNode*> expected = left;
    expected.push_back(items[0].get());
    EXPECT_EQ(order.shown, expected);
}

TEST(CullingQuadtree, DeletingTheTreeFirstLeavesNoDanglingTree)
{
    auto tree = std::make_unique<CullingQuadtree>(10, 0, 0, 30, 30);
    Item item(Box(1, 1, 2, 2));
    item.Attach(*tree);
    FrustumQuery query(*tree, nullptr);
    tree.reset();
    EXPECT_EQ(item.tree, nullptr);
    EXPECT_EQ(query.Tree(), nullptr);
    query.Update();   // an orphaned query does nothing
}

}  // namespace
