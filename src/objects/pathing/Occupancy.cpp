// The occupancy tests.
#include "objects/pathing/Occupancy.h"

#include "objects/pathing/LineWalk.h"

#include <algorithm>

namespace Game {

// Decides whether a position is taken, first by the terrain's clearance value and then by objects
// filed in nearby map cells, measured as the larger axis distance less the object's size.
// CellsAround picks the cells to scan, and IsPathLineBlocked repeats the mover's test along a
// line. The scans cast filed objects to PathOccupant, so the scanned lists must hold nothing else.
// A StandingOccupant is filed for its whole life, so its map must outlive it.
StandingOccupant::StandingOccupant(Terrain::TileMap& map, Utility::Point position, int32_t size, uint8_t team)
    : map_(map), position_(position), size_(size), team_(team)
{
    map_.AddObject(*this);
}

StandingOccupant::~StandingOccupant()
{
    map_.RemoveObject(*this);
}

bool ObjectBlocksMover(const PathOccupant& mover, const PathOccupant& other)
{
    const uint8_t m = mover.OccupantTeam();
    const uint8_t o = other.OccupantTeam();
    // The rule is one-sided: a mover with 0x02 passes an object with 0x82 but not one with 0x83,
    // while a mover with 0x82 is blocked by both.
    if (!(m & 0x80) && (o & 0x80)) return (m & 0x7f) != (o & 0x7f);
    return &other != &mover;
}

bool AnyObjectWithinReach(const Terrain::TileMap& map, int32_t cellX, int32_t cellY, Utility::Point p, int64_t limit,
                          bool bothLists)
{
    for (int32_t list = 0; list < (bothLists ? 2 : 1); ++list)
        for (const Terrain::TileObject* object : map.Bucket(cellX, cellY, static_cast<Terrain::BucketKind>(list))) {
            const auto& other = static_cast<const PathOccupant&>(*object);
            const Utility::Point o = other.OccupantPosition();
            // An object of size 2 that is 5 away in x and 3 in y measures 5 - 2 = 3, which is
            // within a limit of 4 but not of 3.
            if (std::max(std::llabs(int64_t(o.x) - p.x), std::llabs(int64_t(o.y) - p.y)) - other.OccupantSize() < limit)
                return true;
        }
    return false;
}

bool FindInGridRect(const Terrain::TileMap& map, const Utility::IntRect& cells, Utility::Point p, int64_t limit,
                    bool bothLists)
{
    const Utility::IntRect r = Utility::IntersectRects(cells, {0, 0, map.Width(), map.Height()});
    for (int32_t cy = r.top; cy < r.bottom; ++cy)
        for (int32_t cx = r.left; cx < r.right; ++cx)
            if (AnyObjectWithinReach(map, cx, cy, p, limit, bothLists)) return true;
    return false;
}

Utility::IntRect CellsAround(const Terrain::TileMap& map, Utility::Point p, int64_t reach)
{
    // Division truncates toward zero, so a reach past the map's left edge gives cell 0.
    auto cell = [](int64_t unit) { return std::clamp<int64_t>(unit / Terrain::TileUnits, -1, 0x7ffffff); };
    // Right and bottom are exclusive, hence the + 1. An area wholly left of the map by a cell or
    // more clamps to -1 and gives a right edge of 0, so nothing is scanned.
    return {static_cast<int32_t>(std::max<int64_t>(0, cell(p.x - reach))),
            static_cast<int32_t>(std::max<int64_t>(0, cell(p.y - reach))),
            static_cast<int32_t>(std::min<int64_t>(map.Width(), cell(p.x + reach) + 1)),
            static_cast<int32_t>(std::min<int64_t>(map.Height(), cell(p.y + reach) + 1))};
}

bool IsSpotBlocked(const Terrain::TileMap& map, int32_t size, bool bothLists, Utility::Point p)
{
    // No 1 is added to size here, and no object is exempt below: one already filed at p blocks its
    // own spot.
    if (map.GetGridLayerValue(p.x, p.y, 0) < size) return true;
    return FindInGridRect(map, CellsAround(map, p, int64_t(size) + 3), p, size, bothLists);
}

bool IsCellBlockedForMover(const Terrain::TileMap& map, int32_t k, uint32_t layer, bool bothLists,
                           const PathOccupant& mover, Utility::Point p)
{
    return IsCellBlocked(map, k, layer, bothLists, p,
                         [&mover](const PathOccupant& other) { return ObjectBlocksMover(mover, other); });
}

bool IsPathLineBlocked(const Terrain::TileMap& map, int32_t k, const PathOccupant& mover, Utility::Point from,
                       Utility::Point to)
{
    // From (0, 0) to (2, 1) this tests (0, 0), (1, 0), the side point (1, 1) and then (2, 1).
    return StepLineWithSides(from, to, [&](Utility::Point p) {
        return IsCellBlockedForMover(map, k, 0, false, mover, p);
    });
}

}  // namespace Game
