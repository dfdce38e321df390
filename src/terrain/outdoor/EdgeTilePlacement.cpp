// Edge tiles along traced chains: their keys, corners and offsets, and the draw.
#include "terrain/outdoor/EdgeTilePlacement.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/Strings.h"
#include "terrain/GenerationErrors.h"

namespace Terrain::Generation::Outdoor {

namespace {

// The tile group over a view cell, or s x s where the cell is outside or empty.
Utility::Point ExtentAt(const TileMapView& view, Utility::Point cell, int32_t s)
{
    // The map is only asked about cells the view contains, after translation to map coordinates.
    // The fallback is the size of a block that is still to be placed.
    if (!view.Contains(cell.x, cell.y) || !view.HasTile(cell.x, cell.y)) return {s, s};
    const Utility::Point at = view.MapPosition(cell.x, cell.y);
    return view.map->GetTileGroupSize(at.x, at.y);
}

bool HoldsTile(const TileMapView& view, Utility::Point cell)
{
    return view.Contains(cell.x, cell.y) && view.HasTile(cell.x, cell.y);
}

// The centre of a block in world units.
Utility::PointF BlockCentre(Utility::Point cell, int32_t s)
{
    // The centre of the cell at index s / 2 of the block. For cell 4 and s = 3 that is (4 + 1 +
    // 0.5) * 23 = 126.5.
    const int32_t half = s / 2;
    return {(static_cast<float>(cell.x + half) + 0.5f) * 23.0f, (static_cast<float>(cell.y + half) + 0.5f) * 23.0f};
}

// The point at t = 1/2 of the Bezier curve over ten points, by repeated halving, less
// the middle of its two middle points.
Utility::PointF WindowDisplacement(std::array<Utility::PointF, 10> points)
{
    // Saved first, because the halving below overwrites the array.
    const Utility::PointF p4 = points[4], p5 = points[5];
    for (size_t pass = 0; pass < 9; ++pass)
        for (size_t i = 0; i < 9 - pass; ++i) {
            // Works in place: points[i + 1] still holds the value of the pass before when it is
            // read. Each pass leaves one point fewer, and after nine the curve point is in
            // points[0].
            points[i].x = points[i].x * 0.5f + points[i + 1].x * 0.5f;
            points[i].y = points[i].y * 0.5f + points[i + 1].y * 0.5f;
        }
    // On a straight, evenly spaced run the curve point and the middle coincide, so the result is
    // zero; it grows with the bend.
    return {points[0].x - (p4.x + p5.x) * 0.5f, points[0].y - (p4.y + p5.y) * 0.5f};
}

// Offset A of a side that faces the neighbour: continued from the neighbour's tile,
// else from the smoothed curve.
int32_t FollowingOffset(const TileMapView& view, Utility::Point cell, Utility::Point neighbour, uint32_t side,
                        int32_t s, const std::vector<Utility::PointF>& displacements, size_t entry)
{
    // A tile that already stands there has a fixed offset to be met, so it takes precedence over
    // the curve. The remainder below keeps the entry in range and needs a non-empty list.
    if (HoldsTile(view, neighbour)) return ConnectEdgeOffset(view, neighbour, cell, side, s);
    return SmoothEdgeOffset(side, displacements[entry % displacements.size()], s);
}

}  // namespace

// Side 0 faces smaller y, 1 larger x, 2 larger y and 3 smaller x. Cell (4, 4) of size 3 and other
// (7, 4) give 4 + 3 = 7, so side 1. Each test compares one axis only, so callers must pass blocks
// that really are neighbours.
uint32_t SideTowards(const TileMapView& view, Utility::Point cell, Utility::Point other, int32_t s)
{
    const Utility::Point size = ExtentAt(view, cell, s);
    const Utility::Point otherSize = ExtentAt(view, other, s);
    if (cell.x + size.x == other.x) return 1;
    if (cell.y + size.y == other.y) return 2;
    if (cell.y == other.y + otherSize.y) return 0;
    if (cell.x == other.x + otherSize.x) return 3;
    throw CriticalTerrainGenerationError() << L"Cannot find side: tiles are not adjacent "
                                           << Utility::PointToString(cell) << L" & " << Utility::PointToString(other);
}

void SetSideCorners(TileKey& key, uint32_t side, const GraphEdge& edge, bool reversed)
{
    // Side n runs from corner n to corner n + 1, with side 3 ending at corner 0. Ground A goes to
    // the first and B to the second, and chirality and reversal cancel each other out.
    uint32_t a = side;
    uint32_t b = (side + 1) % 4;
    if ((edge.chirality != 0) != reversed) std::swap(a, b);
    // An edge without a type has no ground on either side and no height step.
    const EdgeType* type = edge.edgeType ? &edge.edgeType->data : nullptr;
    key.groundTypes[a] = type ? type->groundTypeA : GroundTypeHandle();
    key.cornerHeights[a] = 0;
    key.groundTypes[b] = type ? type->groundTypeB : GroundTypeHandle();
    // The low byte is read as a signed height, so 200 becomes -56. The corner of ground A stays at
    // 0.
    key.cornerHeights[b] = type ? static_cast<int8_t>(static_cast<uint8_t>(type->chiral & 0xffu)) : int8_t(0);
}

// The next side is set with the opposite reversal, so each ground stays on the same hand of the
// line as it passes through. With previous side 3, next side 1 and no chirality, A lands on
// corners 3 and 2 and B on 0 and 1.
void SetEdgeTileCorners(TileKey& key, uint32_t prevSide, uint32_t nextSide, const GraphEdge& edge, bool reversed)
{
    if (prevSide == nextSide)
        throw CriticalTerrainGenerationError() << L"Edge tilization failure: side indices are equal!?";
    SetSideCorners(key, prevSide, edge, reversed);
    SetSideCorners(key, nextSide, edge, !reversed);
    // Opposite sides touch all four corners between them. Adjacent sides share one, which leaves a
    // corner to fill.
    if (nextSide == (prevSide + 2) % 4) return;
    // Row: the previous side, column: the next side; the corner on neither, 4 for none.
    static constexpr uint32_t missingCorner[4][4] = {{4, 3, 4, 2}, {3, 4, 0, 4}, {4, 0, 4, 1}, {2, 4, 1, 4}};
    const uint32_t m = prevSide < 4 && nextSide < 4 ? missingCorner[prevSide][nextSide] : 4;
    if (m == 4) throw CriticalTerrainGenerationError() << L"Bad corner index for missing corner";
    // The following corner lies on the same side of the line as the missing one. For sides 3 and 0
    // the missing corner 2 copies corner 3.
    key.groundTypes[m] = key.groundTypes[(m + 1) % 4];
    key.cornerHeights[m] = key.cornerHeights[(m + 1) % 4];
}

// Picks one of three offsets, with a sixth of the block's length as the threshold. For s = 3 that
// is 11.5 units and the offsets are 1, 4 and 7. Sides 2 and 3 mirror sides 0 and 1: a displacement
// x of 20 gives 7 on side 0 and 1 on side 2.
int32_t SmoothEdgeOffset(uint32_t side, Utility::PointF displacement, int32_t s)
{
    const float t = static_cast<float>(23 * s) * 0.16666667f;
    const int32_t low = s / 2, middle = s / 2 + s, high = s / 2 + 2 * s;
    switch (side) {
    case 0:
    case 1: {
        const float v = side == 0 ? displacement.x : displacement.y;
        return v < -t ? low : (v > t ? high : middle);
    }
    case 2:
    case 3: {
        const float v = side == 2 ? displacement.x : displacement.y;
        return v < -t ? high : (v > t ? low : middle);
    }
    default: return 3 * s;
    }
}

// A loop yields one entry per cell. An open path yields one per pair of successive cells, so a
// single cell yields none.
std::vector<Utility::PointF> ComputeDisplacements(const std::vector<Utility::Point>& cells, int32_t s, bool loop)
{
    const size_t n = cells.size();
    std::vector<Utility::PointF> out;
    if (n == 0) return out;
    std::array<Utility::PointF, 10> window;
    if (loop) {
        for (size_t k = 0; k < n; ++k) {
            // Adding 10 * n keeps the unsigned index from going below zero. Loops shorter than ten
            // cells repeat within the window.
            for (size_t m = 0; m < 10; ++m) window[m] = BlockCentre(cells[(k + 10 * n - 4 + m) % n], s);
            out.push_back(WindowDisplacement(window));
        }
        return out;
    }
    if (n == 1) return out;
    // Five copies of each end cell fill the windows near the ends. The list has n + 8 points, just
    // enough for n - 1 windows, and window k has cells k and k + 1 in its middle.
    std::vector<Utility::PointF> padded(5, BlockCentre(cells.front(), s));
    for (size_t k = 1; k + 1 < n; ++k) padded.push_back(BlockCentre(cells[k], s));
    padded.insert(padded.end(), 5, BlockCentre(cells.back(), s));
    for (size_t k = 0; k + 1 < n; ++k) {
        std::copy_n(padded.begin() + static_cast<std::ptrdiff_t>(k), 10, window.begin());
        out.push_back(WindowDisplacement(window));
    }
    return out;
}

// Places the tiles in path order, since each new tile reads the offset of the one before it from
// the map. Size, type and chirality come from the first edge and hold for the whole path.
void TiliseEdgePath(EdgeTilingContext& context, const PathInfo& path)
{
    const std::vector<Utility::Point>& cells = path.cells;
    const size_t n = cells.size();
    const int32_t s = EdgeSizeOf(*path.firstEdge);
    const OutdoorEdge& edge = *path.firstEdge;
    const EdgeTypeHandle& type = edge.edgeType;
    const bool centred = type && type->data.edgeFlag != 0;
    const bool jitter = type && type->data.optionalFlag1 != 0;
    TileMapView& view = *context.generator.view;
    const TileSet& tileSet = *context.generator.tileSet;

    std::vector<Utility::PointF> displacements;
    if (!centred && !jitter) displacements = ComputeDisplacements(cells, s, path.loop != 0);
    // Stays empty when the type is in no fill rule, and the placed tiles are then not recorded.
    // The first matching rule wins.
    std::optional<uint32_t> fillIndex;
    if (context.fillEdgeTypes) {
        const std::vector<EdgeRule>& rules = *context.fillEdgeTypes;
        for (size_t r = 0; r < rules.size(); ++r)
            if (rules[r].edgeType.Get() == type.Get()) {
                fillIndex = static_cast<uint32_t>(r);
                break;
            }
    }

    // The end cells of an open path get no tile here; they only show the direction for their
    // neighbours. A loop has no ends, so every cell gets one.
    const size_t d0 = path.loop ? 0 : 1;
    for (size_t d = d0; d + d0 < n; ++d) {
        const size_t k = d - d0;
        const Utility::Point u = cells[d];
        const Utility::Point prev = cells[(d + n - 1) % n];
        const Utility::Point next = cells[(d + 1) % n];
        const uint32_t p = SideTowards(view, u, prev, s);
        const uint32_t q = SideTowards(view, u, next, s);

        TileKey key;
        key.edges[p] = key.edges[q] = type;
        key.width = key.height = s;
        // 3 * s is the value for a side without an edge. The two sides in use are overwritten
        // below.
        for (uint32_t side = 0; side < 4; ++side) key.offsetA[side] = key.offsetB[side] = 3 * s;
        if (centred) {
            // Equals the middle choice of SmoothEdgeOffset, 4 for s = 3.
            key.offsetA[p] = key.offsetA[q] = 3 * s / 2;
        } else if (jitter) {
            const auto jittered = [&](uint32_t side) {
                return static_cast<int32_t>(Utility::CoordinateJitter(side, static_cast<uint32_t>(u.y),
                                                                      static_cast<uint32_t>(u.x), static_cast<uint32_t>(s)));
            };
            key.offsetA[p] = jittered(p);
            key.offsetA[q] = jittered(q);
        } else {
            // The previous cell usually holds the tile placed in the last turn, so this side
            // continues it.
            key.offsetA[p] = FollowingOffset(view, u, prev, p, s, displacements, k);
            key.offsetA[q] = FollowingOffset(view, u, next, q, s, displacements, k + 1);
        }
        // A path that starts at end 1 runs against the edge's own direction, so the two grounds
        // have to change hands.
        SetEdgeTileCorners(key, p, q, edge, path.startEnd == 1);

        const TileChoices* list = tileSet.FindTiles(key, L"");
        if (list == nullptr || list->IsEmpty())
            throw CriticalTerrainGenerationError() << L"Could not find matching edge tiles";
        const TileChoice& entry = list->PickRandom();
        uint32_t orientation = entry.orientation;
        // These tiles keep only the remainder of the orientation, so 6 becomes 2.
        if (entry.tile && Dungeon::IsWildcardSpawnerTile(entry.tile->data)) orientation %= 4;
        const Utility::Point at = view.MapPosition(u.x, u.y);
        view.map->PlaceTileGroup(at.x, at.y, entry.tile, 0, orientation);
        // Placement is confirmed by reading the map back, so a refused tile stops the generation
        // instead of leaving a gap.
        if (!view.map->GetTile(at.x, at.y)) throw CriticalTerrainGenerationError() << L"Could not place tile!";
        // Recorded in view coordinates, not in the map coordinates used for placing.
        if (fillIndex) context.placedEdgeTiles.push_back({u.x, u.y, *fillIndex});
    }
}

}  // namespace Terrain::Generation::Outdoor
