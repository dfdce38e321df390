#include <gtest/gtest.h>

#include "terrain/Tile.h"

using namespace Terrain;
using Utility::Point;

namespace {

// Turns a stored point of a w x h grid by brute force: o quarter turns clockwise after
// a mirror for o >= 4; a quarter turn takes (x, y) of a w x h grid to (h - 1 - y, x).
Point BruteTurn(Point p, uint32_t o, int32_t w, int32_t h)
{
    if (o >= 4) p.x = w - 1 - p.x;
    for (uint32_t turn = 0; turn < (o & 3); ++turn) {
        p = {h - 1 - p.y, p.x};
        std::swap(w, h);
    }
    return p;
}

Point CornerPoint(uint32_t corner, int32_t w, int32_t h)
{
    const Point corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    return corners[corner];
}

}  // namespace

TEST(TileOrientation, TablesAgreeWithABruteForceTurn)
{
    for (uint32_t o = 0; o < 8; ++o)
        for (const auto& [w, h] : {std::pair{3, 5}, std::pair{1, 1}, std::pair{23, 23}}) {
            const int32_t pw = (o & 1) ? h : w;
            const int32_t ph = (o & 1) ? w : h;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const Point placed = BruteTurn({x, y}, o, w, h);
                    ASSERT_EQ(Utility::OrientPoint(Point{x, y}, o, w, h), placed) << o;
                    ASSERT_EQ(Utility::OrientedSourcePoint(placed, o, pw, ph), (Point{x, y})) << o;
                }
            // Corner n of the placed grid is stored corner C[o][n]; side n, from corner n
            // to n + 1, is the stored side between the matching stored corners.
            for (uint32_t n = 0; n < 4; ++n) {
                const Point stored = Utility::OrientedSourcePoint(CornerPoint(n, pw, ph), o, pw + 1, ph + 1);
                EXPECT_EQ(stored, CornerPoint(Utility::OrientedCorner(o, n), w, h)) << o << " " << n;
                const uint32_t a = Utility::OrientedCorner(o, n);
                const uint32_t b = Utility::OrientedCorner(o, (n + 1) & 3);
                const uint32_t side = Utility::OrientedSide(o, n);
                EXPECT_TRUE((a == side && b == ((side + 1) & 3)) || (b == side && a == ((side + 1) & 3))) << o << " " << n;
            }
        }
}

TEST(TileOrientation, OrientedKeysAndOffsets)
{
    Tile tile;
    tile.key.width = 2;
    tile.key.height = 1;
    tile.key.offsetA[0] = 1;
    tile.key.offsetB[0] = 6;
    tile.key.offsetA[2] = 1;
    tile.key.offsetB[2] = 3;
    tile.key.offsetA[3] = 3;
    tile.key.offsetB[3] = 3;
    tile.key.cornerHeights[3] = 9;

    const TileKey turned = MakeOrientedTileKey(tile.key, 1);
    EXPECT_EQ(turned.width, 1);
    EXPECT_EQ(turned.height, 2);
    EXPECT_EQ(turned.offsetA[0], 3);  // stored side 3
    EXPECT_EQ(turned.cornerHeights[0], 9);

    const TileKey mirrored = MakeOrientedTileKey(tile.key, 4);
    EXPECT_EQ(mirrored.offsetA[0], 4);  // 6 - 1 - 1, no second offset
    EXPECT_EQ(mirrored.offsetB[0], 6);
    EXPECT_EQ(mirrored.offsetA[2], 2);  // (1, 3) on a side of 6 becomes (2, 4)
    EXPECT_EQ(mirrored.offsetB[2], 4);
    EXPECT_EQ(mirrored.offsetA[1], 3);  // a side length is never mirrored
    // Read without a key, the pair is mirrored one by one.
    EXPECT_EQ(TileKey::GetFirstEdgeOffset(4, 0, tile), 4);
    EXPECT_EQ(TileKey::GetFirstEdgeOffset(4, 2, tile), 4);
    EXPECT_EQ(TileKey::GetEdgeOffset(4, 2, tile), 2);
    EXPECT_EQ(TileKey::GetEdgeOffset(6, 2, tile), 6);

    EXPECT_EQ(EdgeOffsetToPoint(1, 0, 4, 2), (Point{34, 0}));
    EXPECT_EQ(EdgeOffsetToPoint(2, 2, 0, 1), (Point{19, 45}));
    EXPECT_EQ(EdgeOffsetToPoint(1, 3, 2, 1), (Point{0, 3}));
    EXPECT_EQ(EdgeOffsetToPoint(1, 7, 2, 1), (Point{0, 0}));
}

TEST(TileOrientation, OrientedReadsOfHeightsPassabilityAndCorners)
{
    Tile tile;
    tile.key.width = 2;
    tile.key.height = 1;
    tile.cornerHeights = {0, 1, 2, 3, 4, 5};
    SubTile sub;
    sub.heights[0 + 23 * 22] = 7;
    sub.passability[(0 + 4) + 31 * (22 + 4)] = 0x21;
    EXPECT_EQ(sub.GetHeight(1, {0, 0}), 7);
    EXPECT_EQ(sub.GetPassability(1, {0, 0}, 0), 1);
    EXPECT_EQ(sub.GetPassability(1, {0, 0}, 1), 2);
    EXPECT_EQ(sub.GetPassability(0, {-5, 0}, 0), 0);
    // R90 on a 2 x 1 tile: placed corner (0, 0) reads stored corner (0, 1).
    EXPECT_EQ(tile.GetCornerHeight(1, {0, 0}), 3);
    EXPECT_EQ(tile.GetCornerHeight(0, {2, 1}), 5);
    EXPECT_EQ(Utility::OrientationFromName(L"R45"), 8u);
}
